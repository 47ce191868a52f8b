// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: what it shows, and how it opens from the window's context menu and from F1.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "app/aboutdlg.h"
#include "tests/app/ModalScript.h"
#include "tests/app/WindowFixture.h"

namespace kx470::test {
namespace {

// Gathers child labels at any depth and skips those without text. A QLabel holds either text or a
// picture, so the icon's label drops out and only the written lines are left. Callers index the
// result, so the order in which the labels were added to their parent matters.
std::vector<std::string> LabelTexts(const QWidget& w) {
    std::vector<std::string> texts;
    for (const QLabel* label : w.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) texts.push_back(label->text().toStdString());
    }
    return texts;
}

// Checks the About box and ends it with its OK button.
void CheckAndCloseAboutBox(QWidget* top, int* shown) {
    // The cast gives null for a widget of another class. The ASSERT then returns from this helper
    // only, with the counter untouched, so the caller still has to compare the count.
    auto* about = qobject_cast<CAboutDlg*>(top);
    ASSERT_NE(about, nullptr) << "expected the About box, got " << top->metaObject()->className();
    EXPECT_EQ(about->windowTitle().toStdString(), "About KX470");
    ++*shown;
    // Clicking OK ends the modal loop, which lets the call that opened the box return to the test.
    QTest::mouseClick(about->findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton);
}

TEST(AboutBoxTest, ShowsIconNameVersionAndOk) {
    CAboutDlg dlg;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.windowTitle().toStdString(), "About KX470");
    EXPECT_EQ(dlg.size(), QSize(298, 109));
    // Equal minimum and maximum sizes are what keep the user from resizing a Qt window.
    EXPECT_EQ(dlg.minimumSize(), dlg.maximumSize()) << "a fixed frame";

    const std::vector<std::string> texts = LabelTexts(dlg);
    // An ASSERT, since the lines below index both entries.
    ASSERT_EQ(texts.size(), 2U);
    EXPECT_EQ(texts[0], "KX470, Version 1.0");
    EXPECT_FALSE(texts[1].empty());

    const auto* icon = dlg.findChild<QLabel*>(QStringLiteral("IDR_MAINFRAME"));
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->pixmap().isNull());
    EXPECT_EQ(icon->geometry().topLeft(), QPoint(25, 25));
    EXPECT_FALSE(dlg.windowIcon().isNull());

    auto* ok = dlg.findChild<QPushButton*>(QStringLiteral("IDOK"));
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text().toStdString(), "OK");
    // The default button is the one Enter presses in a QDialog.
    EXPECT_TRUE(ok->isDefault());
    // The button ends at 198 + 87 = 285 across and 72 + 24 = 96 down, which leaves 13 pixels to
    // the right and bottom edges of the 298 x 109 box.
    EXPECT_EQ(ok->geometry(), QRect(198, 72, 87, 24));
}

TEST(AboutBoxTest, OkEnterAndEscapeEndIt) {
    const std::pair<const char*, Qt::Key> keys[] = {{"Enter", Qt::Key_Return}, {"Escape", Qt::Key_Escape}};
    for (const auto& [name, key] : keys) {
        CAboutDlg dlg;
        ModalScript script;
        // The key is copied into a capture of its own, because C++ before C++20 does not let a
        // lambda capture a structured binding. The step has to be queued before exec(), which
        // blocks until the box ends.
        script.Then([key = key](QWidget* top) { QTest::keyClick(top, key); });
        dlg.exec();
        EXPECT_TRUE(script.AllStepsRan()) << name;
        EXPECT_FALSE(dlg.isVisible()) << name;
    }
}

using AboutCommandTest = WindowFixture;

// For each target the menu and then the About box must come and go inside the one sendEvent call,
// as the script is checked straight after it. The first step handles the menu, the second the box
// that the chosen item opens.
TEST_F(AboutCommandTest, ARightClickAnywhereOffersTheAboutItem) {
    OpenWindow(10);
    m_dlg->m_strStatus = QStringLiteral("earlier text");
    // Copies m_strStatus to the visible line, so that the checks at the end can tell whether the
    // menu or the box disturbed either of them.
    m_dlg->UpdateData(false);
    int shown = 0;
    // A right click on a child, on the status line and on the window itself.
    for (QWidget* target : {static_cast<QWidget*>(StatusLine()), static_cast<QWidget*>(Button("IDC_DOWNLOAD")),
                            static_cast<QWidget*>(m_dlg.get())}) {
        SCOPED_TRACE(target->objectName().toStdString());
        ModalScript script;
        script
            .Then([](QWidget* top) {
                auto* menu = qobject_cast<QMenu*>(top);
                ASSERT_NE(menu, nullptr) << "expected the context menu";
                const QList<QAction*> actions = menu->actions();
                ASSERT_EQ(actions.size(), 2);
                EXPECT_EQ(actions[0]->text().toStdString(), "&View Records...");
                EXPECT_EQ(actions[1]->text().toStdString(), "&About KX470...");
                // Choose the item once this step has returned: the About box it opens blocks.
                QTimer::singleShot(0, menu, [menu, action = actions[1]] {
                    // Return triggers the active item, so the item is made active first. With the
                    // menu as the timer's context object, the call is dropped if the menu is gone
                    // by then.
                    menu->setActiveAction(action);
                    QTest::keyClick(menu, Qt::Key_Return);
                });
            })
            .Then([&shown](QWidget* top) { CheckAndCloseAboutBox(top, &shown); });
        const QPoint at(5, 5);
        // The event carries the same point twice, relative to the target and on the screen, so
        // both have to come from the same widget.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
        EXPECT_TRUE(script.AllStepsRan());
        EXPECT_TRUE(script.Unexpected().isEmpty());
    }
    // The counter runs on over the loop: three targets, one box each.
    EXPECT_EQ(shown, 3);
    EXPECT_EQ(Status(), "earlier text");
    EXPECT_EQ(StatusShown(), "earlier text");
    EXPECT_FALSE(m_dlg->m_bSaved);
    EXPECT_TRUE(m_dlg->isVisible());
}

TEST_F(AboutCommandTest, F1OpensTheAboutBox) {
    OpenWindow(10);
    m_dlg->activateWindow();
    // Without an active window QApplication::focusWidget() is null, and there would be nothing to
    // send the key to.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    int shown = 0;
    ModalScript script;
    script.Then([&shown](QWidget* top) { CheckAndCloseAboutBox(top, &shown); });
    // The key goes to the focused widget, as a real key press would, and not to the window
    // directly.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(script.Unexpected().isEmpty());
    EXPECT_EQ(Status(), "");
    EXPECT_TRUE(m_dlg->isVisible()) << "the About box ends, the window goes on";
}

// Shift+F10 opens the window's menu as the Menu key does, for keyboards that have none.
TEST_F(AboutCommandTest, ShiftF10OpensTheMenuFromTheKeyboard) {
    OpenWindow(10);
    m_dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    QStringList items;
    ModalScript script;
    script.Then([&items](QWidget* top) {
        auto* menu = qobject_cast<QMenu*>(top);
        ASSERT_NE(menu, nullptr) << "expected the context menu";
        for (const QAction* a : menu->actions()) items << a->text();
        // Closes the menu with nothing chosen, so no second dialog follows and one step is enough.
        menu->close();
    });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10, Qt::ShiftModifier);
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_EQ(items.join(QLatin1Char('|')).toStdString(), "&View Records...|&About KX470...");
}

// What a screen reader reads: every control named, the status line as "Status" with its text
// as the description, which follows the line; the line is a notification, which Orca speaks
// when it is told the line was shown (what the window tells it: StatusSpeech.*).
TEST_F(AboutCommandTest, TheWindowsControlsAndItsStatusLineAreNamed) {
    OpenWindow(10);
    for (QWidget* w : m_dlg->findChildren<QWidget*>()) {
        // Widgets that cannot take the focus are passed over here; the status line is checked by
        // itself below.
        if (w->focusPolicy() == Qt::NoFocus) continue;
        const QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(accessible, nullptr);
        EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty()) << w->objectName().toStdString();
    }
    const QAccessibleInterface* status = QAccessible::queryAccessibleInterface(StatusLine());
    EXPECT_EQ(status->text(QAccessible::Name).toStdString(), "Status");
    EXPECT_EQ(status->role(), QAccessible::Notification);
    m_dlg->m_strStatus = QStringLiteral("Reading records: 3 of 10");
    m_dlg->UpdateData(false);
    // The interface was fetched before the text changed, so this shows that the description is
    // kept up to date with the line.
    EXPECT_EQ(status->text(QAccessible::Description).toStdString(), "Reading records: 3 of 10");
    CAboutDlg about(m_dlg.get());
    const QAccessibleInterface* icon =
        QAccessible::queryAccessibleInterface(about.findChild<QWidget*>(QStringLiteral("IDR_MAINFRAME")));
    EXPECT_FALSE(icon->text(QAccessible::Name).isEmpty());
}

}  // namespace
}  // namespace kx470::test
