// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The download procedure against a hostile logger (HostileBus): one input sets up the logger and
// scripts its answers, the window's or the command line's download runs against it, and every
// outcome is checked. A download either fails as the procedure reports failures, or hands out
// exactly the records the logger sent, as many as its count and no more. Any fault is printed
// and aborts. Shared by the libFuzzer target and the corpus check of the normal test suite.

#include <cstddef>
#include <cstdint>

#include "download/DownloadProcedure.h"

namespace kx470::fuzz {

// Runs the download an input describes and checks it; returns its outcome when every check
// passed.
DownloadOutcome RunHostileDownload(const std::uint8_t* data, std::size_t size);

}  // namespace kx470::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
