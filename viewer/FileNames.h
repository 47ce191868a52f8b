// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File names that come as Qt text (a file dialog, a drop, a remembered file) and the bytes the
// system knows the file by. A name that is not valid in the locale's encoding reaches Qt with
// its bad bytes turned into U+FFFD; such a text no longer names the file, so it is refused
// rather than used to open or write another name.

#include <QString>

#include <optional>
#include <string>

namespace kx470::viewer {

// The file name's bytes, or nullopt when the text cannot stand for the file's real name.
std::optional<std::string> LocalFileName(const QString& name);

// What the user is told when LocalFileName refused a name.
QString UnrepresentableNameMessage(const QString& name);

// A name given as bytes (the command line), as text for titles and messages; bytes that are
// not valid show as U+FFFD there only.
QString DisplayName(const std::string& bytes);

}  // namespace kx470::viewer
