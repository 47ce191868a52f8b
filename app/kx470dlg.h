// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window (IDD_KX470_DIALOG): the status line, "Connect and Download", "Reset Data",
// OK and Cancel. It owns the one link to the logger for its whole life.
// Every window and control carries its classic identifier as its object name (e.g.
// "IDC_STATUS"), so that tests and accessibility tools find it by a fixed name.

#include <QDialog>
#include <QElapsedTimer>
#include <QIcon>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "logger/LoggerDevice.h"
#include "usb/LibusbBackend.h"

class QAction;
class QCloseEvent;
class QPushButton;

namespace kx470 {

class StatusLabel;

namespace viewer {
class ViewerWindow;
}

class CKX470Dlg : public QDialog {
    Q_OBJECT
public:
    // Asks where to save a download; the full path, or nothing when the user cancelled.
    using SaveAsQuestion = std::function<std::optional<QString>(QWidget* parent)>;

    // backend: how the window reaches the logger; the real USB bus unless another one is given
    // (the demo's simulated logger, tests).
    explicit CKX470Dlg(std::shared_ptr<IUsbBackend> backend = MakeLibusbBackend(), QWidget* parent = nullptr);
    ~CKX470Dlg() override;

    // The status-line contract: a command assigns the whole text to m_strStatus and then
    // calls UpdateData(false), which shows it. UpdateData(true) copies the line back.
    bool UpdateData(bool bSaveAndValidate = true);

    void SetSaveAsQuestion(SaveAsQuestion question) { m_askSaveAs = std::move(question); }
    // True while a command talks to the logger or waits for the user's answer.
    bool IsBusy() const { return m_bBusy; }

    // The state both commands share. Public so that the program's start-up and the tests can
    // look at it the way the commands see it.
    QIcon m_hIcon;
    CLoggerDevice m_device;
    bool m_bSaved = false;   // the latest download of this run was written to a file
    QString m_strSavedPath;  // the file the last successful download of this run wrote
    QString m_strStatus;

public slots:
    void OnDownload();
    void OnReset();
    void OnAbout();
    void OnViewRecords();

    void accept() override;
    void done(int r) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // What a screen reader is told of a new status text: an outcome at once, progress at most
    // every kProgressSpokenEvery, a text put back after a failure that a message box reports
    // not at all.
    enum class Speech { Outcome, Progress, Silent };
    static constexpr qint64 kProgressSpokenEvery = 5000;  // milliseconds

    void ShowStatus(const QString& text, Speech speech = Speech::Outcome);
    void ReportError(const QString& text);

    QPushButton* m_pOk = nullptr;
    QPushButton* m_pCancel = nullptr;
    QPushButton* m_pDownload = nullptr;
    StatusLabel* m_pStatus = nullptr;
    QPushButton* m_pReset = nullptr;
    QAction* m_pAboutAction = nullptr;
    QAction* m_pViewAction = nullptr;
    QPointer<viewer::ViewerWindow> m_pViewer;  // a child window, made on first use
    SaveAsQuestion m_askSaveAs;
    bool m_bBusy = false;
    QElapsedTimer m_progressSpoken;  // since progress was last spoken in this command
};

}  // namespace kx470
