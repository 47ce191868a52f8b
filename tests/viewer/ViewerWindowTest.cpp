// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer window offscreen, on files written by the product's own CSV writer: opening,
// channels, zoom, the cursor readout against the file's text, pictures, a bad file, settings.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QSettings>
#include <QSvgRenderer>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "viewer/Channels.h"
#include "logfile/CsvWriter.h"
#include "tests/app/ModalScript.h"
#include "tests/support/FileSizeLimit.h"
#include "viewer/PlotWidget.h"
#include "viewer/ViewerWindow.h"
#include "sim/VirtualLogger.h"

namespace kx470::viewer {
namespace {

using test::ModalScript;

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

void SendMouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent e(type, at, w->mapToGlobal(at), button, buttons, modifiers);
    QApplication::sendEvent(w, &e);
}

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
    QTableWidget* Table() const { return m_window->findChild<QTableWidget*>(QStringLiteral("values")); }
    QTreeWidget* Tree() const { return m_window->findChild<QTreeWidget*>(QStringLiteral("channels")); }
    std::string Title() const { return m_window->windowTitle().toStdString(); }
    std::string CursorText() const {
        return m_window->findChild<QLabel*>(QStringLiteral("cursor"))->text().toStdString();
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
    ASSERT_TRUE(m_window->OpenFile(WriteLog(QStringLiteral("first.csv"), 300)));
    EXPECT_EQ(Title(), "first.csv - KX470 Viewer");
    ASSERT_NE(m_window->Columns(), nullptr);
    EXPECT_EQ(m_window->Columns()->size(), 300u);
    // Generated records: every AC and DC volts channel changes.
    EXPECT_EQ(m_window->Shown(), DefaultChannels(*m_window->Columns()));
    EXPECT_EQ(m_window->Shown().count(), 12u);
    EXPECT_EQ(Table()->rowCount(), 12);
    EXPECT_EQ(Table()->item(0, 0)->text().toStdString(), "ac1 volts");

    const QString second = WriteLog(QStringLiteral("second.csv"), 40);
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(second)});
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_window.get(), &drop);
    EXPECT_EQ(Title(), "second.csv - KX470 Viewer");
    EXPECT_EQ(m_window->Columns()->size(), 40u);

    // A file of no records (the header alone) opens too.
    const QString none = WriteLog(QStringLiteral("none.csv"), 0);
    ASSERT_TRUE(m_window->OpenFile(none));
    EXPECT_EQ(m_window->Columns()->size(), 0u);
    EXPECT_EQ(m_window->findChild<QLabel*>(QStringLiteral("range"))->text().toStdString(), "No records in view");
    EXPECT_FALSE(m_window->grab().isNull());
    SendMouse(Plot(), QEvent::MouseMove, Plot()->rect().center(), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(Plot()->CursorRecord().has_value());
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
    m_window->findChild<QAction*>(QStringLiteral("open"))->trigger();
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_EQ(filters, QStringList({QStringLiteral("CSV Files (*.csv)"), QStringLiteral("All Files (*)")}));
    EXPECT_EQ(Title(), "asked.csv - KX470 Viewer");
    EXPECT_EQ(m_window->Columns()->size(), 25u);
}

TEST_F(ViewerTest, ChannelsToggleInTheListAndByGroup) {
    ASSERT_TRUE(m_window->OpenFile(WriteLog(QStringLiteral("log.csv"), 300)));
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
    EXPECT_EQ(Item("DC 1")->checkState(0), Qt::Checked);           // volts and amps
    Item("DC 1", "Volts")->setCheckState(0, Qt::Unchecked);
    EXPECT_EQ(Item("DC 1")->checkState(0), Qt::PartiallyChecked);
    EXPECT_EQ(Plot()->View().shown, m_window->Shown());
    EXPECT_EQ(static_cast<std::size_t>(Table()->rowCount()), m_window->Shown().count());
}

TEST_F(ViewerTest, ZoomsToARangeByMouseAndKeysAndFits) {
    ASSERT_TRUE(m_window->OpenFile(WriteLog(QStringLiteral("log.csv"), 2000)));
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
    EXPECT_EQ(m_window->findChild<QLabel*>(QStringLiteral("range"))->text().toStdString(),
              "Records " + std::to_string(first + 1) + " to " + std::to_string(last) + " of 2000 in view");

    // A left drag pans by what the mouse moved.
    const int grab = left + 50;  // the view moves right by 50 pixels' worth, not to the end
    SendMouse(Plot(), QEvent::MouseButtonPress, {grab, y}, Qt::LeftButton, Qt::LeftButton);
    SendMouse(Plot(), QEvent::MouseMove, {left, y}, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(Plot()->View().quickLines) << "quick while dragging";
    SendMouse(Plot(), QEvent::MouseButtonRelease, {left, y}, Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(Plot()->View().quickLines);
    const double span = zoomed.x1 - zoomed.x0;
    EXPECT_NEAR(Plot()->View().x0 - zoomed.x0, (grab - left) * span / Plot()->Frame().layout.x.width(), 1e-9 * span);
    EXPECT_DOUBLE_EQ(Plot()->View().x1 - Plot()->View().x0, span);

    Plot()->setFocus();
    const render::PlotView before = Plot()->View();
    QTest::keyClick(Plot(), Qt::Key_Plus);
    EXPECT_LT(Plot()->View().x1 - Plot()->View().x0, before.x1 - before.x0);
    QTest::keyClick(Plot(), Qt::Key_Right);
    QTest::keyClick(Plot(), Qt::Key_Left);
    QTest::keyClick(Plot(), Qt::Key_Home);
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
    QTest::keyClick(Plot(), Qt::Key_Left);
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
    ASSERT_TRUE(m_window->OpenFile(path));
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
        SendMouse(Plot(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
        ASSERT_EQ(Plot()->CursorRecord(), record);

        const std::vector<std::string>& line = csv[record + 1];
        EXPECT_EQ(CursorText(), "Record " + std::to_string(record + 1) + ", run time " + line[0]);
        ASSERT_EQ(Table()->rowCount(), 28);
        for (int row = 0; row < 28; ++row) {
            const std::string name = Table()->item(row, 0)->text().toStdString();
            const auto c = static_cast<std::size_t>(
                std::find_if(kChannels.begin(), kChannels.end(), [&](const ChannelInfo& i) { return i.name == name; }) -
                kChannels.begin());
            ASSERT_LT(c, kChannelCount) << name;
            EXPECT_EQ(Table()->item(row, 1)->text().toStdString(), ShownFromCsv(line[c + 1], c)) << name;
        }
    }
    SendMouse(Plot(), QEvent::MouseMove, {2, 2}, Qt::NoButton, Qt::NoButton);  // off the panes
    EXPECT_FALSE(Plot()->CursorRecord().has_value());
    EXPECT_EQ(Table()->item(0, 1)->text().toStdString(), "");
}

TEST_F(ViewerTest, ARunTimeThatGoesBackwardsIsDrawnByRecord) {
    // Two downloads in one file: the second one's run time starts again.
    std::vector<LogRecord> records = VirtualLogger::GenerateRecords(600);
    const std::vector<LogRecord> second = VirtualLogger::GenerateRecords(400);
    records.insert(records.end(), second.begin(), second.end());
    const QString path = m_dir.filePath(QStringLiteral("two downloads.csv"));
    WriteCsvFile(QFile::encodeName(path).toStdString(), records);
    ASSERT_TRUE(m_window->OpenFile(path));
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
    SendMouse(Plot(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(Plot()->CursorRecord(), 700u);
    EXPECT_EQ(CursorText(), "Record 701, run time " + CsvFields(path)[701][0]);
}

TEST_F(ViewerTest, ExportsPngAndSvgAndCopies) {
    EXPECT_FALSE(m_window->ExportPicture(m_dir.filePath(QStringLiteral("none.png"))).empty()) << "nothing open";
    ASSERT_TRUE(m_window->OpenFile(WriteLog(QStringLiteral("log.csv"), 500)));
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
    ASSERT_TRUE(m_window->OpenFile(WriteLog(QStringLiteral("log.csv"), 500)));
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
                  QStringList()) << name;
    }

    // Through the menu: the reason in a message box, and a new name leaves no file at all.
    ModalScript script;
    QString shown;
    script.Then([&](QWidget* top) {
        auto* dialog = qobject_cast<QFileDialog*>(top);
        ASSERT_NE(dialog, nullptr) << "expected the file dialog";
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(m_dir.filePath(QStringLiteral("new.png")));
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

// A name Qt could only decode with U+FFFD is not the file's name: refused, nothing written.
TEST_F(ViewerTest, ANameThatCannotStandForTheFileIsRefused) {
    ASSERT_TRUE(m_window->OpenFile(WriteLog(QStringLiteral("log.csv"), 50)));
    const QString bad = m_dir.filePath(QStringLiteral("lat\uFFFD.png"));
    EXPECT_THAT(m_window->ExportPicture(bad), ::testing::HasSubstr("not valid in this system's character encoding"));
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).filter(QStringLiteral(".png")), QStringList());
}

TEST_F(ViewerTest, ABadFileIsReportedAndTheViewStays) {
    ASSERT_TRUE(m_window->OpenFile(WriteLog(QStringLiteral("good.csv"), 500)));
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
    script.Then([&message](QWidget* top) {
        auto* box = qobject_cast<QMessageBox*>(top);
        ASSERT_NE(box, nullptr) << "expected a message box";
        message = box->text().toStdString();
        box->accept();
    });
    EXPECT_FALSE(m_window->OpenFile(bad));
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_NE(message.find("bad.csv, line 2, column 3"), std::string::npos) << message;
    EXPECT_EQ(Title(), "good.csv - KX470 Viewer");
    EXPECT_EQ(m_window->Columns(), columns);
    EXPECT_EQ(Plot()->View().x0, view.x0);
    EXPECT_EQ(Plot()->View().x1, view.x1);
}

TEST_F(ViewerTest, RemembersTheShownChannelsAndTheSize) {
    const QString path = WriteLog(QStringLiteral("log.csv"), 100);
    ASSERT_TRUE(m_window->OpenFile(path));
    const render::ChannelSet chosen = render::ChannelSet().set(0).set(9).set(27);
    m_window->SetShown(chosen);
    m_window->resize(900, 500);
    m_window->close();

    ViewerWindow again;
    EXPECT_EQ(again.Shown(), chosen);
    EXPECT_EQ(again.size(), QSize(900, 500));
    ASSERT_TRUE(again.OpenFile(path));
    EXPECT_EQ(again.Shown(), chosen) << "a chosen set is kept for every file";
}

TEST_F(ViewerTest, Screenshots) {
    QSettings(QStringLiteral("kx470"), QStringLiteral("kx470-view")).clear();
    const QImage empty = m_window->grab().toImage();
    EXPECT_TRUE(empty.save(Shot("viewer-empty")));
    ASSERT_TRUE(m_window->OpenFile(WriteLog(QStringLiteral("demo.csv"), 5000)));
    Item("AC 1", "Amps")->setCheckState(0, Qt::Checked);
    Item("Temperature")->setCheckState(0, Qt::Checked);
    // About 150 records, where single records can be told apart.
    const LogColumns& c = *m_window->Columns();
    render::PlotView v = Plot()->View();
    v.x0 = c.runtime[2000];
    v.x1 = c.runtime[2150];
    Plot()->SetView(v);
    const render::PlotLayout& l = Plot()->Frame().layout;
    SendMouse(Plot(), QEvent::MouseMove, {l.areaLeft + l.x.width() / 2, l.panes.front().area.center().y()},
              Qt::NoButton, Qt::NoButton);
    QApplication::processEvents();  // the status bar's layout
    const QImage shot = m_window->grab().toImage();
    EXPECT_TRUE(shot.save(Shot("viewer")));
    EXPECT_EQ(shot.size(), m_window->size());
    EXPECT_NE(shot, empty);
}

}  // namespace
}  // namespace kx470::viewer
