// SPDX-License-Identifier: GPL-3.0-or-later
// kx470.exe: the window on a logger on USB, or with --virtual[=N] on a virtual logger with N
// sample records (5000 when N is left out), to try the program without a logger.

#include <cstdlib>
#include <cwchar>
#include <memory>
#include <string>

#include <windows.h>

#include "logger/PreciseSleep.h"
#include "sim/SimBus.h"
#include "sim/VirtualLogger.h"
#include "usb/LibusbBackend.h"
#include "winapp/kx470dlg.h"

namespace {

constexpr int kSampleRecords = 5000;
constexpr int kMaxRecords = 65535;
const wchar_t kUsage[] =
    L"Usage: kx470 [--virtual[=N]]\n\n--virtual[=N]  a virtual logger with N records (0 to 65535, "
    L"5000 when N is left out) instead of a logger on USB";

// The logger's bus from the command line, or nothing (a message shown) when it is wrong.
std::shared_ptr<kx470::IUsbBackend> BackendOf(int argc, wchar_t** argv) {
    if (argc == 1) return kx470::MakeLibusbBackend();
    const std::wstring option = argv[1];
    int records = -1;
    if (argc == 2 && option == L"--virtual") {
        records = kSampleRecords;
    } else if (argc == 2 && option.rfind(L"--virtual=", 0) == 0 && option.size() > 10 && option.size() <= 15) {
        wchar_t* end = nullptr;
        const long n = std::wcstol(option.c_str() + 10, &end, 10);
        if (*end == L'\0' && option[10] >= L'0' && option[10] <= L'9' && n <= kMaxRecords)
            records = static_cast<int>(n);
    }
    if (records < 0) {
        ::MessageBoxW(nullptr, kUsage, L"KX470", MB_OK | MB_ICONERROR);
        return nullptr;
    }
    auto logger = std::make_shared<kx470::VirtualLogger>(kx470::VirtualLogger::GenerateRecords(records));
    logger->SetTrafficLogging(false);
    return kx470::SimBus::WithLogger(std::move(logger));
}

}  // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int) {
    // The C library's own split of the wide command line (a wWinMain program gets __wargv).
    auto backend = BackendOf(__argc, __wargv);
    if (!backend) return 1;
    // Each logger command is followed by a 30 ms pause; waking on time keeps a download short.
    kx470::ReduceTimerSlack();
    kx470::win::CKX470Dlg dlg(std::move(backend));
    if (!dlg.Create(instance)) return 1;
    return dlg.Run();
}
