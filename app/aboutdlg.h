// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The About box (IDD_ABOUTBOX): the icon, the program's name and version, and OK.

#include <QDialog>

namespace kx470 {

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    ~CAboutDlg() override;
};

}  // namespace kx470
