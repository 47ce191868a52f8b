// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer window's commands offscreen: the menus' mnemonics, the keys' one list (and the
// README's table of it), cursor B's menu and keys, zoom history, zooming around cursor A, Go To
// in the middle, the overview strip, the x axis, the values table's names while it scrolls, the
// report from the window and the status bar's word on what was written.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/ModalScript.h"
#include "tests/support/PdfTable.h"
#include "tests/viewer/FortyRecords.h"
#include "viewer/Channels.h"
#include "viewer/Keys.h"
#include "viewer/OverviewStrip.h"
#include "viewer/PanelSizes.h"
#include "viewer/PlotWidget.h"
#include "viewer/ViewHistory.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {
namespace {

using test::FortyRecords;
using test::kDc1Volts;

// FortyRecords with dc1 volts shown, the view on run time [0, 200): records 0 to 19.
class Commands : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")).clear();
        m_window = std::make_unique<ViewerWindow>();
        m_window->resize(1000, 600);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        m_window->SetShown(render::ChannelSet().set(kDc1Volts));
        m_window->ShowColumns(FortyRecords(), QStringLiteral("forty"));
        Show(0, 200);
        Plot()->setFocus();
    }
    void TearDown() override {
        test::CloseLeftovers();
        m_window.reset();
    }
    void Show(double x0, double x1) {
        render::PlotView v = Plot()->View();
        v.x0 = x0;
        v.x1 = x1;
        Plot()->SetView(v);
    }
    PlotWidget* Plot() const { return m_window->Plot(); }
    std::pair<double, double> View() const { return {Plot()->View().x0, Plot()->View().x1}; }
    std::string Status() const { return m_window->statusBar()->currentMessage().toStdString(); }
    QAction* Action(const char* name) const { return m_window->findChild<QAction*>(QString::fromLatin1(name)); }

    QTemporaryDir m_dir;
    std::unique_ptr<ViewerWindow> m_window;
};

// The letters a menu's entries are reached by, and the entries without one.
void CheckMnemonics(QMenu* menu, const std::string& path) {
    std::map<QChar, QString> taken;
    for (QAction* action : menu->actions()) {
        if (action->isSeparator()) continue;
        const QString text = action->text();
        const qsizetype amp = text.indexOf(QLatin1Char('&'));
        const QString name = QString(text).remove(QLatin1Char('&'));
        if (amp < 0 || amp + 1 >= text.size()) {
            ADD_FAILURE() << path << " > " << name.toStdString() << " has no mnemonic";
        } else {
            const QChar letter = text[amp + 1].toLower();
            if (taken.count(letter)) {
                ADD_FAILURE() << path << ": " << name.toStdString() << " and " << taken[letter].toStdString()
                              << " share the mnemonic " << QString(letter).toStdString();
            }
            taken[letter] = name;
        }
        if (action->menu()) CheckMnemonics(action->menu(), path + " > " + name.toStdString());
    }
}

TEST_F(Commands, EveryMenuEntryHasAMnemonicOfItsOwn) {
    QMenu bar;  // the menu bar's own entries, as one menu
    for (QAction* top : m_window->menuBar()->actions()) bar.addAction(top);
    CheckMnemonics(&bar, "menu bar");
}

// The shortcuts are the key list's, every key of the list is named in its line, and the
// README's table of keys is the list.
TEST_F(Commands, TheKeysComeFromOneListThatTheReadmeShows) {
    std::set<std::string> seen;
    for (const KeyHelp& help : ViewerKeys()) {
        SCOPED_TRACE(help.keys.toStdString());
        // The keys' text cut at ", ", ";", " or " and parentheses, each part read as a key.
        QList<QKeySequence> named;
        for (QString part : help.keys.split(QRegularExpression(QStringLiteral(",\\s|;\\s|\\sor\\s|\\s?\\(|\\)")),
                                            Qt::SkipEmptyParts)) {
            part = part.trimmed().replace(QLatin1String("Escape"), QLatin1String("Esc"));
            part.replace(QLatin1String("Insert"), QLatin1String("Ins"));
            named.append(QKeySequence::fromString(part, QKeySequence::PortableText));
        }
        for (const KeyBinding& b : help.bindings) {
            for (const QKeySequence& key : b.keys) {
                const std::string text = key.toString(QKeySequence::PortableText).toStdString();
                EXPECT_TRUE(named.contains(key)) << text << " is bound but not named";
                EXPECT_TRUE(seen.insert(text).second) << text << " is bound twice";
            }
            if (QAction* action = m_window->ActionFor(b.command)) {
                EXPECT_EQ(action->shortcuts(), b.keys) << action->objectName().toStdString();
            }
        }
    }
    std::ifstream in(KX470_README);
    ASSERT_TRUE(in) << KX470_README;
    std::stringstream readme;
    readme << in.rdbuf();
    EXPECT_NE(readme.str().find(KeyTableMarkdown().toStdString()), std::string::npos)
        << "the README's table of keys should be:\n"
        << KeyTableMarkdown().toStdString();
}

// Help > Keys shows the list; F1 opens it.
TEST_F(Commands, HelpShowsTheKeys) {
    int rows = 0;
    test::ModalScript script;
    script.Then([&](QWidget* top) {
        auto* table = top->findChild<QTableWidget*>(QStringLiteral("keysTable"));
        ASSERT_NE(table, nullptr);
        rows = table->rowCount();
        EXPECT_EQ(table->item(0, 0)->text(), ViewerKeys().front().keys);
        QMetaObject::invokeMethod(top, "reject");
    });
    QTest::keyClick(Plot(), Qt::Key_F1);
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_EQ(static_cast<std::size_t>(rows), ViewerKeys().size());
}

// Cursor B without Insert: B (or the menu) sets it where A is, its own keys move it, Shift+B and
// Escape clear it, X swaps the two; each says why where it cannot act.
TEST_F(Commands, CursorBHasAMenuAndKeysOfItsOwn) {
    using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
    constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
    constexpr Qt::KeyboardModifiers cs = Qt::ControlModifier | Qt::ShiftModifier;
    struct Case {
        const char* what;
        Keys keys;
        std::optional<std::size_t> a, b;
        const char* status;
    };
    const Case cases[] = {
        {"B without A",
         {{Qt::Key_B, none}},
         std::nullopt,
         std::nullopt,
         "Put cursor A on a record first: click, or Right."},
        {"B where A is, A moves on", {{Qt::Key_Home, none}, {Qt::Key_B, none}, {Qt::Key_Right, none}}, 1, 0, ""},
        {"Insert as well", {{Qt::Key_Right, none}, {Qt::Key_Insert, none}}, 0, 0, ""},
        {"B moves by its own keys",
         {{Qt::Key_Home, none}, {Qt::Key_B, none}, {Qt::Key_Right, cs}, {Qt::Key_Right, cs}, {Qt::Key_Left, cs}},
         0,
         1,
         ""},
        {"B stops at the first record", {{Qt::Key_Home, none}, {Qt::Key_B, none}, {Qt::Key_Left, cs}}, 0, 0, ""},
        {"no B to move", {{Qt::Key_Home, none}, {Qt::Key_Right, cs}}, 0, std::nullopt, "There is no cursor B to move."},
        {"Shift+B clears B",
         {{Qt::Key_Home, none}, {Qt::Key_B, none}, {Qt::Key_B, Qt::ShiftModifier}},
         0,
         std::nullopt,
         ""},
        {"Escape clears B", {{Qt::Key_Home, none}, {Qt::Key_B, none}, {Qt::Key_Escape, none}}, 0, std::nullopt, ""},
        {"X swaps A and B",
         {{Qt::Key_Home, none}, {Qt::Key_B, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}, {Qt::Key_X, none}},
         0,
         2,
         ""},
        {"X without B", {{Qt::Key_Home, none}, {Qt::Key_X, none}}, 0, std::nullopt, "Swapping needs cursors A and B."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_window->ShowColumns(FortyRecords(), QStringLiteral("forty"));
        Show(0, 200);
        m_window->statusBar()->clearMessage();
        Plot()->setFocus();
        for (const auto& [key, modifiers] : c.keys) QTest::keyClick(Plot(), key, modifiers);
        EXPECT_EQ(Plot()->CursorA(), c.a);
        EXPECT_EQ(Plot()->CursorB(), c.b);
        EXPECT_EQ(Status(), c.status);
    }
    // The menu's entries do the same from anywhere.
    m_window->ShowColumns(FortyRecords(), QStringLiteral("forty"));
    Plot()->SetCursorA(5);
    Action("setB")->trigger();
    Plot()->SetCursorA(9);
    Action("moveBRight")->trigger();
    EXPECT_EQ(Plot()->CursorB(), 6u);
    Action("swapCursors")->trigger();
    EXPECT_EQ(Plot()->CursorA(), 6u);
    EXPECT_EQ(Plot()->CursorB(), 9u);
    Action("clearB")->trigger();
    EXPECT_FALSE(Plot()->CursorB().has_value());
}

// + and - zoom around cursor A where it is in view (it keeps its place on screen), else around
// the middle; Go To puts A in the middle of the view.
TEST_F(Commands, ZoomKeepsCursorAInPlaceAndGoToCentresIt) {
    Plot()->SetCursorA(5);  // run time 50, a quarter into the view
    QTest::keyClick(Plot(), Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(Plot()->View().x1 - Plot()->View().x0, 160);
    EXPECT_DOUBLE_EQ(Plot()->View().x0, 50 - 0.25 * 160);
    QTest::keyClick(Plot(), Qt::Key_Minus);
    EXPECT_DOUBLE_EQ(Plot()->View().x0, 0);
    EXPECT_DOUBLE_EQ(Plot()->View().x1, 200);
    // A out of view: around the middle.
    Show(200, 400);
    QTest::keyClick(Plot(), Qt::Key_Plus);
    EXPECT_DOUBLE_EQ(Plot()->View().x0, 300 - 80);

    Show(0, 200);
    ASSERT_TRUE(m_window->GoTo(GoToBy::Record, 26));  // run time 250
    EXPECT_EQ(Plot()->CursorA(), 25u);
    EXPECT_DOUBLE_EQ(Plot()->View().x0, 150);
    EXPECT_DOUBLE_EQ(Plot()->View().x1, 350);
    // Near the file's end the view stops there, A as near the middle as it can be.
    ASSERT_TRUE(m_window->GoTo(GoToBy::Record, 40));
    EXPECT_DOUBLE_EQ(Plot()->View().x1, 400);
}

// Back and Forward walk through the views before each zoom or jump, as a browser's pages;
// a turn of the wheel is one step, panning is none.
TEST_F(Commands, ZoomHistoryGoesBackAndForward) {
    const auto alt = Qt::AltModifier;
    EXPECT_FALSE(Action("back")->isEnabled());
    QTest::keyClick(Plot(), Qt::Key_Plus);  // [20, 180)
    const auto zoomed = View();
    QTest::keyClick(Plot(), Qt::Key_Right, Qt::ControlModifier);  // a pan: no step
    const auto panned = View();
    QTest::keyClick(Plot(), Qt::Key_F);  // the whole file
    EXPECT_EQ(View(), std::make_pair(0.0, 400.0));
    ASSERT_TRUE(Action("back")->isEnabled());
    QTest::keyClick(Plot(), Qt::Key_Left, alt);
    EXPECT_EQ(View(), panned);
    QTest::keyClick(Plot(), Qt::Key_Left, alt);
    EXPECT_EQ(View(), std::make_pair(0.0, 200.0));
    EXPECT_FALSE(Action("back")->isEnabled());
    QTest::keyClick(Plot(), Qt::Key_Right, alt);
    EXPECT_EQ(View(), panned);
    EXPECT_NE(View(), zoomed);
    QTest::keyClick(Plot(), Qt::Key_Right, alt);
    EXPECT_EQ(View(), std::make_pair(0.0, 400.0));
    EXPECT_FALSE(Action("forward")->isEnabled());

    // Three notches of one turn of the wheel, then Back: where the turn began.
    const render::PlotLayout& l = Plot()->Frame().layout;
    const QPointF at(l.areaLeft + 50, l.panes.front().area.center().y());
    for (int i = 0; i < 3; ++i) {
        QWheelEvent wheel(at, Plot()->mapToGlobal(at), {}, QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(Plot(), &wheel);
    }
    EXPECT_LT(View().second - View().first, 250);
    Plot()->Back();
    EXPECT_EQ(View(), std::make_pair(0.0, 400.0));
    // A new step after going back drops the way forward.
    QTest::keyClick(Plot(), Qt::Key_Plus);
    EXPECT_FALSE(Action("forward")->isEnabled());

    ViewHistory h;  // and never more than its limit
    for (std::size_t i = 0; i < ViewHistory::kLimit + 5; ++i) h.Push({double(i), double(i + 1)});
    std::size_t steps = 0;
    while (h.Back({0, 0})) ++steps;
    EXPECT_EQ(steps, ViewHistory::kLimit);
}

// A click in the overview strip centres the view there, keeping its width; a drag carries it
// along; Back returns to where it was.
TEST_F(Commands, TheOverviewStripMovesTheView) {
    OverviewStrip* strip = m_window->Overview();
    ASSERT_TRUE(strip->isVisible());
    EXPECT_FALSE(strip->accessibleName().isEmpty());
    EXPECT_EQ(strip->focusPolicy(), Qt::NoFocus) << "no stop for Tab or F6";
    const int y = strip->height() / 2;
    const int at = strip->width() * 3 / 4;
    const double x = strip->XAt(at);
    ASSERT_GT(x, 200);
    ASSERT_LT(x, 400);
    QTest::mouseClick(strip, Qt::LeftButton, Qt::NoModifier, QPoint(at, y));
    EXPECT_NEAR((View().first + View().second) / 2, std::min(x, 300.0), 1e-9);
    EXPECT_DOUBLE_EQ(View().second - View().first, 200);
    // Dragged to the left end: the view stops at the file's start.
    QTest::mousePress(strip, Qt::LeftButton, Qt::NoModifier, QPoint(at, y));
    QMouseEvent move(QEvent::MouseMove, QPointF(2, y), strip->mapToGlobal(QPointF(2, y)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(strip, &move);
    QTest::mouseRelease(strip, Qt::LeftButton, Qt::NoModifier, QPoint(2, y));
    EXPECT_EQ(View(), std::make_pair(0.0, 200.0));
    Plot()->Back();
    EXPECT_NEAR((View().first + View().second) / 2, std::min(x, 300.0), 1e-9);
    // View > Overview Strip hides it.
    Action("overviewShown")->setChecked(false);
    EXPECT_FALSE(strip->isVisible());
}

// View > X Axis: by record the axis numbers records as the readout does, from 1; the same
// records stay in view.
TEST_F(Commands, TheXAxisIsChosenInTheWindow) {
    Action("xByRecord")->trigger();
    const render::PlotLayout& l = Plot()->Frame().layout;
    EXPECT_EQ(l.axis, plot::XAxis::Record);
    EXPECT_EQ(View(), std::make_pair(0.0, 20.0));
    EXPECT_EQ(l.xLabelOffset, 1.0);
    ASSERT_FALSE(l.xTicks.values.empty());
    // Record 10 (index 9) stands at the tick labelled 10.
    for (const double tick : l.xTicks.values) {
        EXPECT_GE(tick, 1);
        EXPECT_EQ(l.TickPixelX(tick), l.PixelX(tick - 1));
    }
    Action("xByRunTime")->trigger();
    EXPECT_EQ(Plot()->Frame().layout.axis, plot::XAxis::RunTime);
    EXPECT_EQ(View(), std::make_pair(0.0, 200.0));
}

// Scrolled to its last column, the table still names every row: the names are its row
// headers, which do not scroll.
TEST_F(Commands, TheChannelNamesStayWhileTheTableScrolls) {
    m_window->SetShown(render::ChannelSet().set());
    Plot()->SetCursorA(3);
    Plot()->SetCursorB(30);
    auto* table = m_window->findChild<QTableWidget*>(QStringLiteral("values"));
    auto* splitter = m_window->findChild<QSplitter*>(QStringLiteral("panels"));
    QList<int> sizes = splitter->sizes();
    sizes[1] += sizes[2] - 200;
    sizes[2] = 200;  // a narrow table
    splitter->setSizes(sizes);
    QApplication::processEvents();
    QScrollBar* scroll = table->horizontalScrollBar();
    ASSERT_GT(scroll->maximum(), 0) << "the table should scroll at this width";
    const QRect namesBefore = table->verticalHeader()->geometry();
    scroll->setValue(scroll->maximum());
    QApplication::processEvents();
    EXPECT_EQ(table->verticalHeader()->geometry(), namesBefore);
    EXPECT_TRUE(table->verticalHeader()->isVisible());
    EXPECT_EQ(table->verticalHeaderItem(0)->text().toStdString(), "ac1 volts");
    // The last column is in view, beside the names.
    const int last = table->columnCount() - 1;
    EXPECT_LE(table->columnViewportPosition(last) + table->columnWidth(last), table->viewport()->width());
    EXPECT_GE(table->columnViewportPosition(last), 0);
}

// What leaves the window says so in the status bar, with the file's name; the report from the
// window is that of its view: the statistics of A..B with cursor B, else of the view.
TEST_F(Commands, ExportsSayWhatTheyWroteAndTheReportIsOfWhatIsShown) {
    const auto name = [&](const char* file) { return m_dir.filePath(QString::fromLatin1(file)); };
    ASSERT_EQ(m_window->ExportPicture(name("view.png")), "");
    EXPECT_EQ(Status(), "Picture written to view.png");
    ASSERT_EQ(m_window->ExportRecords(name("some.csv")), "");
    EXPECT_EQ(Status(), "Records 1 to 20 written to some.csv");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(name("printed.pdf"));
    ASSERT_TRUE(m_window->PrintReport(printer));
    EXPECT_EQ(Status(), "Report of forty sent to printed.pdf");

    // dc1 volts is 12.00 + record / 100: the view holds records 1 to 20.
    ASSERT_EQ(m_window->ExportReport(name("view.pdf")), "");
    EXPECT_EQ(Status(), "Report written to view.pdf");
    auto rows = test::PdfTableRows(QFile::encodeName(name("view.pdf")).toStdString());
    EXPECT_EQ(rows["Channel"], (std::vector<std::string>{"Channel", "Min in view", "Max in view", "Mean in view"}));
    EXPECT_EQ(rows["dc1 volts"], (std::vector<std::string>{"dc1 volts", "12.00 V", "12.19 V", "12.095 V"}));
    Plot()->SetCursorA(12);
    Plot()->SetCursorB(4);
    ASSERT_EQ(m_window->ExportReport(name("ab.pdf")), "");
    rows = test::PdfTableRows(QFile::encodeName(name("ab.pdf")).toStdString());
    EXPECT_EQ(rows["Channel"],
              (std::vector<std::string>{"Channel", "At A", "At B", "B\u2212A", "Min A..B", "Max A..B", "Mean A..B"}));
    EXPECT_EQ(rows["dc1 volts"], (std::vector<std::string>{"dc1 volts", "12.12 V", "12.04 V", "-0.08 V", "12.04 V",
                                                           "12.12 V", "12.080 V"}));
}

// The plot keeps at least half of the width, the panels beside it get what they want where
// that leaves it, give way down to their least, then one shows at a time.
TEST(PanelSizes, ThePlotKeepsHalfTheWidth) {
    const PanelWant channels{150, 120};
    const PanelWant values{700, 200};
    const struct {
        int total;
        AlonePanel alone;
        PanelSizes sizes;
    } cases[] = {
        {1900, AlonePanel::Values, {150, 1050, 700}}, {1700, AlonePanel::Values, {150, 850, 700}},
        {1000, AlonePanel::Values, {150, 500, 350}},  {660, AlonePanel::Values, {130, 330, 200}},
        {500, AlonePanel::Values, {0, 250, 250}},     {500, AlonePanel::Channels, {250, 250, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.total);
        EXPECT_EQ(ArrangePanels(c.total, (c.total + 1) / 2, channels, values, c.alone), c.sizes);
    }
}

}  // namespace
}  // namespace kx470::viewer
