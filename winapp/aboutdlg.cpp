// SPDX-License-Identifier: GPL-3.0-or-later
#include "winapp/aboutdlg.h"

#include <string>

#include "kx470/Version.h"
#include "winapp/resource.h"

namespace kx470::win {
namespace {

// Fills the version text as the modal box opens, then lets OK or Cancel end it; no state outlives
// a call.
INT_PTR CALLBACK AboutProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG: {
            const std::string version = std::string("KX470, Version ") + kVersionShort;
            ::SetDlgItemTextA(dialog, IDC_VERSION, version.c_str());
            return TRUE;  // the focus goes to OK, the default button
        }
        case WM_COMMAND:
            // Esc and the close box also arrive as IDCANCEL, so they work though the box shows
            // only OK.
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                ::EndDialog(dialog, LOWORD(wParam));
                return TRUE;
            }
            break;
        default: break;
    }
    // FALSE leaves the message to the dialog manager's default handling.
    return FALSE;
}

}  // namespace

void ShowAboutBox(HINSTANCE instance, HWND owner) {
    ::DialogBoxParamW(instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, AboutProc, 0);
}

}  // namespace kx470::win
