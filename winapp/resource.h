// SPDX-License-Identifier: GPL-3.0-or-later
// Identifiers of the window's resources and controls, shared by kx470.rc and the code.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_KX470_DIALOG 102
#define IDD_ABOUTBOX 100
#define IDR_ACCELERATORS 129

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
#define IDC_STATUS 1000
#define IDC_DOWNLOAD 1001
#define IDC_RESET 1002
#define IDC_VERSION 1003

// A system menu command's low four bits belong to the system: the About command keeps them 0.
#define IDM_ABOUTBOX 0x0010
#define IDM_CONTEXTMENU 0x0020
