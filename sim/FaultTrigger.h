// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// When an injected fault strikes: never, once at the n-th event of its kind, or at every
// event from the n-th on. Events are numbered from 1; each fault counts its own kind of event
// (opens, replies, blocks, transfers...) from the moment it is injected.

namespace kx470 {

class FaultTrigger {
public:
    FaultTrigger() = default;  // never
    static FaultTrigger Once(int n) { return FaultTrigger(n, true); }
    static FaultTrigger From(int n) { return FaultTrigger(n, false); }
    static FaultTrigger Always() { return From(1); }

    bool IsArmed() const { return m_first > 0; }
    bool Fires(int eventNumber) const {
        if (!IsArmed()) return false;
        return m_once ? eventNumber == m_first : eventNumber >= m_first;
    }

private:
    FaultTrigger(int first, bool once) : m_first(first), m_once(once) {}
    int m_first = 0;
    bool m_once = true;
};

// A trigger together with the count of events it has seen.
class ArmedFault {
public:
    ArmedFault() = default;
    explicit ArmedFault(FaultTrigger when) : m_when(when) {}
    // Counts one more event and tells whether the fault strikes on it.
    bool Strikes() { return m_when.IsArmed() && m_when.Fires(++m_seen); }

private:
    FaultTrigger m_when;
    int m_seen = 0;
};

}  // namespace kx470
