// SPDX-License-Identifier: GPL-3.0-or-later
// "View Records..." in the window's menu: the viewer on the file the last download wrote, or an
// empty viewer when nothing was written in this run; one viewer per window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "tests/app/ModalScript.h"
#include "tests/app/WindowFixture.h"
#include "viewer/ViewerWindow.h"

namespace kx470::test {
namespace {

using ViewRecordsTest = WindowFixture;

viewer::ViewerWindow* Viewer(QWidget* window) { return window->findChild<viewer::ViewerWindow*>(); }

// The viewer reads its file while the window runs: waits (generously) until it is read.
bool FileShown(QSignalSpy& loaded) {
    if (loaded.isEmpty()) loaded.wait(30000);
    return !loaded.isEmpty() && loaded.back().front().toBool();
}

TEST_F(ViewRecordsTest, OpensTheViewerOnTheFileJustSaved) {
    OpenWindow(300);
    QAction* view = m_dlg->findChild<QAction*>(QStringLiteral("IDM_VIEWRECORDS"));
    ASSERT_NE(view, nullptr);

    view->trigger();  // nothing downloaded yet: an empty viewer, ready for Open
    viewer::ViewerWindow* viewer = Viewer(m_dlg.get());
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_FALSE(viewer->isModal());
    EXPECT_TRUE(viewer->isWindow());
    EXPECT_EQ(viewer->Columns(), nullptr);
    EXPECT_EQ(viewer->windowTitle().toStdString(), "KX470 Viewer");

    const QString first = DownloadToNewFile();
    ASSERT_TRUE(m_dlg->m_bSaved);
    // Chosen from the menu a right click opens, as a user would.
    ModalScript script;
    script.Then([](QWidget* top) {
        auto* menu = qobject_cast<QMenu*>(top);
        ASSERT_NE(menu, nullptr);
        QTimer::singleShot(0, menu, [menu] {
            menu->setActiveAction(menu->actions().front());
            QTest::keyClick(menu, Qt::Key_Return);
        });
    });
    QSignalSpy loaded(viewer, &viewer::ViewerWindow::fileLoaded);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), m_dlg->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(m_dlg.get(), &event);
    QTest::qWait(20);
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_TRUE(script.Unexpected().isEmpty());
    EXPECT_EQ(Viewer(m_dlg.get()), viewer) << "one viewer per window";
    EXPECT_TRUE(FileShown(loaded));
    EXPECT_EQ(viewer->FilePath(), first);
    ASSERT_NE(viewer->Columns(), nullptr);
    EXPECT_EQ(viewer->Columns()->size(), 300u);

    // Closed and chosen again after a second download: the latest file.
    viewer->close();
    const QString second = DownloadToNewFile();
    loaded.clear();
    view->trigger();
    EXPECT_EQ(m_dlg->findChildren<viewer::ViewerWindow*>().size(), 1);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(FileShown(loaded));
    EXPECT_EQ(viewer->FilePath(), second);
    EXPECT_EQ(viewer->windowTitle().toStdString(), "download-2.csv - KX470 Viewer");

    // A download that is not saved leaves the last written file the one to view.
    AnswerSaveAs(std::nullopt);
    m_dlg->OnDownload();
    EXPECT_FALSE(m_dlg->m_bSaved);
    loaded.clear();
    view->trigger();
    EXPECT_TRUE(FileShown(loaded));
    EXPECT_EQ(viewer->FilePath(), second);
}

}  // namespace
}  // namespace kx470::test
