// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines above the values table that say where the cursors are: A's record and run time,
// B's, and the records and run time from A to B.
//
// A QLabel asks the whole window to lay itself out again each time its text changes, which
// would be most of the cost of a cursor key. This keeps room for its lines and only paints;
// a line too wide for the panel goes on on the next (after a comma or a space), and only when
// that changes the number of lines is the window laid out again.

#include <QString>
#include <QStringList>
#include <QWidget>

namespace kx470::viewer {

class CursorReadout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLines = 3;

    explicit CursorReadout(QWidget* parent = nullptr);

    // Lines separated by '\n', at least kLines of room kept. The text is also the widget's
    // accessible description, so that a screen reader can read it.
    void SetText(const QString& text);
    const QString& Text() const { return m_text; }
    // The lines as drawn at the widget's width.
    const QStringList& ShownLines() const { return m_shown; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Wrap();

    QString m_text;
    QStringList m_shown;  // the text's lines as they fit the width
    int m_lines = kLines;
};

}  // namespace kx470::viewer
