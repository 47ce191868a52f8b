// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/kx470dlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QFile>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>

#include <cerrno>
#include <cstring>
#include <new>

#include "app/aboutdlg.h"
#include "app/appicon.h"
#include "app/dialogunits.h"
#include "app/responsivepause.h"
#include "app/savefiledialog.h"
#include "app/statuslabel.h"
#include "download/DownloadProcedure.h"
#include "download/StatusTexts.h"
#include "logfile/CsvWriter.h"
#include "logfile/FileError.h"
#include "viewer/ContextMenuKey.h"
#include "viewer/ScreenFit.h"
#include "viewer/ViewerWindow.h"

namespace kx470 {

namespace {

// Marks the window busy for the length of a command; see done() and closeEvent().
class BusyScope {
public:
    explicit BusyScope(bool& busy) : m_busy(busy) { m_busy = true; }
    ~BusyScope() { m_busy = false; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& m_busy;
};

// The busy pointer while the logger is being talked to: the window still repaints, so without
// it a user would wonder why clicks have no effect.
class WaitCursor {
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

QPushButton* AddButton(QWidget* parent, const DialogBaseUnits& units, const char* name, const char* text, int x, int y,
                       int width) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(MapDialogRect(units, x, y, width, 14));
    return button;
}

}  // namespace

CKX470Dlg::CKX470Dlg(std::shared_ptr<IUsbBackend> backend, QWidget* parent)
    : QDialog(parent), m_device(std::move(backend)), m_askSaveAs(AskSaveAsPath) {
    m_hIcon = AppIcon();
    m_bSaved = false;

    setObjectName(QStringLiteral("IDD_KX470_DIALOG"));
    setWindowTitle(QStringLiteral("KX470"));
    setWindowIcon(m_hIcon);
    // Caption, window menu, close box and sizing border; no minimise or maximise box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    // The controls sit at fixed places: resizing the window never moves them. Their creation
    // order is the tab order.
    const DialogBaseUnits units = BaseUnitsOf(font());
    m_pOk = AddButton(this, units, "IDOK", "OK", 96, 85, 50);
    m_pCancel = AddButton(this, units, "IDCANCEL", "Cancel", 150, 85, 50);
    m_pDownload = AddButton(this, units, "IDC_DOWNLOAD", "Connect and Download", 68, 38, 153);

    m_pStatus = new StatusLabel(this);
    m_pStatus->setObjectName(QStringLiteral("IDC_STATUS"));
    m_pStatus->setGeometry(MapDialogRect(units, 33, 15, 233, 14));
    m_pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pStatus->setTextFormat(Qt::PlainText);
    m_pStatus->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pStatus->setFocusPolicy(Qt::NoFocus);
    // Read as "Status" with the line as its description, which UpdateData sends on as it changes;
    // ShowStatus has it spoken.
    m_pStatus->setAccessibleName(QStringLiteral("Status"));

    m_pReset = AddButton(this, units, "IDC_RESET", "Reset Data", 68, 57, 153);
    resize(MapDialogSize(units, 305, 106));
    viewer::FitOnScreen(this);

    m_pOk->setDefault(true);
    connect(m_pOk, &QPushButton::clicked, this, &CKX470Dlg::accept);
    connect(m_pCancel, &QPushButton::clicked, this, &CKX470Dlg::reject);
    connect(m_pDownload, &QPushButton::clicked, this, &CKX470Dlg::OnDownload);
    connect(m_pReset, &QPushButton::clicked, this, &CKX470Dlg::OnReset);

    // The records of the last download in the viewer window, from the same menu.
    m_pViewAction = new QAction(QStringLiteral("&View Records..."), this);
    m_pViewAction->setObjectName(QStringLiteral("IDM_VIEWRECORDS"));
    connect(m_pViewAction, &QAction::triggered, this, &CKX470Dlg::OnViewRecords);
    addAction(m_pViewAction);

    // The About command: in the menu a right click anywhere on the window opens, and on F1.
    m_pAboutAction = new QAction(QStringLiteral("&About KX470..."), this);
    m_pAboutAction->setObjectName(QStringLiteral("IDM_ABOUTBOX"));
    m_pAboutAction->setShortcut(QKeySequence(Qt::Key_F1));
    m_pAboutAction->setShortcutContext(Qt::WindowShortcut);
    connect(m_pAboutAction, &QAction::triggered, this, &CKX470Dlg::OnAbout);
    addAction(m_pAboutAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    viewer::AddContextMenuKey(this);  // Shift+F10 opens that menu too, as the Menu key does

    // Every logger command ends with a pause; spend it keeping the window alive.
    m_device.SetSleeper([](std::chrono::milliseconds length) { ResponsivePause(length); });

    UpdateData(false);
    m_pOk->setFocus();
}

CKX470Dlg::~CKX470Dlg() = default;

bool CKX470Dlg::UpdateData(bool bSaveAndValidate) {
    if (bSaveAndValidate) {
        m_strStatus = m_pStatus->text();
    } else {
        m_pStatus->setText(m_strStatus);
        m_pStatus->setAccessibleDescription(m_strStatus);
    }
    return true;
}

void CKX470Dlg::ShowStatus(const QString& text, Speech speech) {
    m_strStatus = text;
    UpdateData(false);
    if (speech == Speech::Silent || text.isEmpty()) return;
    if (speech == Speech::Progress) {
        if (m_progressSpoken.isValid() && m_progressSpoken.elapsed() < kProgressSpokenEvery) return;
        m_progressSpoken.start();
    }
    m_pStatus->Speak();
}

void CKX470Dlg::OnDownload() {
    if (m_bBusy) return;
    BusyScope busy(m_bBusy);
    // Reset Data answers for the latest download only: records of a logger that were never
    // saved must not be cleared on the strength of an earlier save.
    m_bSaved = false;
    // Progress texts stand in the status line only while the command runs; a command that
    // ends without a text of its own leaves the line as it found it.
    const QString strBefore = m_strStatus;
    m_progressSpoken.invalidate();  // the first progress of a download is spoken
    QString strPath;
    try {
        DownloadResult result;
        {
            WaitCursor wait;
            result = DownloadRecords(m_device, [this](int done, int total) {
                ShowStatus(QStringLiteral("Reading records: %1 of %2").arg(done).arg(total), Speech::Progress);
            });
        }
        if (result.outcome != DownloadOutcome::Success) {
            // Nothing half-read is offered for saving.
            ShowStatus(QString::fromUtf8(DownloadFailureText(result.outcome)));
            return;
        }
        const std::optional<QString> chosen = m_askSaveAs(this);
        if (!chosen) {
            ShowStatus(QString::fromUtf8(kTextFileCreationFailed));
            return;
        }
        strPath = *chosen;
        WriteCsvFile(QFile::encodeName(strPath).toStdString(), result.records);
        ShowStatus(QString::fromStdString(RecordsWrittenText(result.count)));
        m_bSaved = true;
        m_strSavedPath = strPath;
    } catch (const FileError& e) {
        if (e.nothingCreated()) {
            ShowStatus(QString::fromUtf8(kTextFileCreationFailed));
            return;
        }
        // Qt lets no exception through its event loop, so the command's edge reports a failed
        // write itself; the window goes on, and an earlier file of that name is as it was.
        ShowStatus(strBefore, Speech::Silent);
        ReportError(
            QStringLiteral("The file \"%1\" could not be written: %2.")
                .arg(QFile::decodeName(QByteArray::fromStdString(e.path())), QString::fromLocal8Bit(e.reason())));
    } catch (const std::bad_alloc&) {
        ShowStatus(strBefore, Speech::Silent);
        const QString reason = QString::fromLocal8Bit(std::strerror(ENOMEM));
        ReportError(strPath.isEmpty()
                        ? QStringLiteral("The records could not be downloaded: %1.").arg(reason)
                        : QStringLiteral("The file \"%1\" could not be written: %2.").arg(strPath, reason));
    }
}

void CKX470Dlg::OnReset() {
    if (m_bBusy) return;
    BusyScope busy(m_bBusy);
    if (!m_bSaved) {
        // Records that were never saved are not cleared.
        ShowStatus(QString::fromUtf8(kTextNotSaved));
        return;
    }
    bool ok = false;
    {
        WaitCursor wait;
        ok = ResetStorage(m_device);
    }
    ShowStatus(QString::fromUtf8(ok ? kTextResetDone : kTextResetFailed));
}

void CKX470Dlg::OnAbout() {
    if (m_bBusy) return;
    CAboutDlg dlgAbout(this);
    dlgAbout.exec();
}

void CKX470Dlg::OnViewRecords() {
    if (m_bBusy) return;
    // One viewer per window: a child window, so that it takes input while this window runs
    // modal, and goes when this window goes.
    if (!m_pViewer) m_pViewer = new viewer::ViewerWindow(this);
    m_pViewer->show();
    m_pViewer->raise();
    m_pViewer->activateWindow();
    if (!m_strSavedPath.isEmpty()) m_pViewer->OpenFile(m_strSavedPath);
}

void CKX470Dlg::ReportError(const QString& text) { QMessageBox::critical(this, windowTitle(), text); }

void CKX470Dlg::accept() {
    if (m_bBusy) return;
    UpdateData(true);
    QDialog::accept();
}

void CKX470Dlg::done(int r) {
    // Ending the window in the middle of a command would pull the logger link and the open
    // dialogs away from under it. User input is held back during a command anyway; this
    // catches what still arrives, such as a close request from the window manager.
    if (m_bBusy) return;
    QDialog::done(r);
}

void CKX470Dlg::closeEvent(QCloseEvent* event) {
    if (m_bBusy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace kx470
