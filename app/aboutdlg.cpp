// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/aboutdlg.h"

#include <QLabel>
#include <QPushButton>

#include <string>

#include "app/appicon.h"
#include "app/dialogunits.h"
#include "kx470/Version.h"

namespace kx470 {

namespace {

QLabel* AddText(QDialog* dlg, const DialogBaseUnits& units, const char* text, int y) {
    // Plain text: an "&" is shown as it is, never taken as a mnemonic or markup.
    auto* label = new QLabel(QString::fromUtf8(text), dlg);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(MapDialogRect(units, 42, y, 114, 8));
    return label;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    const DialogBaseUnits units = BaseUnitsOf(font());
    setWindowTitle(QStringLiteral("About KX470"));
    setWindowIcon(AppIcon());

    // The icon keeps the size a desktop uses for icons in dialogs, drawn from the top-left
    // corner of its place like a static icon control.
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("IDR_MAINFRAME"));
    icon->setAccessibleName(QStringLiteral("KX470 icon"));
    icon->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    icon->setGeometry(MapDialogRect(units, 14, 14, 21, 20));
    const int side = qMin(32, qMin(icon->width(), icon->height()));
    icon->setPixmap(AppIcon().pixmap(side, side));

    AddText(this, units, (std::string("KX470, Version ") + kVersionShort).c_str(), 14);
    AddText(this, units, "USB data logger download", 26);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setGeometry(MapDialogRect(units, 113, 41, 50, 14));
    ok->setDefault(true);
    ok->setFocus();
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(MapDialogSize(units, 170, 62));
}

CAboutDlg::~CAboutDlg() = default;

}  // namespace kx470
