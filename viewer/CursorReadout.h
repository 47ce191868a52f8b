// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The lines above the values table that say where the cursors are: A's record and run time,
// B's, and the records and run time from A to B.
//
// A QLabel asks the whole window to lay itself out again each time its text changes, which
// would be most of the cost of a cursor key. This keeps room for its lines and only paints.

#include <QString>
#include <QWidget>

namespace kx470::viewer {

class CursorReadout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLines = 3;

    explicit CursorReadout(QWidget* parent = nullptr);

    // Lines separated by '\n'; more than kLines are cut off. The text is also the widget's
    // accessible description, so that a screen reader can read it.
    void SetText(const QString& text);
    const QString& Text() const { return m_text; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
};

}  // namespace kx470::viewer
