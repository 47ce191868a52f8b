#pragma once
// Identifiers of the windows, controls, strings and the icon. Controls carry their identifier
// as their object name (e.g. "IDC_STATUS"), so that tests and accessibility tools find them by
// the same name the code uses.

namespace kx470 {

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;

inline constexpr int IDD_ABOUTBOX = 100;
inline constexpr int IDS_ABOUTBOX = 101;
inline constexpr int IDD_KX470_DIALOG = 102;
inline constexpr int IDR_MAINFRAME = 128;

inline constexpr int IDC_DOWNLOAD = 1000;
inline constexpr int IDC_RESET = 1001;
inline constexpr int IDC_STATUS = 1002;

// The About command's identifier in the window's context menu.
inline constexpr int IDM_ABOUTBOX = 0x0010;

}  // namespace kx470
