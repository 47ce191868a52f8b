// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer window with a profile's limits and the file's marks, offscreen: the Excursions
// panel on a typed-out file, the find bar's excursions, the time outside in the values table,
// marks added with M, kept beside the file and restored, and a damaged settings file kept aside.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "logfile/CsvWriter.h"
#include "sim/VirtualLogger.h"
#include "tests/app/ModalScript.h"
#include "viewer/Channels.h"
#include "viewer/ExcursionsPanel.h"
#include "viewer/MarksPanel.h"
#include "viewer/PlotWidget.h"
#include "viewer/ValueColumns.h"
#include "viewer/ValuesTable.h"
#include "viewer/ViewerWindow.h"

namespace kx470::measure {
void PrintTo(const Mark& m, std::ostream* out) {
    *out << "{" << m.first << ", " << m.last << ", \"" << m.note << "\"}";
}
}  // namespace kx470::measure

namespace kx470::viewer {
namespace {

constexpr std::size_t kDc1Volts = 8;
constexpr std::size_t kDc1Amps = 9;
constexpr std::size_t kDc2Volts = 10;

// Twenty-four records, run time 0, 10, ..., 230 (1 s a count); the profile's limits are dc1
// volts 11.00 to 14.40 and dc2 volts at least 1.00, for 15 s. Records numbered from 1:
//   dc1 volts: 10.50 (1: below), 11.00 (2: at the limit, inside), 12.00, 14.50 14.60 (4-5:
//   above), 14.40 (6: at the limit), 12.00, 10.90 10.80 10.70 10.60 (8-11: below), 12.00 ...,
//   10.00 (24, the last: below)
//   dc2 volts: 2.00, except 0.50 at record 3 (below for 10 s: shorter than its for_s)
LogColumns TypedOut() {
    const std::int16_t dc1[24] = {1050, 1100, 1200, 1450, 1460, 1440, 1200, 1090, 1080, 1070, 1060, 1200,
                                  1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1200, 1000};
    LogColumns c;
    for (int i = 0; i < 24; ++i) {
        c.runtime.push_back(10 * i);
        for (auto& channel : c.channels) channel.push_back(0);
        c.channels[kDc1Volts].back() = dc1[i];
        c.channels[kDc2Volts].back() = i == 2 ? 50 : 200;
    }
    return c;
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class LimitsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")).clear();
        NewWindow();
    }
    void TearDown() override {
        test::CloseLeftovers();
        m_window.reset();
    }
    void NewWindow() {
        m_window.reset();
        m_window = std::make_unique<ViewerWindow>();
        m_window->resize(1200, 800);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    std::string WriteProfile() const {
        const std::string path = m_dir.filePath(QStringLiteral("site.json")).toStdString();
        std::ofstream(path) << R"({"limits": {"dc1-volts": {"min": 11.0, "max": 14.4},)"
                               R"( "dc2-volts": {"min": 1.0, "for_s": 15}}})";
        return path;
    }
    void ShowTypedOut() {
        m_window->SetShown(render::ChannelSet().set(kDc1Volts).set(kDc2Volts));
        m_window->ShowColumns(TypedOut(), QStringLiteral("typed"));
    }
    // Shows the records whose run time is in [x0, x1).
    void ShowRunTimes(double x0, double x1) {
        render::PlotView v = Plot()->View();
        v.x0 = x0;
        v.x1 = x1;
        Plot()->SetView(v);
    }
    bool Load(const QString& path) {
        QSignalSpy loaded(m_window.get(), &ViewerWindow::fileLoaded);
        if (!m_window->OpenFile(path)) return false;
        if (loaded.isEmpty()) loaded.wait(60000);
        return !loaded.isEmpty() && loaded.back().front().toBool();
    }
    QString WriteLog(const QString& name) const {
        const QString path = m_dir.filePath(name);
        WriteCsvFile(QFile::encodeName(path).toStdString(), VirtualLogger::GenerateRecords(300));
        return path;
    }
    PlotWidget* Plot() const { return m_window->Plot(); }
    QTableView* ExcursionList() const { return m_window->Excursions()->List(); }
    QTableWidget* MarkList() const { return m_window->MarksList()->List(); }
    std::string Status() const { return m_window->statusBar()->currentMessage().toStdString(); }
    std::vector<std::string> ExcursionRow(int row) const {
        std::vector<std::string> cells;
        const QAbstractItemModel* model = ExcursionList()->model();
        for (int column = 0; column < model->columnCount(); ++column)
            cells.push_back(model->index(row, column).data().toString().toStdString());
        return cells;
    }
    // The Add Mark dialog answered with a note, after the key or call that opens it.
    static test::ModalScript::Step TypeNote(const QString& note) {
        return [note](QWidget* top) {
            auto* field = top->findChild<QLineEdit*>(QStringLiteral("markNote"));
            ASSERT_NE(field, nullptr) << "expected the Add Mark dialog";
            field->insert(note);  // QTest types ASCII only
            QTest::keyClick(field, Qt::Key_Return);
        };
    }
    void AddMarkWithM(const QString& note) {
        test::ModalScript script;
        script.Then(TypeNote(note));
        // Active again after an earlier dialog, as a window manager makes it.
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        Plot()->setFocus();
        QTest::keyClick(Plot(), Qt::Key_M);
        EXPECT_TRUE(script.AllStepsRan());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ViewerWindow> m_window;
};

// Each excursion a row, in record order, for the file and for the view; Enter puts A and B on one.
TEST_F(LimitsWindowTest, TheExcursionsPanelListsEachExcursionAndEnterSetsAAndB) {
    ShowTypedOut();
    m_window->findChild<QAction*>(QStringLiteral("excursionsShown"))->trigger();
    ExcursionsPanel* panel = m_window->Excursions();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->Summary().toStdString(), "No limits: choose a profile that sets some (View > Profile...).");
    EXPECT_FALSE(ExcursionList()->isVisible());

    ASSERT_TRUE(m_window->UseProfile(WriteProfile()).isEmpty());
    EXPECT_EQ(panel->Summary().toStdString(), "5 excursions in the file, 4 counting: limits FAIL.");
    const std::vector<std::vector<std::string>> file = {
        {"dc1 volts", "below 11.00 V", "1", "1", "0:00:10", "10.50 V", "yes"},
        {"dc2 volts", "below 1.00 V", "3", "3", "0:00:10", "0.50 V", "no, under its for_s"},
        {"dc1 volts", "above 14.40 V", "4", "5", "0:00:20", "14.60 V", "yes"},
        {"dc1 volts", "below 11.00 V", "8", "11", "0:00:40", "10.60 V", "yes"},
        {"dc1 volts", "below 11.00 V", "24", "24", "0:00:00", "10.00 V", "yes"},
    };
    ASSERT_EQ(ExcursionList()->model()->rowCount(), static_cast<int>(file.size()));
    for (std::size_t row = 0; row < file.size(); ++row) EXPECT_EQ(ExcursionRow(static_cast<int>(row)), file[row]);

    // Enter on the fourth: A on its first record, B on its last, both in view.
    ShowRunTimes(120, 230);
    ExcursionList()->setFocus();
    ExcursionList()->setCurrentIndex(ExcursionList()->model()->index(3, 0));
    QTest::keyClick(ExcursionList(), Qt::Key_Return);
    EXPECT_EQ(Plot()->CursorA(), 7u);
    EXPECT_EQ(Plot()->CursorB(), 10u);
    EXPECT_LE(Plot()->View().x0, 70);
    EXPECT_GT(Plot()->View().x1, 100);

    // The view's: the records with run time 0 to 90, where the fourth ends with the view.
    ShowRunTimes(0, 100);
    auto* scope = m_window->findChild<QComboBox*>(QStringLiteral("excursionsScope"));
    scope->setCurrentIndex(static_cast<int>(ExcursionsPanel::Scope::View));
    EXPECT_EQ(panel->Summary().toStdString(), "4 excursions in view, 3 counting: limits FAIL.");
    ASSERT_EQ(ExcursionList()->model()->rowCount(), 4);
    EXPECT_EQ(ExcursionRow(3),
              (std::vector<std::string>{"dc1 volts", "below 11.00 V", "8", "10", "0:00:20", "10.70 V", "yes"}));
    // A click on one, a record alone: A and B both on it.
    ExcursionList()->scrollTo(ExcursionList()->model()->index(0, 0));
    QTest::mouseClick(ExcursionList()->viewport(), Qt::LeftButton, {},
                      ExcursionList()->visualRect(ExcursionList()->model()->index(0, 2)).center());
    EXPECT_EQ(Plot()->CursorA(), 0u);
    EXPECT_EQ(Plot()->CursorB(), 0u);

    // The table: the time outside of the view and of A..B, for the channels with a limit.
    Plot()->SetCursorA(3);
    Plot()->SetCursorB(8);
    ValuesTable* table = m_window->findChild<ValuesTable*>(QStringLiteral("values"));
    const auto cell = [&](int row, ValueColumn column) {
        return table->item(row, ValuesTable::ColumnOf(column))->text().toStdString();
    };
    ASSERT_EQ(table->ChannelOfRow(0), kDc1Volts);
    EXPECT_FALSE(table->isColumnHidden(ValuesTable::ColumnOf(ValueColumn::OutsideInView)));
    EXPECT_EQ(cell(0, ValueColumn::OutsideInView), "0:00:50");  // 10 + 20 + 20, the last cut by the view
    EXPECT_EQ(cell(1, ValueColumn::OutsideInView), "0:00:10");
    EXPECT_EQ(cell(0, ValueColumn::OutsideAB), "0:00:30");  // records 4 to 9: 4-5 for 20 s, 8-9 for 10 s
    EXPECT_EQ(cell(1, ValueColumn::OutsideAB), "0:00:00");
    // Copy Values gives them in seconds.
    const std::string copied = table->CopyText(QLocale::c(), QStringLiteral("typed")).toStdString();
    EXPECT_NE(copied.find("\nOutside A..B (s)\t30\t0\n"), std::string::npos) << copied;
    EXPECT_NE(copied.find("\nOutside in view (s)\t50\t10\n"), std::string::npos) << copied;
    const int width = table->columnWidth(ValuesTable::ColumnOf(ValueColumn::OutsideInView));
    EXPECT_GE(width, table->fontMetrics().horizontalAdvance(QStringLiteral("0:03:50")));

    // Without limits: no column, and the panel says why.
    ASSERT_TRUE(m_window->UseProfile(std::string()).isEmpty());
    EXPECT_TRUE(table->isColumnHidden(ValuesTable::ColumnOf(ValueColumn::OutsideInView)));
    EXPECT_FALSE(ExcursionList()->isVisible());
    const std::string noLimits = m_dir.filePath(QStringLiteral("names.json")).toStdString();
    std::ofstream(noLimits) << R"({"names": {"dc1": "Feed"}})";
    ASSERT_TRUE(m_window->UseProfile(noLimits).isEmpty());
    EXPECT_EQ(panel->Summary().toStdString(), "The profile sets no limits.");
}

// In the find bar's mode "Outside its limits", F3 and Shift+F3 go to the selected channel's next
// and previous excursion from cursor A, as they go to drops, and say where there is none.
TEST_F(LimitsWindowTest, F3AndShiftF3GoToTheNextAndPreviousExcursion) {
    ShowTypedOut();
    auto* what = m_window->findChild<QComboBox*>(QStringLiteral("findWhat"));
    auto* value = m_window->findChild<QLineEdit*>(QStringLiteral("findValue"));
    QTest::keyClick(Plot(), Qt::Key_F, Qt::ControlModifier);
    what->setCurrentIndex(static_cast<int>(FindWhat::OutsideLimits));
    EXPECT_EQ(what->currentText().toStdString(), "Outside its limits");
    EXPECT_FALSE(value->isEnabled()) << "no value to type";
    m_window->findChild<QTableWidget*>(QStringLiteral("values"))->setCurrentCell(0, 0);  // dc1 volts
    QTest::keyClick(m_window.get(), Qt::Key_F3);
    EXPECT_EQ(Status(), "dc1 volts has no limits: choose a profile that sets some (View > Profile...).");
    EXPECT_FALSE(Plot()->CursorA().has_value());

    ASSERT_TRUE(m_window->UseProfile(WriteProfile()).isEmpty());
    struct Step {
        Qt::KeyboardModifiers modifiers;
        std::optional<std::size_t> to;  // A after the key
        const char* status;
    };
    const Step steps[] = {
        {Qt::NoModifier, 0, "dc1 volts below 11.00 V from record 1 to 1, 0:00:10."},
        {Qt::NoModifier, 3, "dc1 volts above 14.40 V from record 4 to 5, 0:00:20."},
        {Qt::NoModifier, 7, "dc1 volts below 11.00 V from record 8 to 11, 0:00:40."},
        {Qt::NoModifier, 23, "dc1 volts below 11.00 V from record 24 to 24, 0:00:00."},
        {Qt::NoModifier, 23, "dc1 volts does not leave its limits after record 24."},
        {Qt::ShiftModifier, 7, "dc1 volts below 11.00 V from record 8 to 11, 0:00:40."},
        {Qt::ShiftModifier, 3, "dc1 volts above 14.40 V from record 4 to 5, 0:00:20."},
        {Qt::ShiftModifier, 0, "dc1 volts below 11.00 V from record 1 to 1, 0:00:10."},
        {Qt::ShiftModifier, 0, "dc1 volts does not leave its limits before record 1."},
    };
    for (const Step& step : steps) {
        QTest::keyClick(m_window.get(), Qt::Key_F3, step.modifiers);
        EXPECT_EQ(Plot()->CursorA(), step.to) << step.status;
        EXPECT_EQ(Status(), step.status);
    }
    // A channel the profile sets no limit for.
    m_window->Find(kDc1Amps, FindWhat::OutsideLimits, 0, true);
    EXPECT_EQ(Status(), "The profile sets no limits for dc1 amps.");
    EXPECT_EQ(Plot()->CursorA(), 0u);
}

// M in the plot marks cursor A's record, or A to B; the marks are listed, drawn, kept beside
// the file (never in it) and there again when the file is opened again; Enter in the list goes
// to one, Delete removes one.
TEST_F(LimitsWindowTest, MarksAreAddedWithMKeptBesideTheFileAndRestored) {
    const QString path = WriteLog(QStringLiteral("marked.csv"));
    const std::string csv = QFile::encodeName(path).toStdString();
    const std::string beside = csv + ".kx470.json";
    const std::string csvBytes = Bytes(csv);
    ASSERT_TRUE(Load(path));
    m_window->findChild<QAction*>(QStringLiteral("marksShown"))->trigger();
    EXPECT_FALSE(m_window->MarksList()->EmptyText().isEmpty());

    Plot()->SetCursorA(10);
    AddMarkWithM(QStringLiteral("relay clicked"));
    EXPECT_EQ(Status(), "Marked record 11. Kept in marked.csv.kx470.json");
    Plot()->SetCursorA(40);
    Plot()->SetCursorB(20);
    AddMarkWithM(QStringLiteral("generator started \u2014 \u00e9t\u00e9"));
    const std::vector<measure::Mark> marks = {{10, 10, "relay clicked"},
                                              {20, 40, "generator started \u2014 \u00e9t\u00e9"}};
    EXPECT_EQ(m_window->KeptSettings().marks, marks);
    EXPECT_EQ(Plot()->Marks(), marks);
    EXPECT_EQ(m_window->ReportOfView().facts.marks, marks) << "the report lists the marks just added";
    ASSERT_EQ(MarkList()->rowCount(), 2);
    EXPECT_EQ(MarkList()->item(1, 0)->text().toStdString(), "21 to 41");
    EXPECT_EQ(Bytes(csv), csvBytes) << "the file itself is never written";
    EXPECT_NE(Bytes(beside).find("relay clicked"), std::string::npos);

    // Opened again in a new window.
    NewWindow();
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(m_window->KeptSettings().marks, marks);
    EXPECT_EQ(Plot()->Marks(), marks);
    m_window->findChild<QAction*>(QStringLiteral("marksShown"))->trigger();
    ASSERT_EQ(MarkList()->rowCount(), 2);
    EXPECT_EQ(MarkList()->item(1, 1)->text().toStdString(), marks[1].note);
    MarkList()->setFocus();
    MarkList()->setCurrentCell(1, 0);
    QTest::keyClick(MarkList(), Qt::Key_Return);
    EXPECT_EQ(Plot()->CursorA(), 20u);
    EXPECT_EQ(Plot()->CursorB(), 40u);
    MarkList()->setCurrentCell(0, 0);
    QTest::keyClick(MarkList(), Qt::Key_Return);
    EXPECT_EQ(Plot()->CursorA(), 10u);
    EXPECT_FALSE(Plot()->CursorB().has_value()) << "a mark on one record";
    QTest::keyClick(MarkList(), Qt::Key_Delete);
    EXPECT_EQ(m_window->KeptSettings().marks, std::vector<measure::Mark>{marks[1]});
    EXPECT_EQ(Status(), "The mark of record 11 is removed. Kept in marked.csv.kx470.json");

    NewWindow();
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(m_window->KeptSettings().marks, std::vector<measure::Mark>{marks[1]});

    // A note of two lines is refused and nothing is marked.
    Plot()->SetCursorA(0);
    EXPECT_EQ(m_window->AddMark(QStringLiteral("a\tb")).toStdString(),
              "The note must be one line of text, without control characters: nothing was marked.");
    EXPECT_EQ(m_window->KeptSettings().marks.size(), 1u);
}

// A settings file that cannot be read is not used, the status bar says so, and the window goes
// on; the first mark keeps it aside as NAME.csv.kx470.json.bad, byte for byte, before new
// settings are written.
TEST_F(LimitsWindowTest, ADamagedSettingsFileIsKeptAsideAndTheWindowGoesOn) {
    const QString path = WriteLog(QStringLiteral("damaged.csv"));
    const std::string beside = QFile::encodeName(path).toStdString() + ".kx470.json";
    const std::string damaged = "{\"marks\": [{\"first\": 1, \"la";
    std::ofstream(beside, std::ios::binary) << damaged;
    ASSERT_TRUE(Load(path));
    EXPECT_NE(Status().find(beside), std::string::npos) << Status();
    EXPECT_NE(Status().find("its settings are not used"), std::string::npos) << Status();
    EXPECT_TRUE(m_window->KeptSettings().marks.empty());
    EXPECT_EQ(Bytes(beside), damaged) << "not written over on opening";

    // The window goes on: the cursor, a mark.
    Plot()->setFocus();
    QTest::keyClick(Plot(), Qt::Key_Right);
    ASSERT_EQ(Plot()->CursorA(), 0u);
    AddMarkWithM(QStringLiteral("after the damage"));
    const std::string bad = beside + ".bad";
    EXPECT_NE(Status().find(beside + " could not be read: it is kept as " + bad), std::string::npos) << Status();
    EXPECT_EQ(Bytes(bad), damaged);
    EXPECT_NE(Bytes(beside).find("after the damage"), std::string::npos);

    NewWindow();
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(m_window->KeptSettings().marks, (std::vector<measure::Mark>{{0, 0, "after the damage"}}));
}

// The panels take part in F6's round where they are shown, and a screen reader names them and
// every control in them.
TEST_F(LimitsWindowTest, ThePanelsAreInTheF6RoundAndNamed) {
    ShowTypedOut();
    ASSERT_TRUE(m_window->UseProfile(WriteProfile()).isEmpty());
    m_window->findChild<QAction*>(QStringLiteral("excursionsShown"))->trigger();
    m_window->findChild<QAction*>(QStringLiteral("marksShown"))->trigger();
    m_window->activateWindow();
    QWidget* values = m_window->findChild<QWidget*>(QStringLiteral("values"));
    QWidget* channels = m_window->findChild<QWidget*>(QStringLiteral("channels"));
    Plot()->setFocus();
    for (QWidget* expected : std::vector<QWidget*>{values, ExcursionList(), m_window->MarksList(), channels, Plot()}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
        EXPECT_EQ(QApplication::focusWidget(), expected) << expected->objectName().toStdString();
    }
    for (QWidget* w : {static_cast<QWidget*>(m_window->Excursions()), static_cast<QWidget*>(m_window->MarksList())}) {
        EXPECT_FALSE(w->accessibleName().isEmpty());
        for (QWidget* child : w->findChildren<QWidget*>()) {
            if (child->focusPolicy() == Qt::NoFocus || !child->isVisibleTo(m_window.get())) continue;
            EXPECT_FALSE(child->accessibleName().isEmpty()) << child->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace kx470::viewer
