// SPDX-License-Identifier: GPL-3.0-or-later
// The test program restarts itself under umockdev's preload library, so that CTest, CI and a
// developer can simply run it. The library must be loaded at start-up (it wraps open, ioctl
// and friends), hence a fresh exec rather than a dlopen.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <unistd.h>

#include "tests/usbemu/UsbEmulation.h"

#if defined(__SANITIZE_ADDRESS__)
#define KX470_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KX470_ASAN 1
#endif
#endif

#ifdef KX470_ASAN
extern "C" void __asan_init();
#endif

namespace {

constexpr const char* kPreloadLibrary = "libumockdev-preload.so.0";
constexpr const char* kRestartedMarker = "KX470_USBEMU_RESTARTED";

bool OnlyListing(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) return true;
    return false;
}

// AddressSanitizer insists on being the first library in the list; a preload would come
// before it, so it is preloaded itself, ahead of umockdev.
std::string SanitizerRuntime() {
#ifdef KX470_ASAN
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&__asan_init), &info) != 0 && info.dli_fname != nullptr) return info.dli_fname;
#endif
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    if (!OnlyListing(argc, argv) && !kx470::usbemu::PreloadActive()) {
        if (std::getenv(kRestartedMarker) != nullptr) {
            std::fprintf(stderr, "%s is still missing from LD_PRELOAD after a restart\n", kPreloadLibrary);
            return 1;
        }
        std::string preload = SanitizerRuntime();
        if (!preload.empty()) preload += ':';
        preload += kPreloadLibrary;
        if (const char* old = std::getenv("LD_PRELOAD"); old != nullptr && *old != '\0')
            preload += std::string(":") + old;
        setenv("LD_PRELOAD", preload.c_str(), 1);
        setenv(kRestartedMarker, "1", 1);
        execv("/proc/self/exe", argv);
        std::perror("restarting under the preload library");
        return 1;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
