// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Answers the modal dialogs and popup menus that a blocking call opens, one step per dialog,
// in order. Arm it before the call that blocks. A dialog that appears when no step is left is
// rejected and recorded, and whatever is still open when the script ends is closed, so that a
// window that behaves wrongly makes the test fail instead of hanging it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <deque>
#include <functional>

namespace kx470::test {

class ModalScript : public QObject {
public:
    using Step = std::function<void(QWidget* top)>;

    ModalScript();
    ~ModalScript() override;

    // Adds the next step; it gets the modal dialog or popup menu on top.
    ModalScript& Then(Step step);

    bool AllStepsRan() const { return m_steps.empty(); }
    // Titles (or class names) of dialogs that opened with no step left for them.
    const QStringList& Unexpected() const { return m_unexpected; }

private:
    void Poll();

    std::deque<Step> m_steps;
    QPointer<QWidget> m_lastHandled;
    QStringList m_unexpected;
    QTimer m_timer;
};

// The widget on top: an open popup menu first, then the active modal dialog.
QWidget* TopModalWidget();

// Closes every modal dialog and popup still open.
void CloseLeftovers();

}  // namespace kx470::test
