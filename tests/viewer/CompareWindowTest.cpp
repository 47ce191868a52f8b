// SPDX-License-Identifier: GPL-3.0-or-later
// Files laid over each other in the viewer window: what a cursor reads in each and each one's
// difference to the reference, typed out; the window's table of them, the alignment changed,
// another reference, and a single file shown as before.

#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTest>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "logfile/CsvReader.h"
#include "logfile/CsvWriter.h"
#include "tests/app/ModalScript.h"
#include "tests/support/ScratchDir.h"
#include "viewer/CompareValues.h"
#include "viewer/PlotWidget.h"
#include "viewer/ValuesTable.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {
namespace {

constexpr std::size_t kDc1Volts = 8;

// A log file whose dc1 volts take these values, a record every 10 counts from runtime0.
void WriteLog(const std::string& path, int runtime0, const std::vector<double>& dc1) {
    std::ofstream out(path, std::ios::binary);
    out << kCsvHeader;
    for (std::size_t i = 0; i < dc1.size(); ++i) {
        out << runtime0 + 10 * static_cast<int>(i);
        for (std::size_t c = 0; c < kChannelCount; ++c) {
            char value[32];
            std::snprintf(value, sizeof value, kChannels[c].hundredths ? "%.6f" : "%.0f",
                          c == kDc1Volts ? dc1[i] : 0.0);
            out << ',' << value;
        }
        out << "\r\n";
    }
}

LogColumns ColumnsOf(const std::vector<std::int16_t>& dc1) {
    LogColumns c;
    c.runtime.assign(dc1.size(), 0);
    for (auto& ch : c.channels) ch.assign(dc1.size(), 0);
    c.channels[kDc1Volts] = dc1;
    return c;
}

TEST(CompareValues, EachFilesValueAndItsDifferenceToTheReference) {
    const LogColumns ref = ColumnsOf({1200, 1210});
    const LogColumns up = ColumnsOf({1300, 1335});
    const LogColumns down = ColumnsOf({1100});
    const ComparedValues v = CompareAt(kDc1Volts, {&ref, &up, &down}, {1, 1, 0});
    EXPECT_EQ(v.values, (QStringList{"12.10 V", "13.35 V", "11.00 V"}));
    EXPECT_EQ(v.differences, (QStringList{"", "+1.25 V", "-1.10 V"}));
    // A file without a record there, and a reference without one.
    const ComparedValues beyond = CompareAt(kDc1Volts, {&ref, &up, &down}, {0, std::nullopt, 0});
    EXPECT_EQ(beyond.values, (QStringList{"12.00 V", "-", "11.00 V"}));
    EXPECT_EQ(beyond.differences, (QStringList{"", "-", "-1.00 V"}));
    EXPECT_EQ(CompareAt(kDc1Volts, {&ref, &up}, {std::nullopt, 0}).differences, (QStringList{"", "-"}));
}

// A column's header as read out: on one line.
QString HeaderOf(const QTableWidget& table, int column) {
    return table.horizontalHeaderItem(column)->data(Qt::AccessibleTextRole).toString();
}

// The table's cells of a row, by the columns' headers.
std::map<QString, QString> RowOf(const QTableWidget& table, int row) {
    std::map<QString, QString> cells;
    for (int c = 0; c < table.columnCount(); ++c)
        cells[HeaderOf(table, c)] = table.item(row, c) ? table.item(row, c)->text() : QString();
    return cells;
}

TEST(CompareWindow, CursorsReadEveryFileAtTheAlignedRecord) {
    const test::ScratchDir dir("kx470-compare-window");
    const QString ref = QString::fromStdString(dir.path().string() + "/ref.csv");
    const QString other = QString::fromStdString(dir.path().string() + "/other.csv");
    WriteLog(ref.toStdString(), 100, {12.00, 12.10, 12.20, 12.30});
    WriteLog(other.toStdString(), 500, {11.00, 11.50, 13.00, 13.25, 13.75, 14.00});
    ViewerWindow window;
    window.resize(1200, 700);
    window.show();
    window.SetShown(render::ChannelSet().set(kDc1Volts));
    auto* table = window.findChild<ValuesTable*>(QStringLiteral("values"));
    ASSERT_NE(table, nullptr);
    // A column's index by its header; -1 for none.
    const auto columnOf = [&](const QString& header) {
        for (int c = 0; c < table->columnCount(); ++c)
            if (HeaderOf(*table, c) == header) return c;
        return -1;
    };

    // One file: as ever, nothing laid over it.
    QSignalSpy loaded(&window, &ViewerWindow::fileLoaded);
    window.OpenFile(ref);
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_TRUE(window.Plot()->Overlays().empty());
    EXPECT_EQ(table->columnCount(), kValueColumnCount);

    QSignalSpy added(&window, &ViewerWindow::filesAdded);
    window.OpenFiles({ref, other});
    ASSERT_TRUE(added.wait(30000));
    ASSERT_EQ(window.OverlaidCount(), 1u);
    EXPECT_EQ(window.Plot()->Overlays().size(), 1u);
    EXPECT_EQ(window.Plot()->Overlays().front().label, "other");
    // The values table gains the other file's group, shown after its own B - A.
    EXPECT_EQ(table->columnCount(), kValueColumnCount + 4);
    EXPECT_EQ(columnOf(QStringLiteral("At A: other")), kValueColumnCount);
    EXPECT_EQ(table->horizontalHeaderItem(kValueColumnCount)->text(), "At A:\nother");  // as narrow as its values
    EXPECT_EQ(table->horizontalHeaderItem(kValueColumnCount + 1)->text(), QString::fromUtf8("A: other\n\u2212 ref"));
    QHeaderView* header = table->horizontalHeader();
    const int difference = header->visualIndex(ValuesTable::ColumnOf(ValueColumn::Difference));
    EXPECT_EQ(header->visualIndex(columnOf(QStringLiteral("At A: other"))), difference + 1);
    EXPECT_EQ(header->visualIndex(columnOf(QString::fromUtf8("B: other \u2212 ref"))), difference + 4);

    // By first records (the default): the reference's record 2 meets the other's 2.
    window.Plot()->SetCursorA(1);
    std::map<QString, QString> row = RowOf(*table, 0);
    EXPECT_EQ(row[QStringLiteral("At A")], "12.10 V");
    EXPECT_EQ(row[QStringLiteral("At A: other")], "11.50 V");
    EXPECT_EQ(row[QString::fromUtf8("A: other \u2212 ref")], "-0.60 V");
    EXPECT_TRUE(table->isColumnHidden(columnOf(QStringLiteral("At B: other"))));  // no B yet
    EXPECT_FALSE(table->isColumnHidden(columnOf(QStringLiteral("At A: other"))));

    // By last records: the reference's record 2 meets the other's 4; B reads beside A.
    // From File > Align Files, as a user aligns them.
    auto* align = window.findChild<QMenu*>(QStringLiteral("alignFiles"));
    ASSERT_NE(align, nullptr);
    ASSERT_TRUE(align->isEnabled());
    for (QAction* action : align->actions()) {
        if (action->data().toInt() == static_cast<int>(plot::AlignBy::LastRecord)) action->trigger();
    }
    EXPECT_EQ(window.Alignment().by, plot::AlignBy::LastRecord);
    window.Plot()->SetCursorB(3);
    row = RowOf(*table, 0);
    EXPECT_FALSE(table->isColumnHidden(columnOf(QStringLiteral("At B: other"))));
    EXPECT_EQ(row[QStringLiteral("At A: other")], "13.25 V");
    EXPECT_EQ(row[QString::fromUtf8("A: other \u2212 ref")], "+1.15 V");
    EXPECT_EQ(row[QStringLiteral("At B: other")], "14.00 V");
    // Copy Values: the groups' rows after the table's own, the numbers bare.
    const QString copied = table->CopyText(QLocale::c(), QStringLiteral("ref.csv"));
    EXPECT_TRUE(
        copied.endsWith(QString::fromUtf8("At A: other\t13.25\nA: other \u2212 ref\t1.15\n"
                                          "At B: other\t14.00\nB: other \u2212 ref\t1.70\n")))
        << copied.toStdString();
    EXPECT_EQ(row[QString::fromUtf8("B: other \u2212 ref")], "+1.70 V");

    // Run times that never meet cannot align them: the alignment in force stays.
    EXPECT_FALSE(window.SetAlignment({plot::AlignBy::RunTime, {}}));
    EXPECT_EQ(window.Alignment().by, plot::AlignBy::LastRecord);

    // The other file as the reference: opened again with it first.
    added.clear();
    window.OpenFiles({other, ref});
    ASSERT_TRUE(added.wait(30000));
    EXPECT_EQ(window.FilePath(), other);
    ASSERT_EQ(window.OverlaidCount(), 1u);
    EXPECT_EQ(window.Overlaid(0).path, ref);

    // Opening one file drops the others.
    loaded.clear();
    window.OpenFile(ref);
    ASSERT_TRUE(loaded.wait(30000));
    EXPECT_EQ(window.OverlaidCount(), 0u);
    EXPECT_TRUE(window.Plot()->Overlays().empty());
    // The table of one file as it was, its columns in their places.
    EXPECT_EQ(table->columnCount(), kValueColumnCount);
    for (int c = 0; c < kValueColumnCount; ++c) EXPECT_EQ(table->horizontalHeader()->visualIndex(c), c);
}

// Two files laid over each other in a shown window, dc1 volts shown.
class CompareFixture : public ::testing::Test {
protected:
    CompareFixture() : m_dir("kx470-compare-window") {
        m_ref = Name("ref.csv");
        m_other = Name("other.csv");
        WriteLog(m_ref, 100, {12.00, 12.10, 12.20, 12.30});
        WriteLog(m_other, 500, {11.00, 11.50, 13.00, 13.25, 13.75, 14.00});
        m_window.resize(1200, 700);
        m_window.show();
        m_window.SetShown(render::ChannelSet().set(kDc1Volts));
    }
    std::string Name(const std::string& leaf) const { return m_dir.path().string() + "/" + leaf; }
    void Open(const std::vector<std::string>& names) {
        QSignalSpy added(&m_window, &ViewerWindow::filesAdded);
        m_window.OpenFiles(names);
        ASSERT_TRUE(added.wait(30000));
    }
    // What the values table's first row reads at cursor A in a file laid over.
    QString AtA(const QString& file) const {
        return RowOf(*m_window.findChild<ValuesTable*>(QStringLiteral("values")), 0)[QStringLiteral("At A: ") + file];
    }
    QAction* AlignAction(plot::AlignBy by) const {
        for (QAction* action : m_window.findChild<QMenu*>(QStringLiteral("alignFiles"))->actions())
            if (action->data().toInt() == static_cast<int>(by)) return action;
        return nullptr;
    }

    // With m_holdOther, the other file's read holds still until cancelled: a reload's read
    // known to be under way.
    CsvReadResult Read(const std::string& path, const CsvReadOptions& options) {
        if (m_holdOther && path == m_other) {
            m_otherHeld = true;
            // Bounded, so that a window that never cancels fails the test instead of hanging it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!options.cancel->load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return ReadCsvFile(path, options);
    }

    test::ScratchDir m_dir;
    std::string m_ref;
    std::string m_other;
    std::atomic<bool> m_holdOther{false};
    std::atomic<bool> m_otherHeld{false};
    ViewerWindow m_window{
        nullptr, [this](const std::string& path, const CsvReadOptions& options) { return Read(path, options); }};
};

// File > Align Files > By Chosen Records...: the records at cursor A offered, a record beyond
// its file refused in the dialog with the reason, the records typed in aligning the files.
TEST_F(CompareFixture, ChosenRecordsAreTypedInADialogAndOneBeyondItsFileIsRefused) {
    Open({m_ref, m_other});
    m_window.Plot()->SetCursorA(1);  // by first records: record 2 of each
    QAction* chosen = AlignAction(plot::AlignBy::Record);
    ASSERT_NE(chosen, nullptr);
    EXPECT_EQ(chosen->text(), "By C&hosen Records...");

    std::vector<int> offered;
    QStringList names;
    QString refusal;
    bool stayedOpen = false;
    {
        test::ModalScript script;
        script.Then([&](QWidget* top) {
            auto* first = top->findChild<QSpinBox*>(QStringLiteral("chosenRecord1"));
            auto* second = top->findChild<QSpinBox*>(QStringLiteral("chosenRecord2"));
            ASSERT_NE(first, nullptr) << "expected the chosen records' dialog";
            ASSERT_NE(second, nullptr);
            offered = {first->value(), second->value()};
            names = {first->accessibleName(), second->accessibleName()};
            QPushButton* ok = top->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
            first->selectAll();
            QTest::keyClicks(first, QStringLiteral("9"));
            ok->click();
            refusal = top->findChild<QLabel*>(QStringLiteral("chosenRecordsRefusal"))->text();
            stayedOpen = top->isVisible() && first->hasFocus();
            first->selectAll();
            QTest::keyClicks(first, QStringLiteral("3"));
            second->selectAll();
            QTest::keyClicks(second, QStringLiteral("5"));
            ok->click();
        });
        chosen->trigger();
        EXPECT_TRUE(script.AllStepsRan());
    }
    EXPECT_EQ(offered, (std::vector<int>{2, 2}));
    EXPECT_EQ(names, (QStringList{"Record of ref.csv", "Record of other.csv"}));
    EXPECT_EQ(refusal, "ref.csv has 4 records, not record 9.");
    EXPECT_TRUE(stayedOpen);

    EXPECT_EQ(m_window.Alignment(), (plot::AlignOption{plot::AlignBy::Record, {3, 5}}));
    EXPECT_TRUE(chosen->isChecked());
    // The reference's record 3 meets the other's 5, its record 4 the other's 6.
    m_window.Plot()->SetCursorA(2);
    EXPECT_EQ(AtA("other"), "13.75 V");
    m_window.Plot()->SetCursorA(3);
    EXPECT_EQ(AtA("other"), "14.00 V");

    // Cancelled, the alignment stays and its entry stays checked.
    test::ModalScript cancel;
    cancel.Then([](QWidget* top) { qobject_cast<QDialog*>(top)->reject(); });
    chosen->trigger();
    EXPECT_TRUE(cancel.AllStepsRan());
    EXPECT_EQ(m_window.Alignment(), (plot::AlignOption{plot::AlignBy::Record, {3, 5}}));
    EXPECT_TRUE(chosen->isChecked());
}

// Reload (F5) reads every file again: the one laid over is still drawn, aligned as before, with
// what it has now; so does another reference, its chosen record going with it.
TEST_F(CompareFixture, ReloadKeepsTheFilesLaidOverAndTheirAlignment) {
    Open({m_ref, m_other});
    ASSERT_TRUE(m_window.SetAlignment({plot::AlignBy::Record, {3, 5}}));
    m_window.Plot()->SetCursorA(2);
    ASSERT_EQ(AtA("other"), "13.75 V");
    ASSERT_EQ(m_window.Plot()->Overlays().size(), 1u);
    const plot::FileOffset before = m_window.Plot()->Overlays().front().offset;
    // The other grew, and its records changed, since it was read.
    WriteLog(m_other, 500, {11.00, 11.50, 13.00, 13.25, 13.80, 14.00, 14.10});

    QSignalSpy added(&m_window, &ViewerWindow::filesAdded);
    QAction* reload = m_window.findChild<QAction*>(QStringLiteral("reload"));
    ASSERT_NE(reload, nullptr);
    EXPECT_TRUE(reload->shortcuts().contains(QKeySequence(Qt::Key_F5)));
    reload->trigger();
    ASSERT_TRUE(added.wait(30000));
    EXPECT_EQ(m_window.FileName(), m_ref);
    ASSERT_EQ(m_window.OverlaidCount(), 1u);
    EXPECT_EQ(m_window.Overlaid(0).file, m_other);
    EXPECT_EQ(m_window.Overlaid(0).columns->size(), 7u);
    ASSERT_EQ(m_window.Plot()->Overlays().size(), 1u);
    EXPECT_EQ(m_window.Plot()->Overlays().front().label, "other");
    EXPECT_EQ(m_window.Plot()->Overlays().front().offset, before);
    EXPECT_EQ(m_window.Alignment(), (plot::AlignOption{plot::AlignBy::Record, {3, 5}}));
    EXPECT_EQ(m_window.Plot()->CursorA(), 2u);
    EXPECT_EQ(AtA("other"), "13.80 V");

    // The other as the reference: its record 5 meets the reference's 3 still.
    QMenu* reference = m_window.findChild<QMenu*>(QStringLiteral("referenceFile"));
    ASSERT_EQ(reference->actions().size(), 2);
    added.clear();
    reference->actions()[1]->trigger();
    ASSERT_TRUE(added.wait(30000));
    EXPECT_EQ(m_window.FileName(), m_other);
    EXPECT_EQ(m_window.Alignment(), (plot::AlignOption{plot::AlignBy::Record, {5, 3}}));
    m_window.Plot()->SetCursorA(4);
    EXPECT_EQ(AtA("ref"), "12.20 V");
}

// Reload Automatically after the reference was replaced (by a rename): the file laid over is
// read again too; one that can no longer be read stays as it was read before, said in the
// status bar, not in a box.
TEST_F(CompareFixture, ReloadAutomaticallyKeepsAFileLaidOverThatCannotBeReadAgain) {
    Open({m_ref, m_other});
    m_window.SetReloadAutomatically(true);
    m_window.Plot()->SetCursorA(1);
    std::ofstream(m_other, std::ios::binary | std::ios::trunc) << kCsvHeader << "1,2,3\r\n";
    test::ModalScript noBox;
    QSignalSpy added(&m_window, &ViewerWindow::filesAdded);
    const std::string replacement = Name("replacement.csv.txt");
    WriteLog(replacement, 100, {12.00, 12.10, 12.20, 12.30, 12.40});
    std::filesystem::rename(replacement, m_ref);
    const bool read = added.wait(30000);
    m_window.SetReloadAutomatically(false);
    ASSERT_TRUE(read);
    EXPECT_TRUE(noBox.Unexpected().isEmpty()) << noBox.Unexpected().join(", ").toStdString();
    EXPECT_EQ(m_window.Columns()->size(), 5u);
    ASSERT_EQ(m_window.OverlaidCount(), 1u);
    EXPECT_EQ(m_window.Overlaid(0).columns->size(), 6u);
    EXPECT_EQ(m_window.Plot()->Overlays().size(), 1u);
    EXPECT_EQ(m_window.statusBar()->currentMessage().left(60),
              "other.csv was not read again, the records read before stay: ")
        << m_window.statusBar()->currentMessage().toStdString();
    EXPECT_EQ(AtA("other"), "11.50 V");
}

// A reload cancelled while it reads a file laid over: that file stays as it was read before.
TEST_F(CompareFixture, ACancelledReloadKeepsTheFilesItDidNotReach) {
    Open({m_ref, m_other});
    m_window.Plot()->SetCursorA(1);
    m_holdOther = true;
    QSignalSpy added(&m_window, &ViewerWindow::filesAdded);
    ASSERT_TRUE(m_window.Reload());
    for (int waited = 0; !m_otherHeld && waited < 30000; waited += 10) QTest::qWait(10);
    ASSERT_TRUE(m_otherHeld) << "the other file's read never started";
    ASSERT_TRUE(m_window.CancelReading());
    ASSERT_TRUE(!added.isEmpty() || added.wait(30000));
    ASSERT_EQ(m_window.OverlaidCount(), 1u);
    EXPECT_EQ(m_window.Overlaid(0).columns->size(), 6u);
    EXPECT_EQ(m_window.Plot()->Overlays().size(), 1u);
    EXPECT_EQ(AtA("other"), "11.50 V");
}

// Several names given as bytes (the command line) are used as they are, as one name is: a
// Latin-1 name, not valid UTF-8, is read, laid over, and can become the reference.
TEST_F(CompareFixture, SeveralNamesAreBytes) {
    const std::string latin1 = Name("lat\xe9.csv");
    WriteLog(latin1, 500, {11.00, 11.50});
    Open({m_ref, latin1});
    ASSERT_EQ(m_window.OverlaidCount(), 1u);
    EXPECT_EQ(m_window.Overlaid(0).file, latin1);
    EXPECT_EQ(m_window.Overlaid(0).columns->size(), 2u);

    QSignalSpy added(&m_window, &ViewerWindow::filesAdded);
    m_window.findChild<QMenu*>(QStringLiteral("referenceFile"))->actions()[1]->trigger();
    ASSERT_TRUE(added.wait(30000));
    EXPECT_EQ(m_window.FileName(), latin1);
    ASSERT_EQ(m_window.OverlaidCount(), 1u);
    EXPECT_EQ(m_window.Overlaid(0).file, m_ref);
}

}  // namespace
}  // namespace kx470::viewer
