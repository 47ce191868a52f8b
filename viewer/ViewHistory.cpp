// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/ViewHistory.h"

namespace kx470::viewer {

// Keeps two stacks of views, newest at the back: Back and Forward each pop one and push the
// caller's current view on the other, so a step can be retraced.
void ViewHistory::Push(Span before) {
    // Cleared before the duplicate check, so even a repeated view ends the way forward.
    m_forward.clear();
    if (!m_back.empty() && m_back.back() == before) return;
    if (m_back.size() == kLimit) m_back.erase(m_back.begin());
    m_back.push_back(before);
}

std::optional<ViewHistory::Span> ViewHistory::Back(Span current) {
    if (m_back.empty()) return std::nullopt;
    const Span to = m_back.back();
    m_back.pop_back();
    m_forward.push_back(current);
    return to;
}

std::optional<ViewHistory::Span> ViewHistory::Forward(Span current) {
    if (m_forward.empty()) return std::nullopt;
    const Span to = m_forward.back();
    m_forward.pop_back();
    m_back.push_back(current);
    return to;
}

void ViewHistory::Clear() {
    m_back.clear();
    m_forward.clear();
}

}  // namespace kx470::viewer
