// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Zoom history, as a browser's Back and Forward: the views before each zoom or jump, and those
// gone back from. A new step after going back drops the way forward.

#include <cstddef>
#include <optional>
#include <vector>

namespace kx470::viewer {

class ViewHistory {
public:
    struct Span {
        double x0;
        double x1;
        bool operator==(const Span&) const = default;
    };
    static constexpr std::size_t kLimit = 100;  // the oldest steps go first

    // The view before a step; one equal to the last kept is not kept twice.
    void Push(Span before);
    // The view to go back to from current (which Forward then returns to), if any.
    std::optional<Span> Back(Span current);
    std::optional<Span> Forward(Span current);
    bool CanGoBack() const { return !m_back.empty(); }
    bool CanGoForward() const { return !m_forward.empty(); }
    void Clear();

private:
    std::vector<Span> m_back;
    std::vector<Span> m_forward;
};

}  // namespace kx470::viewer
