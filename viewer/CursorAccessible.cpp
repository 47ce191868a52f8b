// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/CursorAccessible.h"

#include <QAccessibleWidget>
#include <QEvent>

namespace kx470::viewer {

namespace {

// The plot's own accessible as Qt makes it for a widget, a canvas, with the current cursor
// after its child widgets.
class PlotAccessible : public QAccessibleWidget {
public:
    // Adds one more child after a plot's accessible children and hands it the accessible focus
    // with new text. The constructor of CursorSpeech installs a factory; asked for a widget's
    // accessible, the factory looks for a CursorSpeech among the widget's children and wraps both
    // in a PlotAccessible, whose last child is what Current() returns. Say() puts the text on one
    // of two items, makes it the current one and sends the focus event.
    PlotAccessible(QWidget* plot, CursorSpeech* speech)
        : QAccessibleWidget(plot, QAccessible::Canvas), m_speech(speech) {}

    int childCount() const override { return QAccessibleWidget::childCount() + (Cursor() ? 1 : 0); }
    QAccessibleInterface* child(int index) const override {
        const int widgets = QAccessibleWidget::childCount();
        // With two child widgets, 0 and 1 are Qt's, 2 is the cursor once there is one, and
        // anything above is null. indexOfChild() has to give the same numbers.
        if (index < widgets) return QAccessibleWidget::child(index);
        return index == widgets ? Cursor() : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child && child == Cursor()) return QAccessibleWidget::childCount();
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    CursorAccessible* Cursor() const { return m_speech ? m_speech->Current() : nullptr; }

    QPointer<CursorSpeech> m_speech;
};

QAccessibleInterface* PlotAccessibleFactory(const QString&, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    auto* speech = object->findChild<CursorSpeech*>(QString(), Qt::FindDirectChildrenOnly);
    // Null leaves the widget to Qt's other factories, so widgets without a CursorSpeech keep their
    // usual accessible.
    return speech ? new PlotAccessible(static_cast<QWidget*>(object), speech) : nullptr;
}

}  // namespace

QWindow* CursorAccessible::window() const { return m_plot ? m_plot->window()->windowHandle() : nullptr; }

QAccessibleInterface* CursorAccessible::parent() const { return QAccessible::queryAccessibleInterface(m_plot.data()); }

QString CursorAccessible::text(QAccessible::Text t) const { return t == QAccessible::Name ? m_text : QString(); }

QRect CursorAccessible::rect() const {
    return m_plot ? QRect(m_plot->mapToGlobal(QPoint(0, 0)), m_plot->size()) : QRect();
}

QAccessible::State CursorAccessible::state() const {
    QAccessible::State s;
    s.focusable = true;
    s.focused = m_focused && m_plot && m_plot->hasFocus();
    return s;
}

CursorSpeech::CursorSpeech(QWidget* plot) : QObject(plot), m_plot(plot) {
    // The factory serves the whole application, so the static installs it once, however many plots
    // are made.
    static const bool installed = [] {
        QAccessible::installFactory(PlotAccessibleFactory);
        return true;
    }();
    static_cast<void>(installed);
    plot->installEventFilter(this);
}

CursorSpeech::~CursorSpeech() {
    m_current = nullptr;  // the plot's accessible lists it no more
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]) QAccessible::deleteAccessibleInterface(m_ids[i]);
    }
}

void CursorSpeech::Say(std::optional<std::size_t> a, std::optional<std::size_t> b, const QString& text,
                       qsizetype bFrom) {
    // Compared before m_lastA and m_lastB are overwritten below. A staying at 5 while B goes from
    // 9 to 10 speaks from bFrom on; B being removed speaks the whole text.
    const bool bAlone = a == m_lastA && b != m_lastB && b && bFrom < text.size();
    m_lastA = a;
    m_lastB = b;
    // The last positions are already stored, so moves made while the plot lacks the focus still
    // count for the next comparison.
    if (!a || !m_plot->hasFocus()) return;
    // Both items are made and registered together at the first spoken move, so the first one
    // stands for both here.
    if (!m_items[0]) {
        for (std::size_t i = 0; i < m_items.size(); ++i) {
            m_items[i] = new CursorAccessible(m_plot);
            m_ids[i] = QAccessible::registerAccessibleInterface(m_items[i]);
        }
    }
    // At the first call m_current is null, which picks item 0; after that 1, 0, 1 and so on.
    CursorAccessible* next = m_current == m_items[0] ? m_items[1] : m_items[0];
    if (m_current) m_current->m_focused = false;
    next->m_text = bAlone ? text.mid(bFrom) : text;
    next->m_focused = true;
    // Set before the event goes out, so that the plot already lists the new item as its child when
    // a screen reader looks.
    m_current = next;
    QAccessibleEvent focus(next, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

bool CursorSpeech::eventFilter(QObject* watched, QEvent* event) {
    // Back on the plot, the focus is the plot's until the next move.
    if (watched == m_plot && event->type() == QEvent::FocusOut && m_current) m_current->m_focused = false;
    return QObject::eventFilter(watched, event);
}

}  // namespace kx470::viewer
