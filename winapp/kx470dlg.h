// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window on Windows (IDD_KX470_DIALOG in kx470.rc): the status line, "Connect and
// Download", "Reset Data", OK and Cancel, with the Linux window's behaviour through the same
// download/ and logger/ code. It owns the one link to the logger for its whole life.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <windows.h>

#include "logger/LoggerDevice.h"
#include "usb/UsbBackend.h"

namespace kx470::win {

class CKX470Dlg {
public:
    // Asks where to save a download; the full path, or nothing when the user cancelled.
    using SaveAsQuestion = std::function<std::optional<std::wstring>(HWND owner)>;

    explicit CKX470Dlg(std::shared_ptr<IUsbBackend> backend);
    ~CKX470Dlg();
    CKX470Dlg(const CKX470Dlg&) = delete;
    CKX470Dlg& operator=(const CKX470Dlg&) = delete;

    // Makes the window from the program's resources (hidden); false when that failed.
    bool Create(HINSTANCE instance);
    // Shows the window and runs it until OK, Cancel or its close box; returns the exit code.
    int Run();

    // By default the system's Save As dialog.
    void SetSaveAsQuestion(SaveAsQuestion question) { m_askSaveAs = std::move(question); }
    HWND GetSafeHwnd() const { return m_hWnd; }
    // True while a command talks to the logger or waits for the user's answer.
    bool IsBusy() const { return m_bBusy; }

    // The state both commands share, as the Linux window has it.
    CLoggerDevice m_device;
    bool m_bSaved = false;        // the latest download of this run was written to a file
    std::wstring m_strSavedPath;  // the file the last successful download of this run wrote
    std::wstring m_strStatus;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void OnCommand(UINT command);
    void OnDownload();
    void OnReset();
    void OnAbout();
    void OnContextMenu(POINT at);
    void Close();
    void ShowStatus(const std::wstring& text);
    void ReportError(const std::wstring& text);

    HWND m_hWnd = nullptr;
    HINSTANCE m_instance = nullptr;
    HICON m_hIcon = nullptr;
    HICON m_hSmallIcon = nullptr;
    SaveAsQuestion m_askSaveAs;
    bool m_bBusy = false;
    bool m_bDone = false;
};

}  // namespace kx470::win
