// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/ProgressBar.h"

#include <cstdio>

namespace kx470::cli {

std::string FormatProgress(int done, int total, std::chrono::milliseconds elapsed) {
    constexpr int kWidth = 30;
    const int filled = total > 0 ? static_cast<int>(static_cast<long long>(done) * kWidth / total) : kWidth;
    std::string bar = "[" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(kWidth - filled), '.') + "]";
    char text[96];
    std::snprintf(text, sizeof text, " %d/%d records", done, total);
    bar += text;
    if (done > 0 && done < total) {
        // Every block costs the same, so the rate so far predicts the rest.
        const long long leftMs = elapsed.count() * (total - done) / done;
        const long long leftS = (leftMs + 999) / 1000;
        std::snprintf(text, sizeof text, ", %lld:%02lld left", leftS / 60, leftS % 60);
        bar += text;
    }
    return bar;
}

void ProgressBar::Update(int done, int total) {
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_start);
    // Pad so that a shorter line fully covers the previous one.
    m_out << '\r' << FormatProgress(done, total, elapsed) << "          " << std::flush;
    m_drawn = true;
}

void ProgressBar::Finish() {
    if (m_drawn) m_out << '\n' << std::flush;
    m_drawn = false;
}

}  // namespace kx470::cli
