// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer window offscreen, on files written by the product's own CSV writer: opening,
// channels, zoom, the cursor readout against the file's text, pictures, a bad file, settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPageSize>
#include <QPainter>
#include <QPalette>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStatusBar>
#include <QStyle>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "logfile/CsvReader.h"
#include "logfile/CsvWriter.h"
#include "sim/VirtualLogger.h"
#include "tests/app/ModalScript.h"
#include "tests/support/DarkPalette.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/RecordColumns.h"
#include "tests/support/ScratchDir.h"
#include "tests/viewer/FortyRecords.h"
#include "viewer/Channels.h"
#include "viewer/CursorReadout.h"
#include "viewer/FileLoader.h"
#include "viewer/PlotWidget.h"
#include "viewer/Report.h"
#include "viewer/ScreenFit.h"
#include "viewer/ValueColumns.h"
#include "viewer/ValuesTable.h"
#include "viewer/ViewerWindow.h"

namespace kx470::viewer {
namespace {

using test::ModalScript;

// A step of a ModalScript: the message box on top, its text kept, then closed.
ModalScript::Step AcceptMessageBox(std::string& text) {
    return [&text](QWidget* top) {
        auto* box = qobject_cast<QMessageBox*>(top);
        ASSERT_NE(box, nullptr) << "expected a message box";
        text = box->text().toStdString();
        box->accept();
    };
}

// The fields of every line of a file, as text.
std::vector<std::vector<std::string>> CsvFields(const QString& path) {
    std::ifstream in(QFile::encodeName(path).toStdString(), std::ios::binary);
    std::vector<std::vector<std::string>> lines;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::vector<std::string> fields;
        std::stringstream s(line);
        std::string field;
        while (std::getline(s, field, ',')) fields.push_back(field.substr(field.find_first_not_of(' ')));
        lines.push_back(fields);
    }
    return lines;
}

// What the readout must show for a field of the file: hundredths ("12.340000") with their two
// decimals, rpm as written, and the unit.
std::string ShownFromCsv(const std::string& field, std::size_t channel) {
    static const char* const units[] = {"V", "A", "rpm", "\u00b0C"};
    const std::string unit = units[static_cast<int>(kChannels[channel].unit)];
    if (!kChannels[channel].hundredths) return field + " " + unit;
    return field.substr(0, field.find('.') + 3) + " " + unit;
}

// Waits for the read that a call started (OpenFile, a drop, the Open dialog): armed before
// the call, Shown says whether the file is shown once read.
class LoadWait {
public:
    explicit LoadWait(ViewerWindow& window) : m_loaded(&window, &ViewerWindow::fileLoaded) {}
    bool Shown() {
        // Generous: only there to end a read that never ends.
        if (m_loaded.isEmpty()) m_loaded.wait(60000);
        return !m_loaded.isEmpty() && m_loaded.back().front().toBool();
    }

private:
    QSignalSpy m_loaded;
};

// Opens a file as a user would and waits until it is read: whether it is shown.
template <typename Name>
bool Load(ViewerWindow& window, const Name& name) {
    LoadWait wait(window);
    return window.OpenFile(name) && wait.Shown();
}

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}

// Reads one file (the held one) with the real reader in blocks of 64 KiB and holds still after
// the first block, until released or until the read is cancelled: a read known to be in
// progress. Other files are read as usual.
class HeldReader {
public:
    static constexpr std::size_t kBlock = 64 * 1024;

    explicit HeldReader(const QString& held) : m_held(QFile::encodeName(held).toStdString()) {}

    FileLoader::Reader Reader() {
        return [this](const std::string& path, const CsvReadOptions& options) {
            if (path != m_held) return ReadCsvFile(path, options);
            CsvReadOptions held = options;
            held.blockSize = kBlock;
            bool first = true;
            held.progress = [&](std::uint64_t bytesRead, std::uint64_t fileBytes) {
                options.progress(bytesRead, fileBytes);
                if (!std::exchange(first, false)) return;
                // Bounded, so that a window that never cancels fails the test instead of hanging it.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                std::unique_lock lock(m_mutex);
                while (!m_released && !options.cancel->load() && std::chrono::steady_clock::now() < until)
                    m_changed.wait_for(lock, std::chrono::milliseconds(5));
                if (options.cancel->load()) m_sawCancel = true;
            };
            return ReadCsvFile(path, held);
        };
    }
    void Release() {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    bool SawCancel() const { return m_sawCancel; }

private:
    std::string m_held;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_released = false;
    std::atomic<bool> m_sawCancel{false};
};

// Opens a pipe's writing end some time from now, unless stopped first: a reader that waits in
// open() for a writer is let go then, so that a test of it fails instead of hanging.
class LateWriter {
public:
    explicit LateWriter(const std::string& pipe)
        : m_thread([this, pipe] {
              std::unique_lock lock(m_mutex);
              if (m_stop.wait_for(lock, std::chrono::seconds(20), [this] { return m_stopped; })) return;
              while (!m_stopped) {
                  const int fd = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                  if (fd >= 0) {
                      ::close(fd);
                      return;
                  }
                  m_stop.wait_for(lock, std::chrono::milliseconds(10));
              }
          }) {}
    ~LateWriter() {
        {
            std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_stop.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_stopped = false;
    std::thread m_thread;
};

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")).clear();
        m_window = std::make_unique<ViewerWindow>();
        m_window->resize(1000, 600);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override {
        test::CloseLeftovers();
        m_window.reset();
    }

    QString WriteLog(const QString& name, int records) const {
        const QString path = m_dir.filePath(name);
        WriteCsvFile(QFile::encodeName(path).toStdString(), VirtualLogger::GenerateRecords(records));
        return path;
    }
    PlotWidget* Plot() const { return m_window->Plot(); }
    ValuesTable* Table() const { return m_window->findChild<ValuesTable*>(QStringLiteral("values")); }
    QTreeWidget* Tree() const { return m_window->findChild<QTreeWidget*>(QStringLiteral("channels")); }
    std::string Title() const { return m_window->windowTitle().toStdString(); }
    std::string CursorText() const {
        return m_window->findChild<CursorReadout*>(QStringLiteral("cursor"))->Text().toStdString();
    }
    QTreeWidgetItem* Item(const char* group, const char* channel = nullptr) const {
        const auto groups = Tree()->findItems(QString::fromLatin1(group), Qt::MatchExactly);
        if (groups.isEmpty()) return nullptr;
        if (!channel) return groups.front();
        for (int i = 0; i < groups.front()->childCount(); ++i) {
            if (groups.front()->child(i)->text(0) == QLatin1String(channel)) return groups.front()->child(i);
        }
        return nullptr;
    }
    // Pressed at a point and released moved by `moved`, the button held in between.
    void Click(QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPoint moved = {},
               Qt::MouseButton button = Qt::LeftButton) const {
        SendMouse(Plot(), QEvent::MouseButtonPress, at, button, button, modifiers);
        if (!moved.isNull()) SendMouse(Plot(), QEvent::MouseMove, at + moved, Qt::NoButton, button, modifiers);
        SendMouse(Plot(), QEvent::MouseButtonRelease, at + moved, button, Qt::NoButton, modifiers);
    }
    int Width(const render::PlotView& v) const { return static_cast<int>(v.x1 - v.x0); }
    static QString Shot(const char* name) {
        QDir().mkpath(QStringLiteral(KX470_SCREENSHOT_DIR));
        return QStringLiteral(KX470_SCREENSHOT_DIR "/%1.png").arg(QLatin1String(name));
    }

    QTemporaryDir m_dir;
    std::unique_ptr<ViewerWindow> m_window;
};

TEST_F(ViewerTest, OpensFromTheCommandAndByDrop) {
    EXPECT_EQ(Title(), "KX470 Viewer");
    EXPECT_EQ(m_window->Columns(), nullptr);
    ASSERT_TRUE(Load(*m_window, WriteLog(QStringLiteral("first.csv"), 300)));
    EXPECT_EQ(Title(), "first.csv - KX470 Viewer");
    ASSERT_NE(m_window->Columns(), nullptr);
    EXPECT_EQ(m_window->Columns()->size(), 300u);
    // Generated records: every AC and DC volts channel changes.
    EXPECT_EQ(m_window->Shown(), DefaultChannels(*m_window->Columns()));
    EXPECT_EQ(m_window->Shown().count(), 12u);
    EXPECT_EQ(Table()->rowCount(), 12);
    EXPECT_EQ(Table()->verticalHeaderItem(0)->text().toStdString(), "ac1 volts");

    const QString second = WriteLog(QStringLiteral("second.csv"), 40);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(second)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    LoadWait dropped(*m_window);
    QApplication::sendEvent(m_window.get(), &drop);
    EXPECT_TRUE(dropped.Shown());
    EXPECT_EQ(Title(), "second.csv - KX470 Viewer");
    EXPECT_EQ(m_window->Columns()->size(), 40u);

    // A file of no records (the header alone) opens too.
    const QString none = WriteLog(QStringLiteral("none.csv"), 0);
    ASSERT_TRUE(Load(*m_window, none));
    EXPECT_EQ(m_window->Columns()->size(), 0u);
    EXPECT_EQ(m_window->findChild<QLabel*>(QStringLiteral("range"))->text().toStdString(), "No records in view");
    EXPECT_FALSE(m_window->grab().isNull());
    Click(Plot()->rect().center());
    QTest::keyClick(Plot(), Qt::Key_End);
    EXPECT_FALSE(Plot()->CursorA().has_value());
}

TEST_F(ViewerTest, FileOpenAsksWithTheFileDialog) {
    const QString path = WriteLog(QStringLiteral("asked.csv"), 25);
    QStringList filters;
    ModalScript script;
    script.Then([&](QWidget* top) {
        auto* dialog = qobject_cast<QFileDialog*>(top);
        ASSERT_NE(dialog, nullptr) << "expected the file dialog";
        filters = dialog->nameFilters();
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        QMetaObject::invokeMethod(dialog, "accept");
    });
    LoadWait opened(*m_window);
    m_window->findChild<QAction*>(QStringLiteral("open"))->trigger();
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_TRUE(opened.Shown());
    EXPECT_EQ(filters, QStringList({QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*)")}));
    EXPECT_EQ(Title(), "asked.csv - KX470 Viewer");
    EXPECT_EQ(m_window->Columns()->size(), 25u);
}

TEST_F(ViewerTest, ChannelsToggleInTheListAndByGroup) {
    ASSERT_TRUE(Load(*m_window, WriteLog(QStringLiteral("log.csv"), 300)));
    const std::size_t dc1Amps = 9, temperature = 0, ac1Volts = 2, ac1Amps = 3, ac1Rpm = 4;
    ASSERT_NE(Item("DC 1", "Amps"), nullptr);
    Item("DC 1", "Amps")->setCheckState(0, Qt::Checked);
    Item("Temperature")->setCheckState(0, Qt::Checked);
    EXPECT_TRUE(m_window->Shown().test(dc1Amps));
    EXPECT_TRUE(m_window->Shown().test(temperature));
    EXPECT_EQ(Plot()->View().shown, m_window->Shown());
    EXPECT_EQ(Table()->rowCount(), 14);

    Item("AC 1")->setCheckState(0, Qt::Checked);  // the group's box ticks all three
    EXPECT_TRUE(m_window->Shown().test(ac1Amps) && m_window->Shown().test(ac1Rpm));
    Item("AC 1")->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(m_window->Shown().test(ac1Volts) || m_window->Shown().test(ac1Amps) || m_window->Shown().test(ac1Rpm));
    EXPECT_EQ(Item("AC 2")->checkState(0), Qt::PartiallyChecked);  // volts only
    EXPECT_EQ(Item("DC 1")->checkState(0), Qt::PartiallyChecked);  // volts and amps, not the power
    Item("DC 1", "Power")->setCheckState(0, Qt::Checked);
    EXPECT_EQ(Item("DC 1")->checkState(0), Qt::Checked);
    EXPECT_TRUE(m_window->Shown().test(measure::PowerChannel(2)));
    Item("DC 1", "Volts")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Item("DC 1")->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(Plot()->View().shown, m_window->Shown());
    EXPECT_EQ(static_cast<std::size_t>(Table()->rowCount()), m_window->Shown().count());
}

TEST_F(ViewerTest, ZoomsToARangeByMouseAndKeysAndFits) {
    ASSERT_TRUE(Load(*m_window, WriteLog(QStringLiteral("log.csv"), 2000)));
    const render::PlotView fit = Plot()->View();
    const render::PlotLayout layout = Plot()->Frame().layout;
    const int left = layout.areaLeft + 40;
    const int right = layout.areaLeft + 140;
    const int y = layout.panes.front().area.center().y();
    // A right-button drag marks the range.
    SendMouse(Plot(), QEvent::MouseButtonPress, {left, y}, Qt::RightButton, Qt::RightButton);
    SendMouse(Plot(), QEvent::MouseMove, {right, y}, Qt::NoButton, Qt::RightButton);
    SendMouse(Plot(), QEvent::MouseButtonRelease, {right, y}, Qt::RightButton, Qt::NoButton);
    const render::PlotView zoomed = Plot()->View();
    EXPECT_NEAR(zoomed.x0, layout.XAt(left), 1e-6);
    EXPECT_NEAR(zoomed.x1, layout.XAt(right), 1e-6);
    const auto [first, last] = RecordsInView(*m_window->Columns(), zoomed);
    EXPECT_GT(first, 0u);
    EXPECT_LT(last, 2000u);
    // The records in view, their span and the time base it is in.
    const std::string range = m_window->findChild<QLabel*>(QStringLiteral("range"))->text().toStdString();
    EXPECT_EQ(range.substr(0, range.find(',')),
              "Records " + std::to_string(first + 1) + " to " + std::to_string(last) + " of 2000 in view");
    const std::int64_t counts =
        std::int64_t{m_window->Columns()->runtime[last - 1]} - m_window->Columns()->runtime[first];
    EXPECT_NE(range.find(", run time " + std::to_string(counts) + " (" + std::to_string(counts) + " s, "),
              std::string::npos)
        << range;
    EXPECT_TRUE(range.ends_with("; 1 count = 1 s (the default)")) << range;

    // A left drag pans by what the mouse moved.
    const int grab = left + 50;  // the view moves right by 50 pixels' worth, not to the end
    SendMouse(Plot(), QEvent::MouseButtonPress, {grab, y}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Plot(), QEvent::MouseMove, {left, y}, Qt::NoButton, Qt::LeftButton);
    SendMouse(Plot(), QEvent::MouseButtonRelease, {left, y}, Qt::LeftButton, Qt::NoButton);
    const double span = zoomed.x1 - zoomed.x0;
    EXPECT_NEAR(Plot()->View().x0 - zoomed.x0, (grab - left) * span / Plot()->Frame().layout.x.width(), 1e-9 * span);
    EXPECT_DOUBLE_EQ(Plot()->View().x1 - Plot()->View().x0, span);

    Plot()->setFocus();
    const render::PlotView before = Plot()->View();
    QTest::keyClick(Plot(), Qt::Key_Plus);
    EXPECT_LT(Plot()->View().x1 - Plot()->View().x0, before.x1 - before.x0);
    const render::PlotView beforePan = Plot()->View();
    QTest::keyClick(Plot(), Qt::Key_Right, Qt::ControlModifier);
    EXPECT_NEAR(Plot()->View().x0 - beforePan.x0, 0.1 * (beforePan.x1 - beforePan.x0), 1e-6);
    QTest::keyClick(Plot(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_NEAR(Plot()->View().x0, beforePan.x0, 1e-6);
    QTest::keyClick(Plot(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Plot()->View().x0, fit.x0);
    EXPECT_EQ(Plot()->View().x1, fit.x1);
    // F fits from anywhere in the window, here from the channel list.
    QTest::keyClick(Plot(), Qt::Key_Plus);
    Tree()->setFocus();
    QTest::keyClick(Tree(), Qt::Key_F);
    EXPECT_EQ(Plot()->View().x1 - Plot()->View().x0, fit.x1 - fit.x0);
    Plot()->setFocus();
    // Panning stops at the ends, zooming out at the whole file.
    for (int i = 0; i < 5; ++i) QTest::keyClick(Plot(), Qt::Key_Minus);
    QTest::keyClick(Plot(), Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(Plot()->View().x0, fit.x0);
    EXPECT_EQ(Plot()->View().x1, fit.x1);
    // The wheel zooms around the pointer: the x under it stays.
    const double under = Plot()->Frame().layout.XAt(left);
    QWheelEvent wheel(QPointF(left, y), Plot()->mapToGlobal(QPointF(left, y)), {}, QPoint(0, 240), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Plot(), &wheel);
    EXPECT_LT(Plot()->View().x1 - Plot()->View().x0, 0.7 * (fit.x1 - fit.x0));
    EXPECT_NEAR(Plot()->Frame().layout.XAt(left), under, 1e-6 * (fit.x1 - fit.x0));
}

TEST_F(ViewerTest, ReadoutAtARecordShowsTheFileValues) {
    const QString path = WriteLog(QStringLiteral("log.csv"), 1000);
    ASSERT_TRUE(Load(*m_window, path));
    m_window->SetShown(render::ChannelSet().set());
    const auto csv = CsvFields(path);
    const LogColumns& columns = *m_window->Columns();
    for (const std::size_t record : {0u, 417u, 999u}) {
        SCOPED_TRACE(record);
        // About 20 records across the plot: each has its own pixels.
        render::PlotView v = Plot()->View();
        v.x0 = columns.runtime[record > 10 ? record - 10 : 0];
        v.x1 = columns.runtime[std::min<std::size_t>(record + 10, 999)] + 1;
        Plot()->SetView(v);
        const render::PlotLayout& l = Plot()->Frame().layout;
        ASSERT_EQ(l.axis, plot::XAxis::RunTime);
        const QPoint at(static_cast<int>(l.PixelX(columns.runtime[record])), l.panes.back().area.center().y());
        Click(at);
        ASSERT_EQ(Plot()->CursorA(), record);

        const std::vector<std::string>& line = csv[record + 1];
        EXPECT_EQ(CursorText(), "A: record " + std::to_string(record + 1) + ", run time " + line[0]);
        ASSERT_EQ(Table()->rowCount(), 40);
        for (int row = 0; row < 40; ++row) {
            const std::string name = Table()->verticalHeaderItem(row)->text().toStdString();
            const std::optional<std::size_t> c = measure::ChannelByName(name);
            ASSERT_TRUE(c) << name;
            if (measure::IsPower(*c)) {
                // Its input's volts times its amps, as the file holds them.
                const measure::InputInfo& in = measure::kInputs[*c - kChannelCount];
                const auto hundredths = [](const std::string& f) { return std::llround(std::stod(f) * 100); };
                const std::int64_t power = hundredths(line[in.volts + 1]) * hundredths(line[in.amps + 1]);
                EXPECT_EQ(Table()->item(row, 0)->text().toStdString(), measure::FormatValueWithUnit(*c, power)) << name;
                continue;
            }
            EXPECT_EQ(Table()->item(row, 0)->text().toStdString(), ShownFromCsv(line[*c + 1], *c)) << name;
        }
    }
    // Cursor A and its readout stay where they were put; the pointer's own line goes.
    const std::string readout = Table()->item(0, 0)->text().toStdString();
    EXPECT_EQ(Plot()->HoverRecord(), 999u);
    SendMouse(Plot(), QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::NoButton);  // off the panes
    EXPECT_FALSE(Plot()->HoverRecord().has_value());
    EXPECT_EQ(Plot()->CursorA(), 999u);
    EXPECT_EQ(Table()->item(0, 0)->text().toStdString(), readout);
    EXPECT_THAT(CursorText(), ::testing::StartsWith("A: record 1000,"));
}

// FortyRecords with dc1 volts shown; the view shows run time [0, 200): records 0 to 19, a tenth
// of the view being two records.
using test::FortyRecords;
using test::kDc1Volts;

class CursorTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        m_window->SetShown(render::ChannelSet().set(kDc1Volts));
        m_window->ShowColumns(FortyRecords(), QStringLiteral("forty"));
        render::PlotView v = Plot()->View();
        ASSERT_EQ(v.axis, plot::XAxis::RunTime);
        v.x0 = 0;
        v.x1 = 200;
        Plot()->SetView(v);
        ASSERT_EQ(Plot()->View().x0, 0);
        ASSERT_EQ(Plot()->View().x1, 200);
        Plot()->setFocus();
    }
    QPoint PixelOf(std::size_t record) {
        const render::PlotLayout& l = Plot()->Frame().layout;
        return {static_cast<int>(l.PixelX(10.0 * static_cast<double>(record))), l.panes.front().area.center().y()};
    }
};

TEST_F(CursorTest, AClickSetsACursorAndADragBeyondFourPixelsPansOrZooms) {
    struct Case {
        const char* what;
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        QPoint moved;
        std::optional<std::size_t> a;
        std::optional<std::size_t> b;
        bool viewMoves;
    };
    const Case cases[] = {
        {"click", Qt::LeftButton, Qt::NoModifier, {0, 0}, 5, std::nullopt, false},
        {"moved four pixels", Qt::LeftButton, Qt::NoModifier, {4, -4}, 5, std::nullopt, false},
        {"dragged five pixels", Qt::LeftButton, Qt::NoModifier, {-5, 0}, std::nullopt, std::nullopt, true},
        {"Shift+click", Qt::LeftButton, Qt::ShiftModifier, {0, 0}, std::nullopt, 5, false},
        {"Shift, moved four pixels", Qt::LeftButton, Qt::ShiftModifier, {0, 4}, std::nullopt, 5, false},
        {"Shift, dragged five pixels", Qt::LeftButton, Qt::ShiftModifier, {5, 0}, std::nullopt, std::nullopt, true},
        {"right button click", Qt::RightButton, Qt::NoModifier, {0, 0}, std::nullopt, std::nullopt, false},
        {"right button drag", Qt::RightButton, Qt::NoModifier, {40, 0}, std::nullopt, std::nullopt, true},
    };
    const render::PlotView start = Plot()->View();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_window->ShowColumns(FortyRecords(), QStringLiteral("forty"));  // no cursors
        Plot()->SetView(start);
        Click(PixelOf(5), c.modifiers, c.moved, c.button);
        EXPECT_EQ(Plot()->CursorA(), c.a);
        EXPECT_EQ(Plot()->CursorB(), c.b);
        EXPECT_EQ(Plot()->View().x0 != start.x0 || Plot()->View().x1 != start.x1, c.viewMoves);
    }
    // Outside the panes a click leaves cursor A where it is.
    Click(PixelOf(5));
    Click({2, 2});
    EXPECT_EQ(Plot()->CursorA(), 5u);
}

TEST_F(CursorTest, KeysMoveCursorAAndTheViewFollows) {
    using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
    constexpr Qt::KeyboardModifiers none = Qt::NoModifier;
    constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    struct Case {
        const char* what;
        Keys keys;
        std::size_t a;
        double viewX0;
    };
    const Case cases[] = {
        {"Right starts at the first record in view", {{Qt::Key_Right, none}}, 0, 0},
        {"Home, Right, Right", {{Qt::Key_Home, none}, {Qt::Key_Right, none}, {Qt::Key_Right, none}}, 2, 0},
        {"Left stops at the first record", {{Qt::Key_Home, none}, {Qt::Key_Left, none}}, 0, 0},
        {"Shift+Right twice: two tenths of the view",
         {{Qt::Key_Home, none}, {Qt::Key_Right, shift}, {Qt::Key_Right, shift}},
         4,
         0},
        // The whole file's view ends one spacing past the last record, at 400.
        {"End, Shift+Left", {{Qt::Key_End, none}, {Qt::Key_Left, shift}}, 37, 200},
        {"Right past the view's edge moves the view a step",
         {{Qt::Key_Home, none},
          {Qt::Key_Right, shift},
          {Qt::Key_Right, shift},
          {Qt::Key_Right, shift},
          {Qt::Key_Right, shift},
          {Qt::Key_Right, shift},
          {Qt::Key_Right, shift},
          {Qt::Key_Right, shift},
          {Qt::Key_Right, shift},
          {Qt::Key_Right, shift},
          {Qt::Key_Right, none},
          {Qt::Key_Right, none}},
         20,
         20},
        {"End and Home again", {{Qt::Key_End, none}, {Qt::Key_Home, none}}, 0, 0},
    };
    const render::PlotView start = Plot()->View();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_window->ShowColumns(FortyRecords(), QStringLiteral("forty"));
        Plot()->SetView(start);
        for (const auto& [key, modifiers] : c.keys) QTest::keyClick(Plot(), key, modifiers);
        EXPECT_EQ(Plot()->CursorA(), c.a);
        EXPECT_DOUBLE_EQ(Plot()->View().x0, c.viewX0);
        EXPECT_DOUBLE_EQ(Plot()->View().x1 - Plot()->View().x0, 200);
        EXPECT_EQ(CursorText(), "A: record " + std::to_string(c.a + 1) + ", run time " + std::to_string(10 * c.a));
        EXPECT_EQ(Table()->item(0, 0)->text().toStdString(),
                  FormatValue(kDc1Volts, static_cast<std::int16_t>(1200 + c.a)).toStdString());
    }
}

TEST_F(CursorTest, InsertPutsBWhereAIsEscapeClearsItAndTheRangeIsShaded) {
    const render::Pane& pane = Plot()->Frame().layout.panes.front();
    const int y = pane.area.top() + 2;  // the line crosses this row near record 19 only
    // At run times 47 and 127: off the grid lines, which fall on round run times.
    const render::PlotLayout& l = Plot()->Frame().layout;
    const auto pixelAt = [&](double x) { return Plot()->grab().toImage().pixel(static_cast<int>(l.PixelX(x)), y); };
    const auto inside = [&] { return pixelAt(47); };
    const auto outside = [&] { return pixelAt(127); };
    const auto columnsShown = [&] { return !Table()->isColumnHidden(1); };

    Click(PixelOf(3));
    EXPECT_EQ(inside(), outside());
    EXPECT_FALSE(columnsShown());
    QTest::keyClick(Plot(), Qt::Key_Insert);
    for (int i = 0; i < 5; ++i) QTest::keyClick(Plot(), Qt::Key_Right);
    EXPECT_EQ(Plot()->CursorB(), 3u);
    EXPECT_EQ(Plot()->CursorA(), 8u);
    EXPECT_NE(inside(), outside());
    EXPECT_TRUE(columnsShown());
    EXPECT_EQ(CursorText(),
              "A: record 9, run time 80\nB: record 4, run time 30\nA to B: 6 records, run time B \u2212 A: -50 (-50 s, "
              "-0:00:50); 1 count = 1 s");
    QTest::keyClick(Plot(), Qt::Key_Escape);
    EXPECT_FALSE(Plot()->CursorB().has_value());
    EXPECT_EQ(Plot()->CursorA(), 8u);
    EXPECT_EQ(inside(), outside());
    EXPECT_FALSE(columnsShown());
    EXPECT_EQ(CursorText(), "A: record 9, run time 80");
}

// A cursor key paints only the plot's columns the cursor left and entered, and the table's
// cells that changed: what is on the screen afterwards is what a whole new picture shows.
TEST_F(CursorTest, WhatACursorKeyRepaintsLeavesTheScreenAsAWholePictureWouldBe) {
    const auto screen = [&] {
        QApplication::processEvents();
        const QPoint at = Plot()->mapTo(m_window.get(), QPoint(0, 0));
        return m_window->screen()
            ->grabWindow(m_window->winId(), at.x(), at.y(), Plot()->width(), Plot()->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    const auto whole = [&] { return Plot()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    using Keys = std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>>;
    const Keys keys = {{Qt::Key_Right, Qt::NoModifier},   {Qt::Key_Insert, Qt::NoModifier},
                       {Qt::Key_Right, Qt::NoModifier},   {Qt::Key_Right, Qt::ShiftModifier},
                       {Qt::Key_Left, Qt::NoModifier},    {Qt::Key_Left, Qt::ShiftModifier},
                       {Qt::Key_Left, Qt::ShiftModifier}, {Qt::Key_End, Qt::NoModifier},
                       {Qt::Key_Home, Qt::NoModifier},    {Qt::Key_Escape, Qt::NoModifier}};
    Click(PixelOf(6));
    ASSERT_TRUE(screen() == whole());
    for (const auto& [key, modifiers] : keys) {
        SCOPED_TRACE(QKeySequence(key | modifiers).toString().toStdString());
        QTest::keyClick(Plot(), key, modifiers);
        EXPECT_TRUE(screen() == whole());
    }
}

// The table's columns are sized when a file opens, for the widest text its values can give, so
// that they stand still while the cursors move: no text may be cut off wherever they go.
TEST_F(ViewerTest, EveryValueFitsItsColumnWhereverTheCursorsGo) {
    LogColumns extremes;
    extremes.runtime = {0, 1, 2, 3};
    for (auto& channel : extremes.channels) channel = {-32768, 32767, 0, -1};
    m_window->SetShown(render::ChannelSet().set());
    m_window->ShowColumns(extremes, QStringLiteral("extremes"));
    const int margins = 2 * (Table()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, Table()) + 1);
    const std::pair<std::size_t, std::size_t> cursors[] = {{0, 1}, {1, 0}, {2, 3}, {3, 3}};
    for (const auto& [a, b] : cursors) {
        Plot()->SetCursorA(a);
        Plot()->SetCursorB(b);
        for (int row = 0; row < Table()->rowCount(); ++row) {
            for (int column = 0; column < Table()->columnCount(); ++column) {
                const QString text = Table()->item(row, column)->text();
                SCOPED_TRACE(text.toStdString());
                const bool integral = IsIntegral(static_cast<ValueColumn>(column));
                if (integral && !measure::HasIntegral(*Table()->ChannelOfRow(row))) continue;  // volts have none
                ASSERT_FALSE(text.isEmpty());
                EXPECT_LE(Table()->fontMetrics().horizontalAdvance(text) + margins, Table()->columnWidth(column));
            }
        }
    }
}

// Six records, the run time starting again at the fifth:
//   record      1     2     3     4     5     6
//   run time  100   110   120   130     5    15
//   dc1 volts 12.00 11.50 13.10  9.90 12.34 12.01
TEST_F(ViewerTest, TwoCursorsShowTheDifferenceAndTheStatisticsBetweenThem) {
    LogColumns six;
    six.runtime = {100, 110, 120, 130, 5, 15};
    for (auto& channel : six.channels) channel.assign(6, 0);
    six.channels[kDc1Volts] = {1200, 1150, 1310, 990, 1234, 1201};
    m_window->SetShown(render::ChannelSet().set(kDc1Volts));
    m_window->ShowColumns(six, QStringLiteral("six"));

    struct Case {
        const char* what;
        std::size_t a, b;  // indices
        const char* atA;
        const char* atB;
        const char* difference;
        const char* min;
        const char* max;
        const char* mean;
        const char* between;  // the readout's last line
    };
    const Case cases[] = {
        {"A before B", 0, 3, "12.00 V", "9.90 V", "-2.10 V", "9.90 V", "13.10 V", "11.625 V",
         "A to B: 4 records, run time B \u2212 A: 30 (30 s, 0:00:30); 1 count = 1 s"},
        {"A after B", 3, 1, "9.90 V", "11.50 V", "+1.60 V", "9.90 V", "13.10 V", "11.500 V",
         "A to B: 3 records, run time B \u2212 A: -20 (-20 s, -0:00:20); 1 count = 1 s"},
        {"A = B", 2, 2, "13.10 V", "13.10 V", "0.00 V", "13.10 V", "13.10 V", "13.100 V",
         "A to B: 1 record, run time B \u2212 A: 0 (0 s, 0:00:00); 1 count = 1 s"},
        {"two neighbours", 4, 5, "12.34 V", "12.01 V", "-0.33 V", "12.01 V", "12.34 V", "12.175 V",
         "A to B: 2 records, run time B \u2212 A: 10 (10 s, 0:00:10); 1 count = 1 s"},
        {"across the run time going backwards", 2, 4, "13.10 V", "12.34 V", "-0.76 V", "9.90 V", "13.10 V", "11.780 V",
         "A to B: 3 records, run time B \u2212 A: -115 (-115 s, -0:01:55), 1 break in the run time; "
         "1 count = 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plot()->SetCursorA(c.a);
        Plot()->SetCursorB(c.b);
        ASSERT_EQ(Table()->rowCount(), 1);
        std::vector<std::string> row;
        for (int column = 0; column < 6; ++column) {  // the view's statistics follow
            row.push_back(Table()->item(0, column)->text().toStdString());
        }
        EXPECT_THAT(row, ::testing::ElementsAre(c.atA, c.atB, c.difference, c.min, c.max, c.mean));
        const std::string text = CursorText();
        EXPECT_EQ(text.substr(text.rfind('\n') + 1), c.between);
    }
}

// The charge of an amps channel and the energy of a power channel between the cursors and in
// view are measure's integrals of those records, in the time base set for the file, across a
// break in the run time too; the readout says the span in that time base.
TEST_F(ViewerTest, TheTableGivesTheChargeAndEnergyOfARange) {
    LogColumns six;
    six.runtime = {100, 110, 120, 130, 5, 15};
    for (auto& channel : six.channels) channel.assign(6, 0);
    constexpr std::size_t kDc1Amps = 9;
    six.channels[kDc1Volts] = {1200, 1150, 1310, 990, 1234, 1201};
    six.channels[kDc1Amps] = {250, -120, 3000, 410, 0, 775};
    const std::size_t power = measure::PowerChannel(2);
    m_window->SetShown(render::ChannelSet().set(kDc1Volts).set(kDc1Amps).set(power));
    m_window->ShowColumns(six, QStringLiteral("six"));
    const auto timeBase = measure::TimeBase::FromNanoseconds(2'500'000'000);
    ASSERT_TRUE(timeBase);
    EXPECT_EQ(m_window->SetFileTimeBase(timeBase).toStdString(),
              "These records come from no file: what was set is not kept.");
    EXPECT_EQ(m_window->Facts().timeBase.timeBase, *timeBase);
    const auto cell = [&](std::size_t channel, ValueColumn column) {
        for (int row = 0; row < Table()->rowCount(); ++row) {
            if (Table()->ChannelOfRow(row) == channel) return Table()->item(row, ValuesTable::ColumnOf(column))->text();
        }
        return QStringLiteral("no row");
    };
    const measure::RangeIntegrals whole = measure::Integrate(six, 0, 6, *timeBase);
    EXPECT_EQ(cell(kDc1Amps, ValueColumn::IntegralInView), FormatIntegral(kDc1Amps, *whole.Of(kDc1Amps)));
    EXPECT_EQ(cell(power, ValueColumn::IntegralInView).toStdString(),
              measure::FormatIntegral(*whole.Of(power)) + " Wh");
    EXPECT_TRUE(cell(kDc1Volts, ValueColumn::IntegralInView).isEmpty()) << "volts have no integral";
    const std::pair<std::size_t, std::size_t> cursors[] = {{0, 3}, {5, 1}, {2, 2}, {3, 4}};
    for (const auto& [a, b] : cursors) {
        SCOPED_TRACE(testing::Message() << a << ":" << b);
        Plot()->SetCursorA(a);
        Plot()->SetCursorB(b);
        const measure::RangeIntegrals exact = measure::Integrate(six, std::min(a, b), std::max(a, b) + 1, *timeBase);
        EXPECT_EQ(cell(kDc1Amps, ValueColumn::IntegralAB), FormatIntegral(kDc1Amps, *exact.Of(kDc1Amps)));
        EXPECT_EQ(cell(power, ValueColumn::IntegralAB), FormatIntegral(power, *exact.Of(power)));
        const std::string text = CursorText();
        EXPECT_TRUE(text.ends_with("; 1 count = 2.5 s")) << text;
    }
    // Typed out: A = record 1, B = record 4, 30 counts of 2.5 s; dc1 amps 2.5, -1.2, 30, 4.1 A.
    Plot()->SetCursorA(0);
    Plot()->SetCursorB(3);
    // (2.5 - 1.2 + -1.2 + 30 + 30 + 4.1) / 2 x 25 s = 802.5 As
    EXPECT_EQ(cell(kDc1Amps, ValueColumn::IntegralAB).toStdString(), "0.223 Ah");
    const std::string text = CursorText();
    EXPECT_EQ(text.substr(text.rfind('\n') + 1),
              "A to B: 4 records, run time B \u2212 A: 30 (75 s, 0:01:15); 1 count = 2.5 s");
}

// The time base and the clock set for a file are kept beside it, NAME.csv.kx470.json, replaced
// whole (a link to the earlier settings keeps its bytes, no temporary file stays), and come back
// when the file is opened again; once the file is another download, they are not used and the
// status bar says so.
TEST_F(ViewerTest, WhatIsSetForAFileIsKeptBesideItAndRestored) {
    const QString path = WriteLog(QStringLiteral("kept.csv"), 300);
    const std::string file = QFile::encodeName(path).toStdString();
    const std::string beside = file + ".kx470.json";
    ASSERT_TRUE(Load(*m_window, path));
    EXPECT_EQ(m_window->Facts().timeBase.source, measure::TimeBaseSource::Default);
    const auto timeBase = measure::TimeBase::FromNanoseconds(2'500'000'000);
    EXPECT_EQ(m_window->SetFileTimeBase(timeBase).toStdString(), "Kept in kept.csv.kx470.json");
    ASSERT_TRUE(std::filesystem::exists(beside));
    std::filesystem::create_hard_link(beside, m_dir.filePath(QStringLiteral("before.json")).toStdString());
    const auto bytes = [](const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string first = bytes(beside);

    // The clock: record 1 at a time set by hand; every clock time says where it came from.
    const measure::InstantParse when = measure::ParseIsoInstant("2026-03-29T00:00:00+01:00");
    ASSERT_TRUE(when.value);
    m_window->SetFileClock(measure::ClockAnchor{0, *when.value, measure::ClockSource::Hand});
    EXPECT_EQ(bytes(m_dir.filePath(QStringLiteral("before.json")).toStdString()), first) << "written in place";
    EXPECT_NE(bytes(beside), first);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_dir.path().toStdString()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"before.json", "kept.csv", "kept.csv.kx470.json"}));
    // Records 30 counts of 2.5 s apart: record 3 is 150 s after record 1.
    Plot()->SetCursorA(2);
    const std::string third = measure::FormatLocal(*when.value + std::chrono::seconds(150));
    EXPECT_TRUE(CursorText().ends_with("; " + third + " (set by hand)")) << CursorText();
    ASSERT_TRUE(m_window->GoToTime(QStringLiteral("2026-03-28T23:04:59Z")));
    EXPECT_EQ(Plot()->CursorA(), 3u) << "the last record at or before it";
    ASSERT_TRUE(m_window->GoToTime(QStringLiteral("2026-03-29T00:05:00+01:00")));
    EXPECT_EQ(Plot()->CursorA(), 4u);
    EXPECT_FALSE(m_window->GoToTime(QStringLiteral("2026-03-28T22:59:59Z")));

    // Opened again: as it was set.
    m_window.reset();
    m_window = std::make_unique<ViewerWindow>();
    m_window->show();
    ASSERT_TRUE(Load(*m_window, path));
    EXPECT_EQ(m_window->Facts().timeBase.timeBase, *timeBase);
    EXPECT_EQ(m_window->Facts().timeBase.source, measure::TimeBaseSource::FileSettings);
    ASSERT_TRUE(m_window->Facts().clock.has_value());
    EXPECT_EQ(m_window->Facts().clock->anchor().instant, *when.value);
    QAction* byClock = m_window->findChild<QAction*>(QStringLiteral("xByClock"));
    ASSERT_NE(byClock, nullptr);
    EXPECT_TRUE(byClock->isEnabled());
    byClock->trigger();
    EXPECT_TRUE(Plot()->ClockShown());
    EXPECT_TRUE(Plot()->Frame().layout.xTitle.startsWith(QStringLiteral("Clock, local time")))
        << Plot()->Frame().layout.xTitle.toStdString();

    // A later download under the same name: the settings are of another file.
    WriteLog(QStringLiteral("kept.csv"), 200);
    ASSERT_TRUE(Load(*m_window, path));
    EXPECT_EQ(m_window->Facts().timeBase.source, measure::TimeBaseSource::Default);
    EXPECT_FALSE(m_window->Facts().clock.has_value());
    EXPECT_FALSE(byClock->isEnabled());
    EXPECT_NE(m_window->statusBar()->currentMessage().toStdString().find("kept.csv"), std::string::npos)
        << m_window->statusBar()->currentMessage().toStdString();
}

// A profile names the inputs in the list, the table and the legend and sets the time base,
// which then wins over the file's; one that cannot be used is refused with the reader's message
// and the window goes on with what it had.
TEST_F(ViewerTest, AProfileNamesTheInputsAndABadOneIsRefused) {
    ASSERT_TRUE(Load(*m_window, WriteLog(QStringLiteral("log.csv"), 300)));
    m_window->SetShown(render::ChannelSet().set(12).set(measure::PowerChannel(4)));  // dc3 volts and power
    const std::string good = m_dir.filePath(QStringLiteral("site.json")).toStdString();
    std::ofstream(good) << R"({"time_base_s": 2, "names": {"dc3": "Pump 3 feed"}})";
    EXPECT_TRUE(m_window->UseProfile(good).isEmpty());
    EXPECT_NE(Item("DC 3 (Pump 3 feed)"), nullptr);
    EXPECT_EQ(Table()->verticalHeaderItem(0)->text().toStdString(), "dc3 volts (Pump 3 feed)");
    EXPECT_EQ(Table()->verticalHeaderItem(1)->text().toStdString(), "dc3 power (Pump 3 feed)");
    EXPECT_EQ(m_window->Facts().timeBase.source, measure::TimeBaseSource::Profile);
    EXPECT_EQ(Plot()->View().inputNames[4].toStdString(), "Pump 3 feed");
    EXPECT_NE(m_window->SetFileTimeBase(measure::TimeBase::FromNanoseconds(5'000'000'000))
                  .toStdString()
                  .find("The profile's time base is in force (1 count = 2 s (the profile))"),
              std::string::npos);

    const std::string bad = m_dir.filePath(QStringLiteral("bad.json")).toStdString();
    std::ofstream(bad) << R"({"names": {"dc3": 5}})";
    EXPECT_EQ(m_window->UseProfile(bad).toStdString(), bad + ": names.dc3: must be text");
    EXPECT_EQ(m_window->ProfilePath(), good) << "the profile in use stays";
    EXPECT_EQ(Table()->verticalHeaderItem(0)->text().toStdString(), "dc3 volts (Pump 3 feed)");
    EXPECT_TRUE(m_window->UseProfile(std::string()).isEmpty());
    EXPECT_EQ(Table()->verticalHeaderItem(0)->text().toStdString(), "dc3 volts");
    EXPECT_EQ(m_window->Facts().timeBase.source, measure::TimeBaseSource::FileSettings);
}

// Copy Values gives the table to a spreadsheet: a column per channel with its unit, the numbers
// bare and in the locale's format (German here: decimal commas, no group separators).
TEST_F(ViewerTest, CopyValuesGivesTheTableAsNumbersForASpreadsheet) {
    LogColumns six;
    six.runtime = {100, 110, 120, 130, 5, 15};
    for (auto& channel : six.channels) channel.assign(6, 0);
    constexpr std::size_t kAc1Rpm = 4;
    six.channels[kAc1Rpm] = {1500, 1500, 1600, 1400, 1500, 1500};
    six.channels[kDc1Volts] = {1200, 1150, 1310, 990, 1234, 1201};
    m_window->SetShown(render::ChannelSet().set(kDc1Volts).set(kAc1Rpm));
    m_window->ShowColumns(six, QStringLiteral("six"));
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto copied = [&] {
        QApplication::clipboard()->clear();
        Table()->setFocus();
        QTest::keyClick(Table(), Qt::Key_C, Qt::ControlModifier);
        return QApplication::clipboard()->text().toStdString();
    };
    // Above the numbers, which records they are of: the file, then each record number and run
    // time in a cell of its own.
    EXPECT_EQ(copied(),
              "File\tsix\n\tRecord\tRun time\nFirst in view\t1\t100\nLast in view\t6\t15\n"
              "Time base (s)\t1\nDuration in view (s)\t40\tbreaks\t1\n\n"
              "\tac1 rpm (rpm)\tdc1 volts (V)\n"
              "Min in view\t1400\t9,90\nMax in view\t1600\t13,10\nMean in view\t1500,0\t11,808\n");
    Plot()->SetCursorA(3);
    Plot()->SetCursorB(0);
    EXPECT_EQ(copied(),
              "File\tsix\n\tRecord\tRun time\nA\t4\t130\nB\t1\t100\nFirst in view\t1\t100\nLast in view\t6\t15\n"
              "Time base (s)\t1\nDuration A..B (s)\t30\tbreaks\t0\nDuration in view (s)\t40\tbreaks\t1\n\n"
              "\tac1 rpm (rpm)\tdc1 volts (V)\n"
              "At A\t1400\t9,90\nAt B\t1500\t12,00\nB \u2212 A\t100\t2,10\n"
              "Min A..B\t1400\t9,90\nMax A..B\t1600\t13,10\nMean A..B\t1500,0\t11,625\n"
              "Min in view\t1400\t9,90\nMax in view\t1600\t13,10\nMean in view\t1500,0\t11,808\n");
    QLocale::setDefault(before);
}

// Six records whose run time starts again at the fourth and then repeats 110 and 120.
LogColumns RepeatingRunTime() {
    LogColumns c;
    c.runtime = {100, 110, 120, 5, 110, 120};
    for (auto& channel : c.channels) channel.assign(6, 0);
    return c;
}

TEST_F(ViewerTest, GoToARecordNumberOrARunTime) {
    struct Case {
        const char* what;
        std::optional<std::size_t> a;  // before, an index
        GoToBy by;
        std::int64_t value;
        std::optional<std::size_t> to;  // none: not found, A stays
    };
    const Case cases[] = {
        {"record 4", std::nullopt, GoToBy::Record, 4, 3},
        {"the last record", 0, GoToBy::Record, 6, 5},
        {"record 0", 2, GoToBy::Record, 0, std::nullopt},
        {"past the last record", 2, GoToBy::Record, 7, std::nullopt},
        {"a repeated run time, no cursor", std::nullopt, GoToBy::RunTime, 110, 1},
        {"a repeated run time after A", 1, GoToBy::RunTime, 110, 4},
        {"the run time at A itself is skipped", 3, GoToBy::RunTime, 110, 4},
        {"none after A: from the start again", 4, GoToBy::RunTime, 110, 1},
        {"after the run time went backwards", 2, GoToBy::RunTime, 5, 3},
        {"a run time no record has", 2, GoToBy::RunTime, 111, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_window->ShowColumns(RepeatingRunTime(), QStringLiteral("repeating"));
        if (c.a) Plot()->SetCursorA(*c.a);
        m_window->statusBar()->clearMessage();
        EXPECT_EQ(m_window->GoTo(c.by, c.value), c.to.has_value());
        EXPECT_EQ(Plot()->CursorA(), c.to ? c.to : c.a);
        EXPECT_EQ(m_window->statusBar()->currentMessage().isEmpty(), c.to.has_value());
    }
}

TEST_F(ViewerTest, CtrlGAsksWhereToGo) {
    m_window->ShowColumns(RepeatingRunTime(), QStringLiteral("repeating"));
    Plot()->SetCursorA(2);
    bool byRecordFirst = false;
    bool byRunTimeNext = false;
    ModalScript script;
    script
        .Then([&](QWidget* top) {
            byRecordFirst = top->findChild<QRadioButton*>(QStringLiteral("byRecord"))->isChecked();
            top->findChild<QRadioButton*>(QStringLiteral("byRunTime"))->setChecked(true);
            QTest::keyClicks(top->findChild<QLineEdit*>(QStringLiteral("goToValue")), QStringLiteral("120"));
            QMetaObject::invokeMethod(top, "accept");
        })
        .Then([&](QWidget* top) {
            byRunTimeNext = top->findChild<QRadioButton*>(QStringLiteral("byRunTime"))->isChecked();
            QMetaObject::invokeMethod(top, "reject");
        });
    Plot()->setFocus();
    QTest::keyClick(Plot(), Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(Plot()->CursorA(), 5u);
    m_window->findChild<QAction*>(QStringLiteral("goTo"))->trigger();  // cancelled
    EXPECT_EQ(Plot()->CursorA(), 5u);
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    EXPECT_TRUE(byRecordFirst);
    EXPECT_TRUE(byRunTimeNext) << "the choice is kept";
}

// Forty records, run time 0, 10, ..., 390; dc1 volts 12.00 V but for 10.50 V at records 2 and
// 3, 10.00 V at 5 and 30, 9.50 V at 25, 13.00 V at 12 and 35, 10.50 V at 39 (the last). So it
// drops below 11.00 V at records 2, 5, 25, 30 and 39, and rises above 12.50 V at 12 and 35.
// The view shows run time [0, 200): records 0 to 19.
LogColumns FindRecords() {
    LogColumns c;
    for (int i = 0; i < 40; ++i) {
        c.runtime.push_back(10 * i);
        for (auto& channel : c.channels) channel.push_back(0);
        c.channels[kDc1Volts].back() = 1200;
    }
    auto& v = c.channels[kDc1Volts];
    v[2] = v[3] = v[39] = 1050;
    v[5] = v[30] = 1000;
    v[25] = 950;
    v[12] = v[35] = 1300;
    return c;
}

class FindTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        m_window->SetShown(render::ChannelSet().set(kDc1Volts));
        Start();
    }
    void Start() {
        m_window->ShowColumns(FindRecords(), QStringLiteral("find"));
        render::PlotView v = Plot()->View();
        v.x0 = 0;
        v.x1 = 200;
        Plot()->SetView(v);
        m_window->statusBar()->clearMessage();
    }
    bool InView(std::size_t record) const {
        const auto [first, last] = RecordsInView(*m_window->Columns(), Plot()->View());
        return first <= record && record < last;
    }
    std::string Status() const { return m_window->statusBar()->currentMessage().toStdString(); }
};

// Lowest and highest: the first record of equal ones (13.00 V at 12 and 35: record 12; 10.00 V
// at 5 and 30 in view: record 5).
// What a screen reader is told of the find bar's and the status bar's controls: a name for each,
// whether it comes from its text or is set for it (an icon or a field has no text of its own).
QString AccessibleName(QObject* object) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(object);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// A screen reader names every control the keyboard can reach, and the panels around them.
TEST_F(ViewerTest, EveryControlHasAnAccessibleName) {
    ASSERT_TRUE(Load(*m_window, WriteLog(QStringLiteral("named.csv"), 300)));
    QTest::keyClick(m_window.get(), Qt::Key_F, Qt::ControlModifier);  // the find bar open
    for (QWidget* w : m_window->findChildren<QWidget*>()) {
        if (w->focusPolicy() == Qt::NoFocus || !w->isVisibleTo(m_window.get())) continue;
        EXPECT_FALSE(AccessibleName(w).isEmpty())
            << w->metaObject()->className() << " " << w->objectName().toStdString();
    }
    const struct {
        const char* object;
        const char* name;
    } named[] = {{"channels", "Channels"}, {"values", "Values"}, {"panels", "Panels"}};
    for (const auto& n : named) {
        EXPECT_EQ(AccessibleName(m_window->findChild<QWidget*>(QString::fromLatin1(n.object))).toStdString(), n.name);
    }
    const auto* splitter = m_window->findChild<QSplitter*>(QStringLiteral("panels"));
    for (int i = 1; i < splitter->count(); ++i) EXPECT_FALSE(AccessibleName(splitter->handle(i)).isEmpty());
    // The plot's name says what it shows.
    const LogColumns& c = *m_window->Columns();
    EXPECT_EQ(AccessibleName(Plot()).toStdString(),
              "Plot of ac1 volts, ac2 volts, dc1 volts, dc2 volts, dc3 volts, dc4 volts, dc5 volts, dc6 volts, dc7 "
              "volts, dc8 volts, dc9 volts, dc10 volts; records 1 to 300 of 300, run time " +
                  std::to_string(c.runtime.front()) + " to " + std::to_string(c.runtime.back()));
    // Channel items are read with their group.
    QTreeWidgetItem* dc3 = Item("DC 3", "Volts");
    ASSERT_NE(dc3, nullptr);
    EXPECT_EQ(dc3->data(0, Qt::AccessibleTextRole).toString().toStdString(), "DC 3 volts");
    EXPECT_EQ(Item("Temperature")->data(0, Qt::AccessibleTextRole).toString().toStdString(), "Temperature");
}

// The plot's description follows cursor A (and B); that each change reaches a screen reader is
// checked on the accessibility bus (AtSpi.*).
TEST_F(CursorTest, TheCursorsValuesAreThePlotsAccessibleDescription) {
    const auto description = [&] {
        return QAccessible::queryAccessibleInterface(Plot())->text(QAccessible::Description).toStdString();
    };
    EXPECT_EQ(description(), "No cursor. Press Right or click to put cursor A on a record.");
    QTest::keyClick(Plot(), Qt::Key_Home);
    EXPECT_EQ(description(), "Cursor A at record 1, run time 0: dc1 volts 12.00 V.");
    QTest::keyClick(Plot(), Qt::Key_Right);
    EXPECT_EQ(description(), "Cursor A at record 2, run time 10: dc1 volts 12.01 V.");
    QTest::keyClick(Plot(), Qt::Key_Insert);
    QTest::keyClick(Plot(), Qt::Key_Right);
    QTest::keyClick(Plot(), Qt::Key_Right);
    EXPECT_EQ(description(),
              "Cursor A at record 4, run time 30: dc1 volts 12.03 V. Cursor B at record 2, run time 10, "
              "3 records from A; B minus A: dc1 volts -0.02 V.");
}

// A screen reader speaks a cursor move as the name of the plot's child that takes the focus
// (what Orca itself says: tests/viewer/orca-cursor.sh). Each move focuses another object than
// the one before, since Orca says nothing of the focus going where it is; cursor B's own move
// names B alone; while the plot has not the focus, nothing is focused or moved.
TEST_F(CursorTest, EachCursorMoveFocusesAnotherChildOfThePlotNamedWithTheCursor) {
    m_window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
    Plot()->setFocus();
    QAccessibleInterface* plot = QAccessible::queryAccessibleInterface(Plot());
    EXPECT_EQ(plot->role(), QAccessible::Canvas);
    const auto cursor = [&]() -> QAccessibleInterface* {
        const int n = plot->childCount();
        QAccessibleInterface* last = n > 0 ? plot->child(n - 1) : nullptr;
        return last && last->role() == QAccessible::ListItem ? last : nullptr;
    };
    EXPECT_EQ(cursor(), nullptr) << "no cursor yet";
    const struct {
        Qt::Key key;
        const char* spoken;
    } moves[] = {
        {Qt::Key_Home, "Cursor A at record 1, run time 0: dc1 volts 12.00 V."},
        {Qt::Key_Right, "Cursor A at record 2, run time 10: dc1 volts 12.01 V."},
        {Qt::Key_Insert, "Cursor B at record 2, run time 10, 1 records from A; B minus A: dc1 volts 0.00 V."},
        {Qt::Key_Right,
         "Cursor A at record 3, run time 20: dc1 volts 12.02 V. Cursor B at record 2, run time 10, "
         "2 records from A; B minus A: dc1 volts -0.01 V."},
        {Qt::Key_Escape, "Cursor A at record 3, run time 20: dc1 volts 12.02 V."},
    };
    QAccessibleInterface* before = nullptr;
    for (const auto& move : moves) {
        SCOPED_TRACE(move.spoken);
        QTest::keyClick(Plot(), move.key);
        QAccessibleInterface* now = cursor();
        ASSERT_NE(now, nullptr);
        EXPECT_NE(now, before);
        EXPECT_EQ(now->text(QAccessible::Name).toStdString(), move.spoken);
        EXPECT_TRUE(now->state().focused);
        EXPECT_EQ(now->parent(), plot);
        EXPECT_EQ(plot->indexOfChild(now), plot->childCount() - 1);
        if (before) {
            EXPECT_FALSE(before->state().focused);
        }
        before = now;
    }
    Tree()->setFocus();
    EXPECT_FALSE(before->state().focused) << "the focus left the plot";
    Plot()->SetCursorA(9);
    EXPECT_EQ(cursor(), before) << "a move while the plot has not the focus";
    EXPECT_EQ(before->text(QAccessible::Name).toStdString(), "Cursor A at record 3, run time 20: dc1 volts 12.02 V.");
    Plot()->setFocus();
    EXPECT_FALSE(before->state().focused) << "back on the plot, the focus is the plot's until the next move";
}

// No keyboard traps: Tab leaves the table, F6 goes round the panels, the dividers move from
// the View menu, Shift+F10 asks for a context menu.
TEST_F(ViewerTest, TheKeyboardReachesEveryPanelAndLeavesEach) {
    ASSERT_TRUE(Load(*m_window, WriteLog(QStringLiteral("keys.csv"), 50)));
    m_window->activateWindow();
    QWidget* channels = Tree();
    QWidget* values = Table();
    Table()->setFocus();
    Table()->setCurrentCell(0, 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), values);
    Table()->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_NE(QApplication::focusWidget(), values);

    const std::vector<std::pair<Qt::KeyboardModifiers, std::vector<QWidget*>>> rounds = {
        {Qt::NoModifier, {values, channels, Plot(), values}},
        {Qt::ShiftModifier, {channels, values, Plot(), channels}},
    };
    for (const auto& [modifiers, expected] : rounds) {
        Plot()->setFocus();
        for (QWidget* w : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, modifiers);
            EXPECT_EQ(QApplication::focusWidget(), w) << w->objectName().toStdString();
        }
    }

    const auto* splitter = m_window->findChild<QSplitter*>(QStringLiteral("panels"));
    const QList<int> before = splitter->sizes();
    m_window->findChild<QAction*>(QStringLiteral("widerChannels"))->trigger();
    m_window->findChild<QAction*>(QStringLiteral("narrowerValues"))->trigger();
    const QList<int> after = splitter->sizes();
    EXPECT_EQ(after[0], before[0] + 40);
    EXPECT_EQ(after[2], before[2] - 40);
    EXPECT_EQ(after[1], before[1]);

    struct MenuAsked : QObject {
        int times = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::ContextMenu &&
                static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
                ++times;
            }
            return false;
        }
    } asked;
    Tree()->setFocus();
    Tree()->installEventFilter(&asked);
    QTest::keyClick(Tree(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_EQ(asked.times, 1);
}

// A window never opens larger than the screen's available area, at any scale factor (the
// suite runs again at a scale factor of 2, where 1100 x 650 is larger than the screen), and a
// restored size that does not fit is fitted too.
TEST_F(ViewerTest, TheWindowFitsTheScreen) {
    const QRect available = m_window->screen()->availableGeometry();
    for (const QSize saved : {QSize(900, 500), available.size() * 2}) {
        SCOPED_TRACE(saved.width());
        m_window->resize(saved);
        m_window->close();  // keeps its geometry in the settings
        ViewerWindow again;
        again.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&again));
        EXPECT_TRUE(available.contains(again.frameGeometry()))
            << again.frameGeometry().width() << "x" << again.frameGeometry().height();
        again.close();
    }
    QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")).clear();
    ViewerWindow first;  // the first size of all, 1100 x 650
    first.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&first));
    // With the frame the platform reports, else a margin for one.
    const QMargins frame = FrameReported(&first) ? QMargins(first.geometry().left() - first.frameGeometry().left(),
                                                            first.geometry().top() - first.frameGeometry().top(),
                                                            first.frameGeometry().right() - first.geometry().right(),
                                                            first.frameGeometry().bottom() - first.geometry().bottom())
                                                 : AssumedFrame(&first);
    EXPECT_TRUE(available.contains(first.geometry().marginsAdded(frame)));
    EXPECT_EQ(first.size(), QSize(1100, 650).boundedTo(available.size().shrunkBy(frame)));
}

// On a small screen at a large scale (the suite runs this again on 1366 x 768 at a scale factor
// of 2: 683 x 384 logical pixels) the plot keeps at least half of the window's width, and no
// channel name, axis title or table heading is cut short.
TEST_F(ViewerTest, ThePlotKeepsHalfTheWindowAndNothingIsCutShort) {
    m_window.reset();
    QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")).clear();
    ViewerWindow window;  // its first size, fitted to the screen
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(Load(window, WriteLog(QStringLiteral("small.csv"), 500)));
    window.Plot()->SetCursorA(100);
    window.Plot()->SetCursorB(300);
    QApplication::processEvents();
    SCOPED_TRACE(std::to_string(window.width()) + " x " + std::to_string(window.height()));
    EXPECT_GE(2 * window.Plot()->width(), window.width()) << "the plot is " << window.Plot()->width() << " wide";

    const render::PlotFrame& f = window.Plot()->Frame();
    const QFontMetrics plotFont(window.Plot()->font());
    EXPECT_GE(f.layout.x.width(), plotFont.horizontalAdvance(f.layout.xTitle)) << f.layout.xTitle.toStdString();
    for (const render::Pane& pane : f.layout.panes) {
        const QString title = render::PaneTitle(pane.kind);
        EXPECT_GE(pane.area.height() + plotFont.height(), plotFont.horizontalAdvance(title)) << title.toStdString();
    }
    auto* tree = window.findChild<QTreeWidget*>(QStringLiteral("channels"));
    EXPECT_EQ(tree->textElideMode(), Qt::ElideNone);
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const int depth = (*it)->parent() ? 2 : 1;
        EXPECT_GE(tree->header()->sectionSize(0), tree->fontMetrics().horizontalAdvance((*it)->text(0)) +
                                                      depth * tree->indentation() + tree->iconSize().width())
            << (*it)->text(0).toStdString();
    }
    auto* table = window.findChild<QTableWidget*>(QStringLiteral("values"));
    for (int column = 0; column < table->columnCount(); ++column) {
        EXPECT_GE(table->columnWidth(column), table->horizontalHeader()->sectionSizeHint(column))
            << table->horizontalHeaderItem(column)->text().toStdString();
    }
    for (int row = 0; row < table->rowCount(); ++row) {
        EXPECT_GE(
            table->verticalHeader()->width(),
            table->fontMetrics().horizontalAdvance(table->verticalHeaderItem(row)->text()) + table->iconSize().width())
            << table->verticalHeaderItem(row)->text().toStdString();
    }
}

TEST_F(FindTest, GoesToExtremesAndCrossingsAndSaysWhenThereIsNone) {
    struct Case {
        const char* what;
        std::optional<std::size_t> a;  // before
        FindWhat find;
        int value;
        bool forward;
        std::optional<std::size_t> to;  // none: A stays
        const char* status;             // when there is none
    };
    const Case cases[] = {
        {"lowest in view", std::nullopt, FindWhat::LowestInView, 0, true, 5, ""},
        {"highest in view", 15, FindWhat::HighestInView, 0, true, 12, ""},
        {"lowest in the file, out of view", std::nullopt, FindWhat::LowestInFile, 0, true, 25, ""},
        {"highest in the file: the first of two", 39, FindWhat::HighestInFile, 0, false, 12, ""},
        {"next drop, no cursor", std::nullopt, FindWhat::DropBelow, 1100, true, 2, ""},
        {"next drop after A", 2, FindWhat::DropBelow, 1100, true, 5, ""},
        {"next drop from inside a dip", 3, FindWhat::DropBelow, 1100, true, 5, ""},
        {"next drop: the last record", 30, FindWhat::DropBelow, 1100, true, 39, ""},
        {"no drop after the last record", 39, FindWhat::DropBelow, 1100, true, std::nullopt,
         "dc1 volts does not drop below 11.00 V after record 40."},
        {"previous drop before A", 5, FindWhat::DropBelow, 1100, false, 2, ""},
        {"previous drop, no cursor: the last", std::nullopt, FindWhat::DropBelow, 1100, false, 39, ""},
        {"no drop before the first", 2, FindWhat::DropBelow, 1100, false, std::nullopt,
         "dc1 volts does not drop below 11.00 V before record 3."},
        {"next rise after A", 12, FindWhat::RiseAbove, 1250, true, 35, ""},
        {"previous rise before A", 35, FindWhat::RiseAbove, 1250, false, 12, ""},
        {"a value it never drops below", std::nullopt, FindWhat::DropBelow, 900, true, std::nullopt,
         "dc1 volts does not drop below 9.00 V in this file."},
        {"a value it never rises above", 5, FindWhat::RiseAbove, 1300, true, std::nullopt,
         "dc1 volts does not rise above 13.00 V after record 6."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start();
        if (c.a) Plot()->SetCursorA(*c.a);
        EXPECT_EQ(m_window->Find(kDc1Volts, c.find, c.value, c.forward), c.to.has_value());
        EXPECT_EQ(Plot()->CursorA(), c.to ? c.to : c.a);
        if (Plot()->CursorA()) {
            EXPECT_TRUE(InView(*Plot()->CursorA()));
        }
        EXPECT_EQ(Status(), c.status);
    }
    // A file of no records has nothing to find.
    m_window->ShowColumns(LogColumns(), QStringLiteral("empty"));
    EXPECT_FALSE(m_window->Find(kDc1Volts, FindWhat::LowestInFile, 0, true));
    EXPECT_FALSE(m_window->Find(kDc1Volts, FindWhat::DropBelow, 1100, false));
}

// The find bar searches the channel selected last in the table or the channel list: Ctrl+F
// opens it, F3 and Shift+F3 (and Return in the value) search.
TEST_F(FindTest, TheFindBarSearchesTheSelectedChannel) {
    auto* bar = m_window->findChild<QWidget*>(QStringLiteral("findBar"));
    auto* what = m_window->findChild<QComboBox*>(QStringLiteral("findWhat"));
    auto* value = m_window->findChild<QLineEdit*>(QStringLiteral("findValue"));
    ASSERT_TRUE(bar && what && value);
    EXPECT_TRUE(bar->isHidden());
    Plot()->setFocus();
    QTest::keyClick(Plot(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_FALSE(bar->isHidden());

    QTest::keyClick(m_window.get(), Qt::Key_F3);
    EXPECT_EQ(Status(), "Select a channel in the channel list or the table to find in.");
    EXPECT_FALSE(Plot()->CursorA().has_value());

    Table()->setCurrentCell(0, 0);  // dc1 volts, the only row
    EXPECT_EQ(m_window->FindChannel(), kDc1Volts);
    what->setCurrentIndex(static_cast<int>(FindWhat::DropBelow));
    value->setFocus();
    QTest::keyClicks(value, QStringLiteral("11"));
    QTest::keyClick(value, Qt::Key_F3);
    EXPECT_EQ(Plot()->CursorA(), 2u);
    QTest::keyClick(value, Qt::Key_Return);
    EXPECT_EQ(Plot()->CursorA(), 5u);
    QTest::keyClick(value, Qt::Key_F3, Qt::ShiftModifier);
    EXPECT_EQ(Plot()->CursorA(), 2u);
    value->clear();
    QTest::keyClicks(value, QStringLiteral("12.5"));
    what->setCurrentIndex(static_cast<int>(FindWhat::RiseAbove));
    QTest::keyClick(value, Qt::Key_F3);
    EXPECT_EQ(Plot()->CursorA(), 12u);
    value->clear();
    QTest::keyClick(value, Qt::Key_F3);
    EXPECT_EQ(Status(), "Type a value for dc1 volts, as in 11.50.");
    EXPECT_EQ(Plot()->CursorA(), 12u);

    // The channel list selects too; extremes need no value.
    Tree()->setCurrentItem(Item("DC 1", "Amps"));
    EXPECT_EQ(m_window->FindChannel(), kDc1Volts + 1);
    Tree()->setCurrentItem(Item("DC 1", "Volts"));
    what->setCurrentIndex(static_cast<int>(FindWhat::LowestInFile));
    EXPECT_FALSE(value->isEnabled());
    QTest::keyClick(m_window.get(), Qt::Key_F3);
    EXPECT_EQ(Plot()->CursorA(), 25u);
    what->setFocus();
    QTest::keyClick(what, Qt::Key_Escape);
    EXPECT_TRUE(bar->isHidden());
}

TEST_F(ViewerTest, ARunTimeThatGoesBackwardsIsDrawnByRecord) {
    // Two downloads in one file: the second one's run time starts again.
    std::vector<LogRecord> records = VirtualLogger::GenerateRecords(600);
    const std::vector<LogRecord> second = VirtualLogger::GenerateRecords(400);
    records.insert(records.end(), second.begin(), second.end());
    const QString path = m_dir.filePath(QStringLiteral("two downloads.csv"));
    WriteCsvFile(QFile::encodeName(path).toStdString(), records);
    ASSERT_TRUE(Load(*m_window, path));
    const LogColumns& columns = *m_window->Columns();
    ASSERT_LT(columns.runtime[600], columns.runtime[599]);

    // Every record keeps a place of its own: the cursor over record 700 reads its line.
    render::PlotView v = Plot()->View();
    v.x0 = 690;
    v.x1 = 711;
    Plot()->SetView(v);
    const render::PlotLayout& l = Plot()->Frame().layout;
    EXPECT_EQ(l.axis, plot::XAxis::Record);
    EXPECT_EQ(l.xTitle.toStdString(), "Record (the run time goes backwards)");
    const QPoint at(static_cast<int>(l.PixelX(700)), l.panes.back().area.center().y());
    Click(at);
    ASSERT_EQ(Plot()->CursorA(), 700u);
    EXPECT_EQ(CursorText(), "A: record 701, run time " + CsvFields(path)[701][0]);
}

TEST_F(ViewerTest, ExportsPngAndSvgAndCopies) {
    EXPECT_FALSE(m_window->ExportPicture(m_dir.filePath(QStringLiteral("none.png"))).empty()) << "nothing open";
    ASSERT_TRUE(Load(*m_window, WriteLog(QStringLiteral("log.csv"), 500)));
    const QString png = m_dir.filePath(QStringLiteral("view.png"));
    const QString svg = m_dir.filePath(QStringLiteral("view.SVG"));
    ASSERT_EQ(m_window->ExportPicture(png), "");
    ASSERT_EQ(m_window->ExportPicture(svg), "");
    const QImage image(png);
    EXPECT_EQ(image.size(), Plot()->size());
    EXPECT_EQ(image, Plot()->Picture(Plot()->size()));
    QSvgRenderer renderer(svg);
    EXPECT_TRUE(renderer.isValid());
    EXPECT_EQ(renderer.viewBox().size(), Plot()->size());
    EXPECT_THAT(m_window->ExportPicture(m_dir.filePath(QStringLiteral("no-such-dir/view.png"))),
                ::testing::HasSubstr("No such file or directory"));
    EXPECT_THAT(m_window->ExportPicture(m_dir.filePath(QStringLiteral("no-such-dir/view.svg"))),
                ::testing::HasSubstr("No such file or directory"));

    QApplication::clipboard()->clear();
    m_window->CopyPicture();
    EXPECT_EQ(QApplication::clipboard()->image(), image);
}

// A full disk (here a file-size limit) leaves the earlier picture byte for byte, no temporary
// file, and says the system's reason; the dialog path shows it in a message box.
TEST_F(ViewerTest, APictureThatCannotBeWrittenLeavesTheEarlierOne) {
    ASSERT_TRUE(Load(*m_window, WriteLog(QStringLiteral("log.csv"), 500)));
    for (const char* name : {"kept.png", "kept.svg"}) {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        const QByteArray earlier(600, 'e');
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        std::string failed;
        {
            test::FileSizeLimit limit(1024);
            failed = m_window->ExportPicture(path);
        }
        EXPECT_THAT(failed, ::testing::HasSubstr("File too large")) << name;
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), earlier) << name;
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")),
                  QStringList())
            << name;
    }

    // Through the menu: the reason in a message box, and a new name leaves no file at all.
    ModalScript script;
    QString shown;
    script.Then([&](QWidget* top) {
        auto* dialog = qobject_cast<QFileDialog*>(top);
        ASSERT_NE(dialog, nullptr) << "expected the file dialog";
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(m_dir.filePath(QStringLiteral("new.png")));
        QMetaObject::invokeMethod(dialog, "accept");
    });
    script.Then([&](QWidget* top) {
        auto* box = qobject_cast<QMessageBox*>(top);
        ASSERT_NE(box, nullptr) << "expected a message box";
        shown = box->text();
        box->accept();
    });
    {
        test::FileSizeLimit limit(1024);
        m_window->findChild<QAction*>(QStringLiteral("export"))->trigger();
    }
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_TRUE(shown.contains(QStringLiteral("File too large"))) << shown.toStdString();
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("new.png"))));
}

// Names are bytes. A Latin-1 name (not valid UTF-8) opens when given as its bytes, as the
// command line gives it; as Qt text it turns into U+FFFD, no longer names the file, and is
// refused wherever it comes from: opening (a drop here), or writing a picture.
TEST_F(ViewerTest, NamesAreBytesAndATextThatCannotStandForTheFileIsRefused) {
    const test::ScratchDir dir("kx470-viewer-names");  // removes a name Qt cannot decode
    const std::string latin1 = dir.path().string() + "/lat\xe9.csv";
    WriteCsvFile(latin1, VirtualLogger::GenerateRecords(30));
    ASSERT_TRUE(Load(*m_window, latin1));
    EXPECT_EQ(m_window->Columns()->size(), 30u);
    EXPECT_EQ(m_window->FileName(), latin1);
    EXPECT_EQ(Title(), "lat\uFFFD.csv - KX470 Viewer");
    const LogColumns* shown = m_window->Columns();

    const QString asText = QFile::decodeName(QByteArray::fromStdString(latin1));
    ASSERT_TRUE(asText.contains(QChar::ReplacementCharacter));
    std::vector<std::string> messages;
    ModalScript script;
    for (int i = 0; i < 2; ++i) {
        script.Then([&messages](QWidget* top) {
            auto* box = qobject_cast<QMessageBox*>(top);
            ASSERT_NE(box, nullptr) << "expected a message box";
            messages.push_back(box->text().toStdString());
            box->accept();
        });
    }
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(asText)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
    EXPECT_FALSE(m_window->Reading());
    EXPECT_FALSE(m_window->OpenFile(asText));
    EXPECT_FALSE(m_window->Reading());
    EXPECT_TRUE(script.AllStepsRan());
    ASSERT_EQ(messages.size(), 2u) << testing::PrintToString(messages);
    for (const std::string& message : messages) {
        EXPECT_THAT(message, ::testing::HasSubstr("not valid in this system's character encoding"));
        EXPECT_THAT(message, ::testing::HasSubstr("lat\uFFFD.csv"));
    }
    EXPECT_EQ(m_window->Columns(), shown);
    EXPECT_EQ(m_window->FileName(), latin1);

    const QString bad = QFile::decodeName(QByteArray::fromStdString(dir.path().string())) + "/lat\uFFFD.png";
    EXPECT_THAT(m_window->ExportPicture(bad), ::testing::HasSubstr("not valid in this system's character encoding"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "lat\xe9.csv alone";
}

TEST_F(ViewerTest, ABadFileIsReportedAndTheViewStays) {
    ASSERT_TRUE(Load(*m_window, WriteLog(QStringLiteral("good.csv"), 500)));
    Plot()->ZoomIn();
    const render::PlotView view = Plot()->View();
    const LogColumns* columns = m_window->Columns();
    const QString bad = m_dir.filePath(QStringLiteral("bad.csv"));
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kCsvHeaderText.data());
        f.write("12,1.5,x");  // the battery is no number; the other fields are fine
        for (std::size_t i = 3; i <= kChannelCount; ++i) f.write(",0");
        f.write("\r\n");
    }
    std::string message;
    ModalScript script;
    script.Then(AcceptMessageBox(message));
    EXPECT_FALSE(Load(*m_window, bad));
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_NE(message.find("bad.csv, line 2, column 3"), std::string::npos) << message;
    EXPECT_EQ(Title(), "good.csv - KX470 Viewer");
    EXPECT_EQ(m_window->Columns(), columns);
    EXPECT_EQ(Plot()->View().x0, view.x0);
    EXPECT_EQ(Plot()->View().x1, view.x1);
}

TEST_F(ViewerTest, RemembersTheShownChannelsAndTheSize) {
    const QString path = WriteLog(QStringLiteral("log.csv"), 100);
    ASSERT_TRUE(Load(*m_window, path));
    const render::ChannelSet chosen = render::ChannelSet().set(0).set(9).set(27);
    m_window->SetShown(chosen);
    m_window->resize(900, 500);
    m_window->close();

    ViewerWindow again;
    EXPECT_EQ(again.Shown(), chosen);
    EXPECT_EQ(again.size(), QSize(900, 500));
    ASSERT_TRUE(Load(again, path));
    EXPECT_EQ(again.Shown(), chosen) << "a chosen set is kept for every file";
}

// The status bar's account of a read, empty when nothing is read.
std::string ReadingText(const ViewerWindow& window) {
    const auto* label = window.findChild<QLabel*>(QStringLiteral("reading"));
    return label && !label->isHidden() ? label->text().toStdString() : std::string();
}

QPushButton* CancelButton(const ViewerWindow& window) {
    return window.findChild<QPushButton*>(QStringLiteral("cancelReading"));
}

// A file is read while the window runs: OpenFile returns at once, the window goes on showing
// the earlier file, the status bar says how far the reading got and offers Cancel, and the
// file shows, all of it, once read.
TEST_F(ViewerTest, ReadsAFileWhileTheWindowRuns) {
    const QString earlier = WriteLog(QStringLiteral("earlier.csv"), 50);
    const std::vector<LogRecord> records = VirtualLogger::GenerateRecords(5000);
    const QString big = m_dir.filePath(QStringLiteral("big.csv"));
    WriteCsvFile(QFile::encodeName(big).toStdString(), records);
    const auto size = static_cast<std::size_t>(QFileInfo(big).size());
    ASSERT_GT(size, 2 * HeldReader::kBlock);
    HeldReader held(big);
    ViewerWindow window(nullptr, held.Reader());
    window.resize(1000, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(Load(window, earlier));
    const LogColumns* shown = window.Columns();
    EXPECT_EQ(ReadingText(window), "");
    EXPECT_TRUE(CancelButton(window)->isHidden());

    LoadWait loaded(window);
    ASSERT_TRUE(window.OpenFile(big));
    EXPECT_EQ(window.Columns(), shown);
    EXPECT_EQ(window.windowTitle().toStdString(), "earlier.csv - KX470 Viewer");
    EXPECT_EQ(ReadingText(window), "Reading big.csv...");
    // The events go on while the read is held after its first block: that block's share
    // reaches the status bar.
    const std::string first = "Reading big.csv: " + std::to_string(HeldReader::kBlock * 100 / size) + "%";
    EXPECT_TRUE(QTest::qWaitFor([&] { return ReadingText(window) == first; }, 30000)) << ReadingText(window);
    EXPECT_FALSE(CancelButton(window)->isHidden());
    EXPECT_TRUE(window.Reading());
    EXPECT_EQ(window.Columns(), shown);
    QApplication::processEvents();  // the status bar's layout
    const QImage reading = window.grab().toImage();
    EXPECT_TRUE(reading.save(Shot("viewer-reading")));

    held.Release();
    EXPECT_TRUE(loaded.Shown());
    EXPECT_FALSE(window.Reading());
    EXPECT_EQ(window.windowTitle().toStdString(), "big.csv - KX470 Viewer");
    ASSERT_NE(window.Columns(), nullptr);
    EXPECT_EQ(test::ColumnsDifference(*window.Columns(), test::ColumnsOf(records)), "");
    EXPECT_EQ(ReadingText(window), "");
    EXPECT_TRUE(CancelButton(window)->isHidden());
}

// What ends a read in progress: the read's thread is told to stop, its result never shows,
// and the window shows the earlier file, or the file opened instead.
TEST_F(ViewerTest, WhatEndsAReadInProgress) {
    const QString earlier = WriteLog(QStringLiteral("earlier.csv"), 50);
    const QString big = WriteLog(QStringLiteral("big.csv"), 5000);
    const QString other = WriteLog(QStringLiteral("other.csv"), 70);
    struct Case {
        const char* what;
        std::function<void(ViewerWindow&)> act;
        std::size_t records;  // shown afterwards
        QList<bool> loaded;   // fileLoaded, from the action on
    };
    const Case cases[] = {
        {"Cancel", [](ViewerWindow& w) { QTest::mouseClick(CancelButton(w), Qt::LeftButton); }, 50, {false}},
        {"another file", [&](ViewerWindow& w) { w.OpenFile(other); }, 70, {true}},
        {"closing the window", [](ViewerWindow& w) { w.close(); }, 50, {false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HeldReader held(big);
        ModalScript script;  // no dialog is expected
        {
            ViewerWindow window(nullptr, held.Reader());
            window.show();
            ASSERT_TRUE(Load(window, earlier));
            ASSERT_TRUE(window.OpenFile(big));
            ASSERT_TRUE(QTest::qWaitFor([&] { return ReadingText(window).starts_with("Reading big.csv: "); }, 30000));
            QSignalSpy loaded(&window, &ViewerWindow::fileLoaded);
            c.act(window);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Loader().Running(); }, 30000));
            EXPECT_FALSE(window.Reading());
            EXPECT_EQ(ReadingText(window), "");
            EXPECT_TRUE(held.SawCancel());
            QList<bool> signalled;
            for (const QList<QVariant>& args : loaded) signalled.append(args.front().toBool());
            EXPECT_EQ(signalled, c.loaded);
            ASSERT_NE(window.Columns(), nullptr);
            EXPECT_EQ(window.Columns()->size(), c.records);
        }
        EXPECT_TRUE(script.Unexpected().isEmpty()) << script.Unexpected().join(", ").toStdString();
    }
}

// A named pipe is refused at once with the reader's message, whether a writer comes or not (the
// reader would wait in open() for one, and the window with it). Ctrl+Q then ends the
// application's event loop, even in the middle of a read, and the read stops as the window goes.
TEST_F(ViewerTest, APipeIsRefusedAndCtrlQEndsTheEventLoop) {
    m_window.reset();  // the only window, as in kx470-view
    const QString pipe = m_dir.filePath(QStringLiteral("pipe.csv"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    LateWriter letGo(QFile::encodeName(pipe).toStdString());
    const QString big = WriteLog(QStringLiteral("big.csv"), 5000);
    HeldReader held(big);
    auto window = std::make_unique<ViewerWindow>(nullptr, held.Reader());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

    std::string message;
    ModalScript script;
    script.Then(AcceptMessageBox(message));
    EXPECT_FALSE(Load(*window, pipe));
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_THAT(message, ::testing::HasSubstr("pipe.csv: is a pipe, not a file"));
    EXPECT_EQ(window->Columns(), nullptr);
    EXPECT_EQ(window->windowTitle().toStdString(), "KX470 Viewer");

    ASSERT_TRUE(window->OpenFile(big));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ReadingText(*window).starts_with("Reading big.csv: "); }, 30000));
    window->activateWindow();  // the keys go to the active window; the message box was
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTimer::singleShot(0, window.get(), [&] { QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier); });
    QTimer hang;  // only there to end a loop that Ctrl+Q does not end
    hang.setSingleShot(true);
    QObject::connect(&hang, &QTimer::timeout, [] { QApplication::exit(1); });
    hang.start(30000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->Reading());
    window.reset();
    EXPECT_TRUE(held.SawCancel());
}

using test::DarkPalette;

double Lightness(QRgb pixel) { return QColor(pixel).lightnessF(); }

// A dark window palette (as a desktop theme sets it) gives a dark plot; pictures stay light.
// The selected channel is drawn on top of the others.
TEST_F(ViewerTest, TheThemeAndTheSelectedChannelShowInThePlot) {
    ASSERT_TRUE(Load(*m_window, WriteLog(QStringLiteral("themed.csv"), 300)));
    const auto corner = [&] { return Lightness(Plot()->grab().toImage().pixel(2, 2)); };
    EXPECT_GT(corner(), 0.9);
    m_window->setPalette(DarkPalette());
    QApplication::processEvents();
    EXPECT_EQ(Plot()->View().theme, render::Theme::Dark);
    EXPECT_LT(corner(), 0.2);
    EXPECT_GT(Lightness(Plot()->Picture(QSize(300, 200)).pixel(2, 2)), 0.9) << "a picture is light";
    m_window->setPalette(QPalette());
    QApplication::processEvents();
    EXPECT_GT(corner(), 0.9);

    Tree()->setCurrentItem(Item("DC 3", "Volts"));
    EXPECT_EQ(Plot()->Highlighted(), std::optional<std::size_t>(kDc1Volts + 4));
    Tree()->setCurrentItem(Item("DC 3"));
    EXPECT_FALSE(Plot()->Highlighted().has_value()) << "a group highlights nothing";
    Table()->setCurrentCell(0, 1);
    EXPECT_EQ(Plot()->Highlighted(), std::optional<std::size_t>(2)) << "ac1 volts, the table's first row";
}

// File > Title in Pictures puts a line above the plot: the file, the records, the run times.
TEST_F(ViewerTest, APictureMayCarryATitleLine) {
    ASSERT_TRUE(Load(*m_window, WriteLog(QStringLiteral("titled.csv"), 40)));
    const LogColumns& c = *m_window->Columns();
    EXPECT_EQ(m_window->PictureTitle().toStdString(), "titled.csv: records 1 to 40 of 40, run time " +
                                                          std::to_string(c.runtime.front()) + " to " +
                                                          std::to_string(c.runtime.back()));
    // Dark pixels in the strip the title takes, at the picture's left.
    const int strip = 2 * QFontMetrics(Plot()->font()).height();
    const auto inkAtTheTop = [&](bool titled) {
        m_window->findChild<QAction*>(QStringLiteral("titleInPictures"))->setChecked(titled);
        const QString path = m_dir.filePath(QStringLiteral("titled.png"));
        EXPECT_EQ(m_window->ExportPicture(path), "");
        const QImage picture(path);
        int dark = 0;
        for (int y = 0; y < strip; ++y) {
            for (int x = 0; x < picture.width() / 2; ++x) dark += picture.pixelColor(x, y).lightnessF() < 0.5;
        }
        return dark;
    };
    const int plain = inkAtTheTop(false);
    EXPECT_GT(inkAtTheTop(true), plain + 100) << "the title's letters";
}

// Export Records writes the records from A to B as the download wrote them: the very lines of
// the file. Print puts the report on the printer's page.
TEST_F(ViewerTest, ExportRecordsGivesTheFilesOwnLinesAndPrintAPage) {
    const QString source = WriteLog(QStringLiteral("source.csv"), 60);
    ASSERT_TRUE(Load(*m_window, source));
    const auto bytes = [](const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QList<QByteArray> lines = bytes(source).split('\n');
    const struct {
        const char* what;
        std::optional<std::size_t> a, b;
        std::size_t first, last;  // lines of records, counted from 0
    } cases[] = {
        {"A after B", 20, 4, 4, 21},
        {"A = B", 7, 7, 7, 8},
        {"no B: the records in view", 3, std::nullopt, 0, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Plot()->Fit();
        Plot()->SetCursorA(*c.a);
        Plot()->SetCursorB(c.b);
        const QString out = m_dir.filePath(QStringLiteral("out.csv"));
        ASSERT_EQ(m_window->ExportRecords(out), "");
        QByteArray expected = lines[0] + '\n';
        for (std::size_t i = c.first; i < c.last; ++i) expected += lines[static_cast<qsizetype>(i + 1)] + '\n';
        EXPECT_EQ(bytes(out), expected);
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString printed = m_dir.filePath(QStringLiteral("printed.pdf"));
    printer.setOutputFileName(printed);
    ASSERT_TRUE(m_window->PrintReport(printer));
    EXPECT_TRUE(bytes(printed).startsWith("%PDF"));
}

class Screenshots : public ViewerTest {
protected:
    // The demo site as its profile names it: the generator and inverter, the battery bank and
    // the solar panels, their volts, the bank's current and each one's power.
    void ShowTheSitesPower() {
        const QString profile = m_dir.filePath(QStringLiteral("site.json"));
        QFile f(profile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"({"names": {"ac1": "Generator", "ac2": "Inverter", "dc1": "Battery bank", "dc2": "Solar"}})");
        f.close();
        ASSERT_EQ(m_window->UseProfile(QFile::encodeName(profile).toStdString()), QString());
        render::ChannelSet shown;
        for (const std::size_t c : {2u, 8u, 9u}) shown.set(c);  // ac1 volts, dc1 volts, dc1 amps
        for (const std::size_t input : {0u, 2u, 3u}) shown.set(measure::PowerChannel(input));
        m_window->SetShown(shown);
    }
};

TEST_F(Screenshots, SavesTheViewerEmptyAndOnAZoomedFileWithTwoCursors) {
    QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")).clear();
    const QImage empty = m_window->grab().toImage();
    EXPECT_TRUE(empty.save(Shot("viewer-empty")));
    ASSERT_TRUE(Load(*m_window, WriteLog(QStringLiteral("demo.csv"), 5000)));
    ShowTheSitesPower();
    m_window->resize(1600, 900);
    QApplication::processEvents();
    // The morning: the generator's run with its sag, then the sun on the panels.
    const LogColumns& c = *m_window->Columns();
    render::PlotView v = Plot()->View();
    v.x0 = c.runtime[0];
    v.x1 = c.runtime[1100];
    Plot()->SetView(v);
    // Cursor B as it starts, cursor A as it stops: the energy of the run between them.
    Plot()->SetCursorA(318);
    Plot()->SetCursorB(0);
    const render::PlotLayout& l = Plot()->Frame().layout;
    const int y = l.panes.front().area.center().y();
    SendMouse(Plot(), QEvent::MouseMove, {l.areaLeft + l.x.width() * 9 / 10, y}, Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();  // the status bar's layout
    // The table scrolled to its end: the statistics and the charge and energy from A to B.
    Table()->horizontalScrollBar()->setValue(Table()->horizontalScrollBar()->maximum());
    const QImage shot = m_window->grab().toImage();
    EXPECT_TRUE(shot.save(Shot("viewer")));
    EXPECT_EQ(shot.size(), m_window->size());

    // The same with a dark theme, dc3 volts selected in the list.
    m_window->setPalette(DarkPalette());
    Tree()->setCurrentItem(Item("DC 3", "Volts"));
    QApplication::processEvents();
    EXPECT_TRUE(m_window->grab().toImage().save(Shot("viewer-dark")));
    m_window->setPalette(QPalette());
}

// The window filling the screen (the suite's 1920 x 1080, or KX470_TEST_SCREEN at a scale
// factor), both cursors set: every column of the table beside the plot where the screen has room.
TEST_F(Screenshots, SavesTheViewerFillingTheScreen) {
    m_window.reset();
    QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")).clear();
    ViewerWindow window;
    window.resize(window.screen()->availableGeometry().size());
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(Load(window, WriteLog(QStringLiteral("demo.csv"), 5000)));
    const LogColumns& c = *window.Columns();
    render::PlotView v = window.Plot()->View();
    v.x0 = c.runtime[1800];
    v.x1 = c.runtime[2400];
    window.Plot()->SetView(v);
    window.Plot()->SetCursorA(2200);
    window.Plot()->SetCursorB(1900);
    QApplication::processEvents();
    EXPECT_TRUE(window.grab().toImage().save(Shot("viewer-screen")));
}

// The report of what the window shows, as the window would print it: the view's records, its
// channels and both cursors, on an A4 page with margins of 15 mm.
TEST_F(Screenshots, SavesAReportPageOfTheView) {
    const QString path = WriteLog(QStringLiteral("bench run.csv"), 5000);
    ASSERT_TRUE(Load(*m_window, path));
    ShowTheSitesPower();
    const LogColumns& c = *m_window->Columns();
    render::PlotView v = Plot()->View();
    v.x0 = c.runtime[0];
    v.x1 = c.runtime[1100];
    Plot()->SetView(v);
    Plot()->SetCursorA(318);
    Plot()->SetCursorB(0);

    ReportContent content;
    content.title = QFileInfo(path).fileName();
    content.modified = QFileInfo(path).lastModified();
    content.columns = &c;
    content.view = Plot()->View();
    std::tie(content.first, content.last) = RecordsInView(c, content.view);
    content.cursorA = Plot()->CursorA();
    content.cursorB = Plot()->CursorB();
    constexpr int kDpi = 100;
    QImage page(QPageSize(QPageSize::A4).sizePixels(kDpi), QImage::Format_RGB32);
    page.setDotsPerMeterX(static_cast<int>(kDpi / 0.0254 + 0.5));
    page.setDotsPerMeterY(static_cast<int>(kDpi / 0.0254 + 0.5));
    page.fill(Qt::white);
    {
        QPainter painter(&page);
        const int margin = static_cast<int>(15 / 25.4 * kDpi);
        DrawReport(painter, page.rect().adjusted(margin, margin, -margin, -margin), content);
    }
    EXPECT_TRUE(page.save(Shot("report")));
}

}  // namespace
}  // namespace kx470::viewer
