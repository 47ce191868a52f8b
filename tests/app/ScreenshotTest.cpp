// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures of the window and the About box for a reviewer, written to the build folder
// (screenshots/). They show the layout as the offscreen platform draws it.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTest>

#include "app/aboutdlg.h"
#include "tests/app/WindowFixture.h"

namespace kx470::test {
namespace {

QString SaveShot(QWidget& widget, const char* name) {
    QDir().mkpath(QStringLiteral(KX470_SCREENSHOT_DIR));
    const QString path = QStringLiteral(KX470_SCREENSHOT_DIR "/%1.png").arg(QString::fromLatin1(name));
    EXPECT_TRUE(widget.grab().save(path)) << path.toStdString();
    return path;
}

using Screenshots = WindowFixture;

TEST_F(Screenshots, SavesTheWindowBeforeAndAfterADownloadAndTheAboutBox) {
    OpenWindow(300);
    const QString start = SaveShot(*m_dlg, "kx470-start");
    DownloadToNewFile();
    const QString written = SaveShot(*m_dlg, "kx470-records-written");

    CAboutDlg about(m_dlg.get());
    about.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
    const QString aboutShot = SaveShot(about, "about");

    EXPECT_EQ(QImage(start).size(), m_dlg->size());
    EXPECT_EQ(QImage(written).size(), m_dlg->size());
    EXPECT_EQ(QImage(aboutShot).size(), about.size());
    // The two window pictures differ by the status text only.
    EXPECT_NE(QImage(start), QImage(written));
}

}  // namespace
}  // namespace kx470::test
