// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File > Align Files > By Chosen Records...: one record number for each file laid over the
// others (from 1, as the readout counts), the records that are to coincide. A record a file
// does not have is refused in the dialog, which stays open with the field to mend focused.

#include <QDialog>
#include <QString>

#include <cstddef>
#include <vector>

class QLabel;
class QSpinBox;

namespace kx470::viewer {

class ChosenRecordsDialog : public QDialog {
    Q_OBJECT
public:
    struct File {
        QString name;           // as the dialog shows it
        std::size_t records;    // how many the file has
        std::size_t suggested;  // the record offered first, from 1
    };
    ChosenRecordsDialog(const std::vector<File>& files, QWidget* parent = nullptr);

    // The records chosen, from 1, one per file in the order given.
    std::vector<std::size_t> Records() const;
    // Why the records were refused last; empty when they were not.
    QString Refusal() const;

    void accept() override;

private:
    std::vector<File> m_files;
    std::vector<QSpinBox*> m_fields;
    QLabel* m_refusal = nullptr;
};

}  // namespace kx470::viewer
