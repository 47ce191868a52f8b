// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a screen reader says when a cursor of the plot moves.
//
// With Qt 6.4, Orca 43 says nothing when the focused plot's description changes (Qt sends the
// change with an object where Orca expects text) and ignores a name change of a canvas; Qt 6.4
// has no announcement event. What Orca does speak is the name of an object that takes the
// focus. So the plot has an accessible child that stands for the cursor, a list item (whose
// name Orca speaks alone, without a role) named with the cursor's text, and each move hands
// the focus to it. Orca says nothing when the focus goes to the object that already has it,
// so two such children take turns.

#include <QAccessibleInterface>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <cstddef>
#include <optional>

namespace kx470::viewer {

// The cursor in the accessible tree: the plot's last accessible child while it is current.
class CursorAccessible : public QAccessibleInterface {
public:
    explicit CursorAccessible(QWidget* plot) : m_plot(plot) {}

    bool isValid() const override { return !m_plot.isNull(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override {}
    // The plot's area on the screen: the cursor is somewhere on it.
    QRect rect() const override;
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    // Focused from its move until the plot loses the focus, and only while the plot has it:
    // Orca checks both.
    QAccessible::State state() const override;

    QString m_text;
    bool m_focused = false;

private:
    QPointer<QWidget> m_plot;
};

// A plot's spoken cursor: made as a child of the plot widget (its first, before the plot asks
// for its accessible), it gives the plot an accessible whose children end with the current
// CursorAccessible.
class CursorSpeech : public QObject {
    Q_OBJECT
public:
    explicit CursorSpeech(QWidget* plot);
    ~CursorSpeech() override;

    // The cursors' text, as the plot's description gives it, to speak when the plot has the
    // focus: all of it, or from bFrom on (what it says of cursor B) when B alone moved since
    // the last call.
    void Say(std::optional<std::size_t> a, std::optional<std::size_t> b, const QString& text, qsizetype bFrom);

    // The child that stands for the cursor now; null before anything was said.
    CursorAccessible* Current() const { return m_current; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_plot;
    std::array<CursorAccessible*, 2> m_items{};  // owned by Qt's accessible cache once registered
    std::array<QAccessible::Id, 2> m_ids{};
    CursorAccessible* m_current = nullptr;
    std::optional<std::size_t> m_lastA;
    std::optional<std::size_t> m_lastB;
};

}  // namespace kx470::viewer
