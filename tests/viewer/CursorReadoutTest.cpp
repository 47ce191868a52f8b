// SPDX-License-Identifier: GPL-3.0-or-later
// The cursor readout on a narrow panel: a line too wide goes on on the next line instead of
// being cut off, and the widget asks for the room its lines take.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "viewer/CursorReadout.h"

namespace kx470::viewer {
namespace {

TEST(CursorReadout, WrapsALineTooWideAndAsksForItsRoom) {
    CursorReadout readout;
    readout.show();  // a hidden widget is told of its size only when shown
    const QString text = QStringLiteral(
        "A: record 2201, run time 96572\nB: record 1901, run time 87572\n"
        "A to B: 301 records, run time B \u2212 A: -9000 (-9000 s, -2:30:00); 1 count = 1 s");
    readout.resize(4000, readout.sizeHint().height());
    readout.SetText(text);
    EXPECT_EQ(readout.ShownLines().join(QLatin1Char('\n')), text);  // wide enough: as given
    const int threeLines = readout.sizeHint().height();

    const QFontMetrics metrics = readout.fontMetrics();
    const int narrow = metrics.horizontalAdvance(QStringLiteral("A to B: 301 records, run time"));
    readout.resize(narrow, threeLines);
    const QStringList lines = readout.ShownLines();
    ASSERT_GT(lines.size(), 3);
    // Every word is drawn, in order, and every line fits.
    EXPECT_EQ(lines.join(QLatin1Char(' ')), QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    for (const QString& line : lines) EXPECT_LE(metrics.horizontalAdvance(line), narrow) << line.toStdString();
    EXPECT_EQ(readout.sizeHint().height() - threeLines, (lines.size() - 3) * metrics.lineSpacing());
    EXPECT_EQ(readout.minimumSizeHint().height(), readout.sizeHint().height());

    // Wide again: back to three lines.
    readout.resize(4000, readout.height());
    EXPECT_EQ(readout.ShownLines().size(), 3);
    EXPECT_EQ(readout.sizeHint().height(), threeLines);
}

}  // namespace
}  // namespace kx470::viewer
