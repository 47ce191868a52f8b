// SPDX-License-Identifier: GPL-3.0-or-later
// The real Save-As dialog, as the user meets it.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/savefiledialog.h"
#include "tests/app/ModalScript.h"
#include "tests/app/WindowFixture.h"

namespace kx470::test {
namespace {

// Reports a wrong widget and gives null for it. The ASSERT macros need a function that returns
// void, so callers that want to stop there check the pointer themselves.
QFileDialog* AsFileDialog(QWidget* top) {
    auto* dlg = qobject_cast<QFileDialog*>(top);
    EXPECT_NE(dlg, nullptr) << "expected the Save-As dialog, got " << top->metaObject()->className();
    return dlg;
}

void Touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Whether the dialog lists `name` as a file the user can pick, once its folder is read.
bool ListsAsChoosable(QFileDialog* dlg, const QString& name) {
    // This model belongs to Qt's own file dialog. If there is none, nothing can be looked up and
    // the answer is no.
    auto* model = dlg->findChild<QFileSystemModel*>();
    if (!model) return false;
    // The folder is read in the background; data.csv passes every filter, so once it shows,
    // the folder has been read.
    const QString csv = dlg->directory().absoluteFilePath(QStringLiteral("data.csv"));
    QElapsedTimer waited;
    waited.start();
    // Events are handled in slices of up to 20 ms so that the folder's contents can reach the
    // model. After 5 seconds the wait is given up, and a name that is still missing then counts as
    // not listed.
    while (!model->index(csv).isValid() && waited.elapsed() < 5000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const QModelIndex file = model->index(dlg->directory().absoluteFilePath(name));
    if (!file.isValid()) return false;
    // A name that does not pass the filter is either left out or shown greyed out.
    return (model->flags(file) & Qt::ItemIsEnabled) && QDir::match(model->nameFilters(), name);
}

TEST(SaveFileDialogTest, AsksInSaveModeWithAnEmptyNameAndBothFilters) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // One name that fits the CSV filter, one without a dot and one with another suffix.
    for (const char* name : {"data.csv", "README", "notes.txt"}) Touch(dir.filePath(QString::fromLatin1(name)));

    // Set as the last thing before the dialog is rejected, so a step that stopped early at a
    // failed ASSERT does not go unnoticed.
    bool checked = false;
    ModalScript script;
    script.Then([&](QWidget* top) {
        QFileDialog* dlg = AsFileDialog(top);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->acceptMode(), QFileDialog::AcceptSave);
        EXPECT_EQ(dlg->defaultSuffix().toStdString(), "csv");
        EXPECT_TRUE(dlg->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_FALSE(dlg->testOption(QFileDialog::DontConfirmOverwrite)) << "asks before replacing a file";
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        EXPECT_TRUE(name->text().isEmpty());

        // The filter box reads as the two entries, CSV first.
        auto* filters = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(filters, nullptr);
        ASSERT_EQ(filters->count(), 2);
        EXPECT_EQ(filters->itemText(0).toStdString(), "CSV Files (*.csv)");
        EXPECT_EQ(filters->itemText(1).toStdString(), "All Files (*.*)");
        EXPECT_EQ(filters->currentIndex(), 0);

        // The temporary folder is set before the listing is checked, because the names are looked
        // up in the dialog's current folder.
        dlg->setDirectory(dir.path());
        EXPECT_TRUE(ListsAsChoosable(dlg, QStringLiteral("data.csv")));
        EXPECT_FALSE(ListsAsChoosable(dlg, QStringLiteral("README")));
        // "All Files" matches every name, also one without a dot.
        dlg->selectNameFilter(QString::fromLatin1(kAllFilesFilter));
        for (const char* file : {"data.csv", "README", "notes.txt"}) {
            EXPECT_TRUE(ListsAsChoosable(dlg, QString::fromLatin1(file))) << file;
        }
        checked = true;
        dlg->reject();
    });
    EXPECT_EQ(AskSaveAsPath(nullptr), std::nullopt) << "a cancel gives no path";
    EXPECT_TRUE(checked);
    EXPECT_TRUE(script.Unexpected().isEmpty());
}

// A name as typed, the answer to the question about replacing, if one is expected, and the file
// name that must come back.
struct NameCase {
    const char* typed;
    const char* overwriteAnswer;  // nullptr: no question expected
    const char* expected;         // nullptr: no path (the user backed out)
};

TEST(SaveFileDialogTest, AddsTheSuffixAndAsksBeforeReplacingAFile) {
    // "fresh" gains the suffix, while "notes.txt" has one already and keeps it. "existing" matches
    // no file until it has become "existing.csv", so the question must be asked about the
    // completed name.
    const NameCase cases[] = {
        {"fresh", nullptr, "fresh.csv"},     {"fresh.csv", nullptr, "fresh.csv"}, {"notes.txt", nullptr, "notes.txt"},
        {"existing", "Yes", "existing.csv"}, {"existing", "No", nullptr},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + " / " + (c.overwriteAnswer ? c.overwriteAnswer : "-"));
        // A new folder for every case, so the one file to collide with is the one made here.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        Touch(dir.filePath(QStringLiteral("existing.csv")));

        std::string question;
        ModalScript script;
        script.Then([&](QWidget* top) {
            QFileDialog* dlg = AsFileDialog(top);
            ASSERT_NE(dlg, nullptr);
            dlg->setDirectory(dir.path());
            dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromLatin1(c.typed));
            // accept() may ask about replacing, which blocks: press Save once this step is over.
            QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->accept(); });
        });
        // Steps are used up in the order in which the dialogs open, so this one must be added
        // after the one for the Save As dialog.
        if (c.overwriteAnswer) {
            script.Then([&](QWidget* top) {
                auto* box = qobject_cast<QMessageBox*>(top);
                ASSERT_NE(box, nullptr) << "expected the question before replacing";
                question = box->text().toStdString();
                for (QAbstractButton* button : box->buttons()) {
                    // Button texts may hold an ampersand that marks the shortcut key, as in
                    // "&Yes". It is removed from a copy of the text before comparing.
                    if (button->text().remove(QLatin1Char('&')) == QLatin1String(c.overwriteAnswer)) button->click();
                }
            });
            // Not replacing leaves the Save-As dialog open; the user then cancels it.
            if (!c.expected) script.Then([](QWidget* top) { AsFileDialog(top)->reject(); });
        }
        // Blocks until the dialog is done; the steps above run meanwhile.
        const std::optional<QString> path = AskSaveAsPath(nullptr);
        // A question that was expected but never came would leave its step in the queue and fail
        // here.
        EXPECT_TRUE(script.AllStepsRan());
        EXPECT_TRUE(script.Unexpected().isEmpty()) << script.Unexpected().join(QLatin1Char(',')).toStdString();
        if (c.expected) {
            ASSERT_TRUE(path.has_value());
            EXPECT_EQ(*path, dir.filePath(QString::fromLatin1(c.expected)));
        } else {
            EXPECT_EQ(path, std::nullopt);
        }
        if (c.overwriteAnswer) {
            EXPECT_NE(question.find("existing.csv"), std::string::npos) << question;
        }
    }
}

using SaveAsDownloadTest = WindowFixture;

// Joins the parts tested separately elsewhere: the window's download, the real dialog and the file
// that results.
TEST_F(SaveAsDownloadTest, ADownloadThroughTheRealDialogWritesTheNamedFile) {
    OpenWindow(300);
    // Puts the real dialog in place of the scripted answers that the other window tests use.
    m_dlg->SetSaveAsQuestion(AskSaveAsPath);
    ModalScript script;
    script.Then([this](QWidget* top) {
        QFileDialog* dlg = AsFileDialog(top);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->parentWidget(), m_dlg.get());
        dlg->setDirectory(m_dir.path());
        // Typed without a suffix; the file is then looked for as "records.csv", so the completed
        // name has to reach the writer.
        dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("records"));
        QTimer::singleShot(0, dlg, [dlg] { static_cast<QDialog*>(dlg)->accept(); });
    });
    m_dlg->OnDownload();
    EXPECT_TRUE(script.AllStepsRan());
    EXPECT_EQ(Status(), "300 Records Written");
    EXPECT_TRUE(SameBytes(ReadFileBytes(PathIn(QStringLiteral("records.csv"))), ExpectedCsv(m_logger->Records(), 300)));
    EXPECT_TRUE(m_dlg->m_bSaved);
}

}  // namespace
}  // namespace kx470::test
