// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A one-line progress bar for a terminal: records done of total and the time left, redrawn in
// place with a carriage return.

#include <chrono>
#include <ostream>
#include <string>

namespace kx470::cli {

// The text of the bar for a given state; elapsed is the time since the first block started.
std::string FormatProgress(int done, int total, std::chrono::milliseconds elapsed);

class ProgressBar {
public:
    explicit ProgressBar(std::ostream& out) : m_out(out), m_start(std::chrono::steady_clock::now()) {}
    void Update(int done, int total);
    // Ends the line once something was drawn.
    void Finish();

private:
    std::ostream& m_out;
    std::chrono::steady_clock::time_point m_start;
    bool m_drawn = false;
};

}  // namespace kx470::cli
