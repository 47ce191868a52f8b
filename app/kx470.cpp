// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/kx470.h"

#include <QApplication>
#include <QString>

#include "app/appicon.h"
#include "app/kx470dlg.h"
#include "kx470/Version.h"
#include "usb/LibusbBackend.h"

namespace kx470 {

CKX470App theApp;

CKX470App::CKX470App() = default;
CKX470App::~CKX470App() = default;

void CKX470App::SetBackend(std::shared_ptr<IUsbBackend> backend) { m_backend = std::move(backend); }

bool CKX470App::InitInstance() {
    // The program keeps no settings and needs no further platform set-up: Qt draws its
    // controls in the desktop's style by itself.
    CKX470Dlg dlg(m_backend ? m_backend : MakeLibusbBackend());
    dlg.exec();  // OK and Cancel alike just end the program
    // dlg, and with it the logger link, is destroyed on the way out.
    return false;
}

int CKX470App::Run(int& argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kx470"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    QApplication::setWindowIcon(AppIcon());
    // Desktops match the window to the program's desktop entry by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("kx470"));
    InitInstance();
    return 0;
}

}  // namespace kx470
