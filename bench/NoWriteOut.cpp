// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into kx470-cli (LD_PRELOAD) by kx470-download-bench: sync_file_range does nothing,
// so that the same build runs with the early write-out off and only the final fsync writes the
// file.
#include <fcntl.h>

extern "C" int sync_file_range(int, off_t, off_t, unsigned int) { return 0; }
