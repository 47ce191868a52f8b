// SPDX-License-Identifier: GPL-3.0-or-later
// The main window as it starts: texts, layout, tab order, the status line, and how it ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QTest>

#include <functional>
#include <vector>

#include "tests/app/WindowFixture.h"

namespace kx470::test {
namespace {

using MainWindowTest = WindowFixture;

// A control's object name, the text it must show and its place in the window; both the text test
// and the layout tests read from this table.
struct ControlCase {
    const char* name;
    const char* text;
    QRect pixels;  // from its dialog-unit rectangle with 7 x 14 base units
};

// A dialog unit is a quarter of the base width and an eighth of the base height, so 1.75 pixels
// either way here. The sizes fit edges that are rounded one by one: a 50-unit button from 96 to
// 146 runs from 168 to 255.5, rounded to 256, and is 88 wide, while one from 150 to 200 runs from
// 262.5, rounded to 263, to 350 and is 87 wide.
const ControlCase kControls[] = {
    {"IDOK", "OK", QRect(168, 149, 88, 24)},
    {"IDCANCEL", "Cancel", QRect(263, 149, 87, 24)},
    {"IDC_DOWNLOAD", "Connect and Download", QRect(119, 67, 268, 24)},
    {"IDC_STATUS", "", QRect(58, 26, 408, 25)},
    {"IDC_RESET", "Reset Data", QRect(119, 100, 268, 24)},
};

// Finds a control by its Qt object name, or gives null if the window has no such child.
QWidget* Control(const CKX470Dlg& dlg, const char* name) { return dlg.findChild<QWidget*>(QString::fromLatin1(name)); }

TEST_F(MainWindowTest, StartsEmptyWithItsCaptionTextsAndIcon) {
    OpenWindow(10);
    EXPECT_EQ(m_dlg->windowTitle().toStdString(), "KX470");
    EXPECT_FALSE(m_dlg->windowIcon().isNull());
    EXPECT_FALSE(m_dlg->m_bSaved);
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(StatusShown(), "");
    EXPECT_TRUE(Button("IDOK")->isDefault());
    for (const char* other : {"IDCANCEL", "IDC_DOWNLOAD", "IDC_RESET"})
        EXPECT_FALSE(Button(other)->isDefault()) << other;
    for (const ControlCase& c : kControls) {
        // The status line is not a push button, so the cast gives null and skips it; its empty
        // text was checked above.
        if (auto* button = qobject_cast<QPushButton*>(Control(*m_dlg, c.name))) {
            EXPECT_EQ(button->text().toStdString(), c.text) << c.name;
        }
    }
    // The status line: sunken, plain text, no tab stop.
    EXPECT_EQ(StatusLine()->frameShadow(), QFrame::Sunken);
    // A sunken shadow is drawn only when the frame has a shape.
    EXPECT_NE(StatusLine()->frameShape(), QFrame::NoFrame);
    // Plain text keeps a message that looks like markup from being rendered as such.
    EXPECT_EQ(StatusLine()->textFormat(), Qt::PlainText);
    EXPECT_EQ(StatusLine()->focusPolicy(), Qt::NoFocus);
    // No minimise or maximise box; nothing was sent to the logger.
    EXPECT_FALSE(m_dlg->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(m_dlg->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(m_bus->Events().empty());
}

TEST_F(MainWindowTest, ControlsSitWhereTheirDialogUnitsPutThem) {
    OpenWindow(10);
    EXPECT_EQ(m_dlg->size(), QSize(534, 186));
    for (const ControlCase& c : kControls) {
        QWidget* control = Control(*m_dlg, c.name);
        ASSERT_NE(control, nullptr) << c.name;
        EXPECT_EQ(control->geometry(), c.pixels) << c.name;
        EXPECT_TRUE(control->isVisible()) << c.name;
        EXPECT_TRUE(control->isEnabled()) << c.name;
    }
}

TEST_F(MainWindowTest, ControlsStayPutWhenTheWindowIsResized) {
    OpenWindow(10);
    // Larger both ways, then smaller than the area the controls cover, then taller only. Even
    // where a control no longer fits into the window, it must keep its place and size.
    for (const QSize size : {QSize(900, 600), QSize(200, 80), QSize(534, 400)}) {
        m_dlg->resize(size);
        // Lets pending layout and resize events run, so that a control moved by them would be
        // noticed.
        QApplication::processEvents();
        EXPECT_EQ(m_dlg->size(), size) << "the window is resizable";
        for (const ControlCase& c : kControls) {
            EXPECT_EQ(Control(*m_dlg, c.name)->geometry(), c.pixels)
                << c.name << " at " << size.width() << "x" << size.height();
        }
    }
}

TEST_F(MainWindowTest, FocusStartsOnOkAndTabFollowsCreationOrder) {
    OpenWindow(10);
    m_dlg->activateWindow();
    // Keyboard focus is given to the active window only, so the focus checks have to wait for
    // activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    EXPECT_EQ(QApplication::focusWidget(), Button("IDOK"));
    // The status line is skipped: it takes no focus.
    for (const char* next : {"IDCANCEL", "IDC_DOWNLOAD", "IDC_RESET", "IDOK"}) {
        // The key goes to whichever control has the focus now, so each step starts where the last
        // one ended. The final step from Reset Data back to OK shows that the order wraps around.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), Button(next)) << "Tab to " << next;
    }
}

// One way to end the window and the dialog result it must leave.
struct EndCase {
    const char* name;
    std::function<void(CKX470Dlg&)> act;
    int result;
};

TEST_F(MainWindowTest, OkCancelEnterSpaceEscapeAndTheCloseBoxEndTheWindow) {
    // The key cases start with the focus on OK, so that Enter and Space have a known button to
    // press.
    const auto focusOk = [](CKX470Dlg& dlg) {
        dlg.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dlg));
        ASSERT_EQ(QApplication::focusWidget(), dlg.findChild<QPushButton*>(QStringLiteral("IDOK")));
    };
    const EndCase cases[] = {
        {"Enter",
         [&](CKX470Dlg& d) {
             focusOk(d);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
         },
         QDialog::Accepted},
        {"keypad Enter",
         [&](CKX470Dlg& d) {
             focusOk(d);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
         },
         QDialog::Accepted},
        {"Space on OK",
         [&](CKX470Dlg& d) {
             focusOk(d);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
         },
         QDialog::Accepted},
        {"Escape",
         [&](CKX470Dlg& d) {
             focusOk(d);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
         },
         QDialog::Rejected},
        {"OK",
         [](CKX470Dlg& d) { QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("IDOK")), Qt::LeftButton); },
         QDialog::Accepted},
        {"Cancel",
         [](CKX470Dlg& d) { QTest::mouseClick(d.findChild<QPushButton*>(QStringLiteral("IDCANCEL")), Qt::LeftButton); },
         QDialog::Rejected},
        {"close box", [](CKX470Dlg& d) { EXPECT_TRUE(d.close()); }, QDialog::Rejected},
    };
    for (const EndCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case ends its window, so the next one needs a new one.
        OpenWindow(10);
        c.act(*m_dlg);
        EXPECT_FALSE(m_dlg->isVisible());
        // Ending the dialog hides it without destroying it, so the result can still be read.
        EXPECT_EQ(m_dlg->result(), c.result);
        EXPECT_EQ(Status(), "") << "ending the window changes nothing";
        EXPECT_TRUE(m_bus->Events().empty()) << "nothing is sent on the way out";
    }
}

// In a dialog a focused push button takes Enter ahead of the default button. Reset suits this test
// because its refusal leaves a text to check, whereas OK would have closed the window.
TEST_F(MainWindowTest, EnterOnAnotherFocusedButtonPressesThatButton) {
    OpenWindow(10);
    m_dlg->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.get()));
    Button("IDC_RESET")->setFocus();
    QTest::keyClick(Button("IDC_RESET"), Qt::Key_Return);
    EXPECT_TRUE(m_dlg->isVisible());
    EXPECT_EQ(Status(), "Data has not been downloade and saved");
}

}  // namespace
}  // namespace kx470::test
