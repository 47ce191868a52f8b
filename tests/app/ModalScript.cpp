// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/ModalScript.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>

namespace kx470::test {

QWidget* TopModalWidget() {
    if (QWidget* popup = QApplication::activePopupWidget()) return popup;
    return QApplication::activeModalWidget();
}

// Dialogs can be stacked, so the top one is closed and the next looked up, until none is left. The
// limit of 20 rounds keeps a widget that refuses to close from holding up the test forever.
void CloseLeftovers() {
    for (int guard = 0; guard < 20; ++guard) {
        QWidget* top = TopModalWidget();
        if (!top) return;
        if (auto* dialog = qobject_cast<QDialog*>(top)) {
            dialog->reject();
        } else {
            top->close();
        }
        QApplication::processEvents();
    }
}

// The timer also ticks in the event loop of the blocking call, which is how a step gets to run
// while the test itself is stuck in that call.
ModalScript::ModalScript() {
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalScript::Poll);
    m_timer.start();
}

ModalScript::~ModalScript() {
    m_timer.stop();
    CloseLeftovers();
}

ModalScript& ModalScript::Then(Step step) {
    m_steps.push_back(std::move(step));
    return *this;
}

void ModalScript::Poll() {
    QWidget* top = TopModalWidget();
    if (!top || !top->isVisible() || top == m_lastHandled) return;
    // Marks the widget as dealt with, so later ticks pass over it while it stays open.
    m_lastHandled = top;
    if (m_steps.empty()) {
        m_unexpected.append(top->windowTitle().isEmpty() ? QString::fromLatin1(top->metaObject()->className())
                                                         : top->windowTitle());
        if (auto* dialog = qobject_cast<QDialog*>(top)) {
            dialog->reject();
        } else {
            top->close();
        }
        return;
    }
    Step step = std::move(m_steps.front());
    m_steps.pop_front();
    step(top);
}

}  // namespace kx470::test
