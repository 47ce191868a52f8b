// SPDX-License-Identifier: GPL-3.0-or-later
#include "winapp/kx470dlg.h"

#include <chrono>
#include <cstdio>
#include <new>
#include <optional>
#include <vector>

#include <commdlg.h>

#include "download/DownloadProcedure.h"
#include "download/StatusTexts.h"
#include "logfile/CsvWriter.h"
#include "logfile/FileError.h"
#include "logfile/WindowsFiles.h"
#include "logger/PreciseSleep.h"
#include "winapp/aboutdlg.h"
#include "winapp/resource.h"

namespace kx470::win {

namespace {

std::wstring Wide(const std::string& utf8) {
    std::wstring wide;
    if (!ToWide(utf8, wide)) wide.assign(utf8.begin(), utf8.end());
    return wide;
}

// Marks the window busy for the length of a command.
class BusyScope {
public:
    explicit BusyScope(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyScope() { m_busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_busy;
};

// The busy pointer while the logger is being talked to: the window still repaints, so without
// it a user would wonder why clicks have no effect.
class WaitCursor {
public:
    WaitCursor() : m_previous(::SetCursor(::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_WAIT)))) {}
    ~WaitCursor() { ::SetCursor(m_previous); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR m_previous;
};

// Paints, timers, messages sent by other windows and the desktop: everything but the user's
// input, which stays queued until the command is over.
constexpr UINT kNoUserInput = PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
constexpr DWORD kNoUserInputWake = QS_PAINT | QS_POSTMESSAGE | QS_SENDMESSAGE | QS_TIMER;

void ProcessMessagesWithoutInput() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE | kNoUserInput)) {
        if (msg.message == WM_QUIT) {
            ::PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
}

// The pause after every logger command, spent keeping the window painted. The message wait
// counts whole milliseconds; the last stretch is slept to the exact deadline.
void ResponsivePause(std::chrono::milliseconds length) {
    constexpr auto kPreciseTail = std::chrono::milliseconds(2);
    const auto deadline = std::chrono::steady_clock::now() + length;
    ProcessMessagesWithoutInput();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now() - kPreciseTail);
        if (left <= std::chrono::milliseconds::zero()) break;
        ::MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), kNoUserInputWake,
                                      MWMO_INPUTAVAILABLE);
        ProcessMessagesWithoutInput();
    }
    SleepUntil(deadline);
}

// Where to save a download: the full path, or nothing when the user cancelled. The system's
// Save As dialog, ".csv" added to a name without an extension, asking before it replaces a file.
std::optional<std::wstring> AskSaveAsPath(HWND owner) {
    std::vector<wchar_t> name(32768, L'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"CSV Files (*.csv)\0*.csv\0All Files (*.*)\0*.*\0";
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = name.data();
    dialog.nMaxFile = static_cast<DWORD>(name.size());
    dialog.lpstrDefExt = L"csv";
    dialog.Flags = OFN_EXPLORER | OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR;
    if (!::GetSaveFileNameW(&dialog)) return std::nullopt;
    return std::wstring(name.data());
}

}  // namespace

CKX470Dlg::CKX470Dlg(std::shared_ptr<IUsbBackend> backend) : m_device(std::move(backend)), m_askSaveAs(AskSaveAsPath) {
    // Every logger command ends with a pause; spend it keeping the window alive.
    m_device.SetSleeper([](std::chrono::milliseconds length) { ResponsivePause(length); });
}

CKX470Dlg::~CKX470Dlg() {
    if (m_hWnd != nullptr) ::DestroyWindow(m_hWnd);
    if (m_hIcon != nullptr) ::DestroyIcon(m_hIcon);
    if (m_hSmallIcon != nullptr) ::DestroyIcon(m_hSmallIcon);
}

bool CKX470Dlg::Create(HINSTANCE instance) {
    m_instance = instance;
    m_hWnd = ::CreateDialogParamW(instance, MAKEINTRESOURCEW(IDD_KX470_DIALOG), nullptr, DialogProc,
                                  reinterpret_cast<LPARAM>(this));
    return m_hWnd != nullptr;
}

int CKX470Dlg::Run() {
    if (m_hWnd == nullptr) return 1;
    ::ShowWindow(m_hWnd, SW_SHOW);
    const HACCEL accelerators = ::LoadAcceleratorsW(m_instance, MAKEINTRESOURCEW(IDR_ACCELERATORS));
    MSG msg;
    while (!m_bDone && ::GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (::TranslateAcceleratorW(m_hWnd, accelerators, &msg)) continue;
        if (::IsDialogMessageW(m_hWnd, &msg)) continue;
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
    }
    ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    return 0;
}

INT_PTR CALLBACK CKX470Dlg::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        auto* self = reinterpret_cast<CKX470Dlg*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_hWnd = window;
        self->OnInitDialog();
        return TRUE;  // the focus goes to OK, the first control
    }
    auto* self = reinterpret_cast<CKX470Dlg*>(::GetWindowLongPtrW(window, DWLP_USER));
    return self != nullptr ? self->OnMessage(message, wParam, lParam) : FALSE;
}

void CKX470Dlg::OnInitDialog() {
    m_hIcon = static_cast<HICON>(::LoadImageW(m_instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                              ::GetSystemMetrics(SM_CXICON), ::GetSystemMetrics(SM_CYICON), 0));
    m_hSmallIcon =
        static_cast<HICON>(::LoadImageW(m_instance, MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON,
                                        ::GetSystemMetrics(SM_CXSMICON), ::GetSystemMetrics(SM_CYSMICON), 0));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
    ::SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hSmallIcon));

    // The About command at the end of the window menu, as the context menu and F1 offer it.
    if (const HMENU system = ::GetSystemMenu(m_hWnd, FALSE)) {
        ::AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(system, MF_STRING, IDM_ABOUTBOX, L"&About KX470...");
    }
    ShowStatus(m_strStatus);
}

INT_PTR CKX470Dlg::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_COMMAND: OnCommand(LOWORD(wParam)); return TRUE;
        case WM_SYSCOMMAND:
            if ((wParam & 0xFFF0) == IDM_ABOUTBOX) {
                OnAbout();
                return TRUE;
            }
            return FALSE;
        case WM_CONTEXTMENU:
            OnContextMenu({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
            return TRUE;
        case WM_CLOSE: Close(); return TRUE;
        default: return FALSE;
    }
}

void CKX470Dlg::OnCommand(UINT command) {
    switch (command) {
        case IDOK:
        case IDCANCEL: Close(); break;
        case IDC_DOWNLOAD: OnDownload(); break;
        case IDC_RESET: OnReset(); break;
        case IDM_ABOUTBOX: OnAbout(); break;
        case IDM_CONTEXTMENU: OnContextMenu({-1, -1}); break;
        default: break;
    }
}

void CKX470Dlg::ShowStatus(const std::wstring& text) {
    m_strStatus = text;
    ::SetDlgItemTextW(m_hWnd, IDC_STATUS, m_strStatus.c_str());
}

void CKX470Dlg::OnDownload() {
    if (m_bBusy) return;
    BusyScope busy(m_bBusy);
    // Reset Data answers for the latest download only: records of a logger that were never
    // saved must not be cleared on the strength of an earlier save.
    m_bSaved = false;
    // Progress texts stand in the status line only while the command runs; a command that
    // ends without a text of its own leaves the line as it found it.
    const std::wstring strBefore = m_strStatus;
    std::wstring strPath;
    try {
        DownloadResult result;
        {
            WaitCursor wait;
            result = DownloadRecords(m_device, [this](int done, int total) {
                wchar_t text[64];
                std::swprintf(text, 64, L"Reading records: %d of %d", done, total);
                ShowStatus(text);
            });
        }
        if (result.outcome != DownloadOutcome::Success) {
            // Nothing half-read is offered for saving.
            ShowStatus(Wide(DownloadFailureText(result.outcome)));
            return;
        }
        const std::optional<std::wstring> chosen = m_askSaveAs(m_hWnd);
        if (!chosen) {
            ShowStatus(Wide(kTextFileCreationFailed));
            return;
        }
        strPath = *chosen;
        WriteCsvFile(ToUtf8(strPath), result.records);
        ShowStatus(Wide(RecordsWrittenText(result.count)));
        m_bSaved = true;
        m_strSavedPath = strPath;
    } catch (const FileError& e) {
        if (e.nothingCreated()) {
            ShowStatus(Wide(kTextFileCreationFailed));
            return;
        }
        // The window goes on, and an earlier file of that name is as it was.
        ShowStatus(strBefore);
        ReportError(L"The file \"" + Wide(e.path()) + L"\" could not be written: " + Wide(e.reason()) + L".");
    } catch (const std::bad_alloc&) {
        ShowStatus(strBefore);
        const std::wstring reason = Wide(SystemErrorText(ENOMEM));
        ReportError(strPath.empty() ? L"The records could not be downloaded: " + reason + L"."
                                    : L"The file \"" + strPath + L"\" could not be written: " + reason + L".");
    }
}

void CKX470Dlg::OnReset() {
    if (m_bBusy) return;
    BusyScope busy(m_bBusy);
    if (!m_bSaved) {
        // Records that were never saved are not cleared.
        ShowStatus(Wide(kTextNotSaved));
        return;
    }
    bool ok = false;
    {
        WaitCursor wait;
        ok = ResetStorage(m_device);
    }
    ShowStatus(Wide(ok ? kTextResetDone : kTextResetFailed));
}

void CKX470Dlg::OnAbout() {
    if (m_bBusy) return;
    ShowAboutBox(m_instance, m_hWnd);
}

void CKX470Dlg::OnContextMenu(POINT at) {
    if (m_bBusy) return;
    if (at.x == -1 && at.y == -1) {
        // From the keyboard: at the focused control.
        RECT rect{};
        ::GetWindowRect(::GetFocus() != nullptr ? ::GetFocus() : m_hWnd, &rect);
        at = {rect.left + 4, rect.bottom};
    }
    const HMENU menu = ::CreatePopupMenu();
    ::AppendMenuW(menu, MF_STRING, IDM_ABOUTBOX, L"&About KX470...");
    const UINT chosen = static_cast<UINT>(
        ::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, m_hWnd, nullptr));
    ::DestroyMenu(menu);
    if (chosen == IDM_ABOUTBOX) OnAbout();
}

void CKX470Dlg::ReportError(const std::wstring& text) {
    ::MessageBoxW(m_hWnd, text.c_str(), L"KX470", MB_OK | MB_ICONERROR);
}

void CKX470Dlg::Close() {
    // Ending the window in the middle of a command would pull the logger link and the open
    // dialogs away from under it.
    if (m_bBusy) return;
    m_bDone = true;
    ::PostMessageW(m_hWnd, WM_NULL, 0, 0);
}

}  // namespace kx470::win
