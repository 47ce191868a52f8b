// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's folder and file commands offscreen: Open Folder's table against the summary's
// own rows (a repeat, a broken file, a file without watch's name, files that are no log files),
// its Enter, Compare and Follow Folder; Open Recent's order, its cap and the view and cursors
// it restores; Reload, by hand and automatic, after the file grew and after it was replaced by
// a rename.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "logfile/ColumnRecords.h"
#include "logfile/CsvWriter.h"
#include "summary/SummarizeSet.h"
#include "tests/app/ModalScript.h"
#include "tests/support/ScratchDir.h"
#include "tests/viewer/FortyRecords.h"
#include "viewer/FolderSummaryDialog.h"
#include "viewer/FolderSummaryModel.h"
#include "viewer/FolderWatch.h"
#include "viewer/PlotWidget.h"
#include "viewer/RecentFiles.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {
namespace {

namespace fs = std::filesystem;
using test::FortyRecords;
using test::kDc1Volts;

constexpr int kWaitMs = 10000;  // only there to end a wait for what never comes

void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string TextOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Forty records with dc1 shifted, so that a file's records are its own.
LogColumns OtherRecords(int by) {
    LogColumns c = FortyRecords();
    for (auto& v : c.channels[kDc1Volts]) v = static_cast<std::int16_t>(v + by);
    return c;
}

class Folder : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")).clear();
        m_window = std::make_unique<ViewerWindow>();
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override {
        test::CloseLeftovers();
        m_window.reset();
    }
    std::string Path(const std::string& name) const { return (m_dir.path() / name).string(); }
    // Opens a file and waits until it is read: whether it is shown.
    bool Load(const std::string& path) {
        QSignalSpy loaded(m_window.get(), &ViewerWindow::fileLoaded);
        return m_window->OpenFile(path) && Wait(loaded);
    }
    // Waits for the read something started, once armed: whether its file is shown.
    static bool Wait(QSignalSpy& loaded) {
        if (loaded.isEmpty()) loaded.wait(kWaitMs);
        return !loaded.isEmpty() && loaded.back().front().toBool();
    }
    // Zooms to records [first, last) on the record axis and puts the cursors there.
    void ZoomWithCursors(double x0, double x1, std::size_t a, std::size_t b) {
        render::PlotView v = m_window->Plot()->View();
        v.x0 = x0;
        v.x1 = x1;
        m_window->Plot()->SetView(v);
        m_window->Plot()->SetCursorA(a);
        m_window->Plot()->SetCursorB(b);
    }
    std::pair<double, double> View() const { return {m_window->Plot()->View().x0, m_window->Plot()->View().x1}; }
    std::string Status() const { return m_window->statusBar()->currentMessage().toStdString(); }

    test::ScratchDir m_dir{"kx470-folder"};
    std::unique_ptr<ViewerWindow> m_window;
};

// A depot's folder: a watch download, the same logger again without a reset (it repeats the
// first), a file without watch's name, a broken file; a file's settings and a temporary file.
class FolderTable : public Folder {
protected:
    void SetUp() override {
        Folder::SetUp();
        WriteCsvRange(Path("1-4.2_2026-12-15T14-03-27.csv"), FortyRecords(), 0, 20);
        WriteCsvRange(Path("1-4.2_2026-12-15T14-03-27-2.csv"), FortyRecords(), 0, 40);
        WriteCsvRange(Path("bench-run.csv"), OtherRecords(100), 0, 30);
        WriteText(Path("broken.csv"), std::string(kCsvHeader) + "1,2,3\r\n");
        WriteText(Path("bench-run.csv.kx470.json"), "{}");
        WriteText(Path(".bench-run.csv.a1b2c3d4.part"), "partial");
    }
    FolderSummaryDialog* OpenFolder() {
        m_window->OpenFolder(m_dir.path().string());
        FolderSummaryDialog* dialog = m_window->FolderDialog();
        // Its rows come through the event loop, from the summary's own thread.
        EXPECT_TRUE(dialog->Summarising());
        QSignalSpy done(dialog, &FolderSummaryDialog::summarised);
        EXPECT_TRUE(done.wait(kWaitMs));
        return dialog;
    }
    static QString Cell(FolderSummaryDialog* dialog, int row, const QString& heading) {
        QAbstractItemModel* shown = dialog->Table()->model();
        return shown->index(row, dialog->Model()->ColumnOf(heading)).data().toString();
    }
    // The table's row of a file, as the table is sorted now; -1 where it has none.
    static int RowOf(FolderSummaryDialog* dialog, const QString& name) {
        for (int row = 0; row < dialog->Table()->model()->rowCount(); ++row) {
            if (Cell(dialog, row, QStringLiteral("File")) == name) return row;
        }
        return -1;
    }
};

TEST_F(FolderTable, HasTheSummarysRowOfEachLogFile) {
    FolderSummaryDialog* dialog = OpenFolder();
    const summary::SetSummary set =
        summary::SummarizeSet(summary::MembersOf({m_dir.path().string()}), summary::SummaryProfile{});
    ASSERT_EQ(set.rows.size(), 4u);
    ASSERT_EQ(dialog->Table()->model()->rowCount(), 4);
    for (const summary::FileSummary& expected : set.rows) {
        const QString name = QString::fromStdString(fs::path(expected.file).filename().string());
        SCOPED_TRACE(name.toStdString());
        const int row = RowOf(dialog, name);
        ASSERT_GE(row, 0);
        EXPECT_EQ(Cell(dialog, row, QStringLiteral("Port")).toStdString(),
                  expected.origin.port.empty() ? "-" : expected.origin.port);
        EXPECT_EQ(Cell(dialog, row, QStringLiteral("Plugged in")).toStdString(),
                  expected.origin.pluggedInLocal.empty() ? "-" : expected.origin.pluggedInLocal);
        EXPECT_EQ(Cell(dialog, row, QStringLiteral("Records")).toStdString(),
                  expected.Read() ? std::to_string(expected.records) : "-");
        const std::string note = !expected.Read() ? expected.error
                                 : expected.repeats
                                     ? "repeats " + fs::path(set.rows[*expected.repeats].file).filename().string()
                                     : "";
        EXPECT_EQ(Cell(dialog, row, QStringLiteral("Note")).toStdString(), note);
    }
    // What the summary says of these files, so that the rows above are of each kind.
    EXPECT_EQ(Cell(dialog, RowOf(dialog, QStringLiteral("1-4.2_2026-12-15T14-03-27-2.csv")), QStringLiteral("Note")),
              QStringLiteral("repeats 1-4.2_2026-12-15T14-03-27.csv"));
    EXPECT_EQ(Cell(dialog, RowOf(dialog, QStringLiteral("bench-run.csv")), QStringLiteral("Port")),
              QStringLiteral("-"));
    EXPECT_TRUE(Cell(dialog, RowOf(dialog, QStringLiteral("broken.csv")), QStringLiteral("Note"))
                    .contains(QStringLiteral("line 2")));
    EXPECT_EQ(dialog->Table()->accessibleName(), QStringLiteral("Files of the folder"));

    // Sorted by records as numbers, the file that could not be read after every file that was.
    dialog->Table()->sortByColumn(dialog->Model()->ColumnOf(QStringLiteral("Records")), Qt::AscendingOrder);
    QStringList byRecords;
    for (int row = 0; row < 4; ++row) byRecords << Cell(dialog, row, QStringLiteral("File"));
    EXPECT_EQ(byRecords,
              (QStringList{QStringLiteral("1-4.2_2026-12-15T14-03-27.csv"), QStringLiteral("bench-run.csv"),
                           QStringLiteral("1-4.2_2026-12-15T14-03-27-2.csv"), QStringLiteral("broken.csv")}));
}

TEST_F(FolderTable, EnterOpensAFileAndCompareTheSelectedOnesTheCurrentFirst) {
    FolderSummaryDialog* dialog = OpenFolder();
    QTableView* table = dialog->Table();
    auto* compare = dialog->findChild<QPushButton*>(QStringLiteral("compareSelected"));
    ASSERT_NE(compare, nullptr);
    table->setFocus();
    {
        QSignalSpy loaded(m_window.get(), &ViewerWindow::fileLoaded);
        table->setCurrentIndex(table->model()->index(RowOf(dialog, QStringLiteral("bench-run.csv")), 0));
        QTest::keyClick(table, Qt::Key_Return);
        ASSERT_TRUE(Wait(loaded));
        EXPECT_EQ(m_window->FileName(), Path("bench-run.csv"));
    }
    EXPECT_FALSE(compare->isEnabled()) << "one file selected";
    // The broken file among the selected is left out of a comparison.
    QList<QByteArray> compared;
    QObject::connect(dialog, &FolderSummaryDialog::compareFiles,
                     [&](const QList<QByteArray>& paths) { compared = paths; });
    for (const char* name : {"broken.csv", "1-4.2_2026-12-15T14-03-27.csv"}) {
        table->selectionModel()->select(table->model()->index(RowOf(dialog, QString::fromLatin1(name)), 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    ASSERT_TRUE(compare->isEnabled());
    QSignalSpy loaded(m_window.get(), &ViewerWindow::fileLoaded);
    compare->click();
    EXPECT_EQ(compared, (QList<QByteArray>{QByteArray::fromStdString(Path("bench-run.csv")),
                                           QByteArray::fromStdString(Path("1-4.2_2026-12-15T14-03-27.csv"))}));
    ASSERT_TRUE(Wait(loaded));
    EXPECT_EQ(m_window->FileName(), Path("bench-run.csv")) << "the reference";
}

// A folder that is not there: the dialog says why, with the summary's own message.
TEST_F(Folder, AFolderThatCannotBeReadIsSaid) {
    const std::string gone = Path("gone");
    m_window->OpenFolder(gone);
    FolderSummaryDialog* dialog = m_window->FolderDialog();
    QSignalSpy done(dialog, &FolderSummaryDialog::summarised);
    ASSERT_TRUE(done.wait(kWaitMs));
    const summary::SetSummary set = summary::SummarizeSet(summary::MembersOf({gone}), summary::SummaryProfile{});
    ASSERT_EQ(set.rows.size(), 1u);
    ASSERT_FALSE(set.rows.front().Read());
    auto* status = dialog->findChild<QLabel*>(QStringLiteral("folderStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text().toStdString(), set.rows.front().error);
}

// Follow Folder: a file that lands by rename (as watch and the file writer write) is opened;
// a file's settings and a temporary file landing are not.
TEST_F(FolderTable, FollowFolderOpensAFileLandingByRename) {
    FolderSummaryDialog* dialog = OpenFolder();
    ASSERT_TRUE(dialog->SetFollowing(true));
    FolderFollower follower;
    ASSERT_EQ(follower.Follow(m_dir.path().string()), "");
    QSignalSpy landed(&follower, &FolderFollower::landed);
    WriteText(Path("1-4.2_2026-12-15T14-03-27.csv.kx470.json"), "{}");
    WriteText(Path(".1-4.3_2026-12-16T08-00-00.csv.0badf00d.part"), "partial");
    EXPECT_FALSE(landed.wait(3 * SettledWatch::kSettleMs));

    QSignalSpy loaded(m_window.get(), &ViewerWindow::fileLoaded);
    QSignalSpy summarisedAgain(dialog, &FolderSummaryDialog::summarised);
    const std::string arrived = Path("1-4.3_2026-12-16T08-00-00.csv");
    // As watch writes: a temporary file, renamed to its name once whole.
    const std::string partial = Path(".1-4.3_2026-12-16T08-00-00.csv.12345678.part");
    WriteCsvRange(partial, OtherRecords(7), 0, 40);
    fs::rename(partial, arrived);
    ASSERT_TRUE(Wait(loaded));
    EXPECT_EQ(m_window->FileName(), arrived);
    if (landed.isEmpty()) landed.wait(kWaitMs);
    ASSERT_EQ(landed.size(), 1);
    EXPECT_EQ(landed.front().front().toByteArray().toStdString(), arrived);
    if (summarisedAgain.isEmpty()) summarisedAgain.wait(kWaitMs);
    ASSERT_FALSE(summarisedAgain.isEmpty());
    EXPECT_EQ(dialog->Table()->model()->rowCount(), 5) << "the table has the new file too";

    dialog->close();
    EXPECT_FALSE(dialog->Following()) << "closing the dialog stops following";
}

TEST_F(Folder, OpenRecentHasTheLastTenMostRecentFirst) {
    std::vector<std::string> files;
    for (int i = 0; i < 12; ++i) {
        files.push_back(Path("file" + std::to_string(i) + ".csv"));
        WriteCsvRange(files.back(), OtherRecords(i), 0, 40);
    }
    for (const std::string& file : files) ASSERT_TRUE(Load(file));
    ASSERT_TRUE(Load(files[3]));  // again: first once more
    std::vector<std::string> names;
    for (const RecentFile& f : RecentFiles().List()) names.push_back(f.name);
    EXPECT_EQ(names, (std::vector<std::string>{files[3], files[11], files[10], files[9], files[8], files[7], files[6],
                                               files[5], files[4], files[2]}));
    m_window->RecentMenu()->popup({0, 0});  // the menu is filled as it shows
    const QList<QAction*> entries = m_window->RecentMenu()->actions();
    ASSERT_EQ(entries.size(), 10);
    EXPECT_EQ(entries.front()->text(), QStringLiteral("&1 file3.csv"));
    EXPECT_EQ(entries.back()->text(), QStringLiteral("1&0 file2.csv"));
    m_window->RecentMenu()->close();
}

TEST_F(Folder, OpenRecentRestoresTheViewChannelsAndCursors) {
    const std::string first = Path("first.csv");
    const std::string second = Path("second.csv");
    WriteCsvRange(first, FortyRecords(), 0, 40);
    WriteCsvRange(second, OtherRecords(3), 0, 40);
    m_window->SetXAxis(plot::XAxis::Record);
    ASSERT_TRUE(Load(first));
    m_window->SetShown(render::ChannelSet().set(kDc1Volts).set(kBatteryChannel));
    ZoomWithCursors(5, 25, 10, 20);
    ASSERT_TRUE(Load(second));
    m_window->SetShown(render::ChannelSet().set(kDc1Volts));
    ZoomWithCursors(0, 12, 3, 7);

    const std::optional<RecentFile> kept = RecentFiles().Find(first);
    ASSERT_TRUE(kept);
    QSignalSpy loaded(m_window.get(), &ViewerWindow::fileLoaded);
    ASSERT_TRUE(m_window->OpenRecent(*kept));
    ASSERT_TRUE(Wait(loaded));
    EXPECT_EQ(m_window->FileName(), first);
    EXPECT_EQ(View(), (std::pair<double, double>{5, 25}));
    EXPECT_EQ(m_window->Plot()->CursorA(), 10u);
    EXPECT_EQ(m_window->Plot()->CursorB(), 20u);
    EXPECT_EQ(m_window->Shown(), render::ChannelSet().set(kDc1Volts).set(kBatteryChannel));

    // On the run-time axis the same records are shown (run time 10 a record).
    const std::optional<RecentFile> other = RecentFiles().Find(second);
    ASSERT_TRUE(other);
    m_window->SetXAxis(plot::XAxis::RunTime);
    QSignalSpy loadedAgain(m_window.get(), &ViewerWindow::fileLoaded);
    ASSERT_TRUE(m_window->OpenRecent(*other));
    ASSERT_TRUE(Wait(loadedAgain));
    EXPECT_EQ(View(), (std::pair<double, double>{0, 120}));
    EXPECT_EQ(m_window->Plot()->CursorA(), 3u);
}

TEST_F(Folder, ARecentFileThatIsGoneIsSaidAndTakenOffTheList) {
    const std::string file = Path("gone.csv");
    WriteCsvRange(file, FortyRecords(), 0, 40);
    ASSERT_TRUE(Load(file));
    fs::remove(file);
    const std::optional<RecentFile> kept = RecentFiles().Find(file);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(m_window->OpenRecent(*kept));
    EXPECT_EQ(Status(), file + " is no longer there: it is taken off Open Recent.");
    EXPECT_FALSE(RecentFiles().Find(file));

    // Chosen from the menu: its entry outlives its own click, and then leaves the menu.
    WriteCsvRange(file, FortyRecords(), 0, 40);
    ASSERT_TRUE(Load(file));
    fs::remove(file);
    auto* menu = m_window->findChild<QMenu*>(QStringLiteral("openRecent"));
    ASSERT_NE(menu, nullptr);
    emit menu->aboutToShow();
    QPointer<QAction> entry;
    for (QAction* a : menu->actions()) {
        if (a->statusTip() == QString::fromStdString(file)) entry = a;
    }
    ASSERT_FALSE(entry.isNull());
    entry->trigger();
    EXPECT_FALSE(entry.isNull()) << "deleted inside its own click";
    QCoreApplication::processEvents();
    EXPECT_TRUE(entry.isNull());
    EXPECT_EQ(Status(), file + " is no longer there: it is taken off Open Recent.");
}

// Reload keeps the view and the cursors; a view of the whole file takes in the records added.
TEST_F(Folder, ReloadReadsTheFileAgainInTheSameView) {
    const std::string file = Path("growing.csv");
    WriteCsvRange(file, FortyRecords(), 0, 20);
    m_window->SetXAxis(plot::XAxis::Record);
    ASSERT_TRUE(Load(file));
    ZoomWithCursors(2, 14, 4, 9);
    WriteCsvRange(file, FortyRecords(), 0, 30);
    QSignalSpy loaded(m_window.get(), &ViewerWindow::fileLoaded);
    QTest::keyClick(m_window->Plot(), Qt::Key_F5);
    ASSERT_TRUE(Wait(loaded));
    EXPECT_EQ(m_window->Columns()->size(), 30u);
    EXPECT_EQ(View(), (std::pair<double, double>{2, 14}));
    EXPECT_EQ(m_window->Plot()->CursorA(), 4u);
    EXPECT_EQ(m_window->Plot()->CursorB(), 9u);

    m_window->Plot()->Fit();
    WriteCsvRange(file, FortyRecords(), 0, 40);
    QSignalSpy loadedAgain(m_window.get(), &ViewerWindow::fileLoaded);
    ASSERT_TRUE(m_window->Reload());
    ASSERT_TRUE(Wait(loadedAgain));
    EXPECT_EQ(View(), (std::pair<double, double>{0, 40}));
}

// Reload Automatically: after the file grew in place, and after another file was renamed over
// its name (an atomic replace); a replace that cannot be read is said in the status bar.
TEST_F(Folder, ReloadAutomaticallyAfterTheFileGrewAndAfterARename) {
    const std::string file = Path("watched.csv");
    const std::string whole = Path("whole.csv.txt");
    WriteCsvRange(whole, FortyRecords(), 0, 40);
    const std::string text = TextOf(whole);
    // The header and 25 lines, then the rest appended.
    std::size_t cut = 0;
    for (int line = 0; line < 26; ++line) cut = text.find('\n', cut) + 1;
    WriteText(file, text.substr(0, cut));
    m_window->SetXAxis(plot::XAxis::Record);
    ASSERT_TRUE(Load(file));
    ASSERT_EQ(m_window->Columns()->size(), 25u);
    m_window->SetReloadAutomatically(true);
    ZoomWithCursors(3, 18, 6, 12);
    {
        QSignalSpy loaded(m_window.get(), &ViewerWindow::fileLoaded);
        std::ofstream(file, std::ios::binary | std::ios::app) << text.substr(cut);
        ASSERT_TRUE(Wait(loaded));
        EXPECT_EQ(m_window->Columns()->size(), 40u);
        EXPECT_EQ(View(), (std::pair<double, double>{3, 18}));
        EXPECT_EQ(m_window->Plot()->CursorB(), 12u);
    }
    {
        QSignalSpy loaded(m_window.get(), &ViewerWindow::fileLoaded);
        // Of the same size as the file it replaces.
        const std::string replacement = Path("replacement.csv.txt");
        WriteCsvRange(replacement, OtherRecords(50), 0, 40);
        ASSERT_EQ(fs::file_size(replacement), fs::file_size(file));
        fs::rename(replacement, file);
        ASSERT_TRUE(Wait(loaded));
        EXPECT_EQ(m_window->Columns()->size(), 40u);
        EXPECT_EQ(m_window->Columns()->channels[kDc1Volts][0], 1250);
        EXPECT_EQ(m_window->Plot()->CursorA(), 6u);
    }
    {
        QSignalSpy loaded(m_window.get(), &ViewerWindow::fileLoaded);
        const std::string broken = Path("broken.csv.txt");
        WriteText(broken, std::string(kCsvHeader) + "1,2,3\r\n");
        fs::rename(broken, file);
        ASSERT_TRUE(loaded.wait(kWaitMs));
        EXPECT_FALSE(loaded.back().front().toBool());
        EXPECT_EQ(Status().rfind("Not read again: ", 0), 0u) << Status();
        EXPECT_EQ(m_window->Columns()->channels[kDc1Volts][0], 1250) << "the window keeps what it showed";
    }
}

}  // namespace
}  // namespace kx470::viewer
