// SPDX-License-Identifier: GPL-3.0-or-later
// A program that does not stop its writers on a console event itself, as the window's: it
// starts replacing FILE, says "writing" and waits, so that a test can send Ctrl+C or Ctrl+Break
// and look at what is left. Exits 1 if nothing ended it within a minute.
//   kx470-writer-waits FILE

#include <cstdio>
#include <string>

#include <windows.h>

#include "logfile/ReplacingFile.h"
#include "logfile/WindowsFiles.h"

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) return 2;
    kx470::RemoveTemporaryFilesOnTerminationSignals();
    kx470::ReplacingFile file(kx470::ToUtf8(argv[1]));
    const std::string half = "half of a download\r\n";
    file.Write(half.data(), half.size());
    std::puts("writing");
    std::fflush(stdout);
    ::Sleep(60'000);
    return 1;
}
