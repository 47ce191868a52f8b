// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Pictures saved as safely as log files: drawn and encoded in memory first, then handed whole
// to the one atomic file writer (logfile/ReplacingFile.h). A full disk or any other failure
// leaves an earlier picture of that name byte for byte as it was.

#include <QByteArray>
#include <QRect>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

class QPainter;

namespace kx470::render {

enum class PictureFormat { Png, Svg };

// The format a picture's name asks for by its suffix (".png" or ".svg", any case).
std::optional<PictureFormat> PictureFormatOf(std::string_view path);

// The largest side a picture may have, in pixels: 8192 x 8192 is 256 MiB of image already.
inline constexpr int kMaxPictureSide = 8192;

// Draws the picture into the painter; the painter covers bounds (origin 0, 0).
using DrawPicture = std::function<void(QPainter& painter, const QRect& bounds)>;

// The picture's file content: a PNG encoded from a 32-bit image, or an SVG document generated
// into memory (QSvgGenerator reports no errors of its own, so it never writes a file here).
// nullopt, with the reason in failure, when it could not be made.
std::optional<QByteArray> EncodePicture(PictureFormat format, QSize size, const QString& title, const DrawPicture& draw,
                                        std::string& failure);

// Encodes the picture and replaces the file at path with it; path is used byte for byte as
// given. Returns an empty string when written, else one line for the user with the system's
// reason, e.g. "Cannot write plot.png: No space left on device".
std::string SavePicture(const std::string& path, QSize size, const QString& title, const DrawPicture& draw);
// The same in the given format, whatever the name says (standard output has no suffix).
std::string SavePicture(const std::string& path, PictureFormat format, QSize size, const QString& title,
                        const DrawPicture& draw);

}  // namespace kx470::render
