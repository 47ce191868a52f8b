// SPDX-License-Identifier: GPL-3.0-or-later
#include "viewer/FileNames.h"

#include <QCoreApplication>
#include <QFile>

namespace kx470::viewer {

// Converts file names between Qt text and the system's bytes, refusing on the way to bytes a text
// that would not come back unchanged.
std::optional<std::string> LocalFileName(const QString& name) {
    if (name.contains(QChar::ReplacementCharacter)) return std::nullopt;
    const QByteArray bytes = QFile::encodeName(name);
    // Catches characters the encoding lacks. U+FFFD needs its own test above, as UTF-8 can encode
    // it and it would pass here.
    if (QFile::decodeName(bytes) != name) return std::nullopt;
    return bytes.toStdString();
}

QString UnrepresentableNameMessage(const QString& name) {
    return QCoreApplication::translate(
               "FileNames",
               "The name \"%1\" is not valid in this system's character encoding, so it cannot be used "
               "here. Rename the file, or give its name on the command line: kx470-view FILE.")
        .arg(name);
}

QString DisplayName(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }

}  // namespace kx470::viewer
