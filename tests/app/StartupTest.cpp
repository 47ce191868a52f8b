// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up and end: the window runs modally inside InitInstance and is gone when it returns.
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <QTimer>

#include "app/kx470.h"
#include "app/kx470dlg.h"
#include "sim/SimBus.h"
#include "tests/app/ModalScript.h"

namespace kx470::test {
namespace {

TEST(StartupTest, InitInstanceRunsTheWindowAndReturnsFalseWithTheLinkClosed) {
    auto bus = SimBus::WithLogger(1);
    CKX470App app;
    app.SetBackend(bus);

    QPointer<CKX470Dlg> window;
    bool wasOpenDuringTheRun = false;
    ModalScript script;
    script.Then([&](QWidget* top) {
        window = qobject_cast<CKX470Dlg*>(top);
        ASSERT_FALSE(window.isNull()) << "expected the main window";
        EXPECT_EQ(window->windowTitle().toStdString(), "KX470");
        EXPECT_EQ(window->parentWidget(), nullptr);
        EXPECT_EQ(window->m_strStatus.toStdString(), "");
        // A download leaves the connection open; then the user presses Escape.
        QTimer::singleShot(0, window, [&] {
            window->SetSaveAsQuestion([](QWidget*) { return std::optional<QString>(); });
            window->OnDownload();
            wasOpenDuringTheRun = bus->IsOpen(0);
            QTest::keyClick(window, Qt::Key_Escape);
        });
    });
    EXPECT_FALSE(app.InitInstance());
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_TRUE(wasOpenDuringTheRun);
    EXPECT_TRUE(window.isNull()) << "the window is destroyed when InitInstance returns";
    EXPECT_FALSE(bus->IsOpen(0)) << "and with it the logger link";
}

}  // namespace
}  // namespace kx470::test
