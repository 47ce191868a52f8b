// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/PictureFile.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QSvgGenerator>

#include <algorithm>
#include <cctype>

#include "logfile/FileError.h"
#include "logfile/ReplacingFile.h"

namespace kx470::render {

namespace {

// zlib's fastest level: a full logger's picture encodes in about three quarters of the default
// level's time, at about one and a half times its bytes (bench/README.md). Qt maps the
// writer's 0 to 100 onto zlib's levels as value * 9 / 91, so 1 to 10 would store the image
// uncompressed; 11 is level 1.
constexpr int kPngCompression = 11;

// Turns a drawing callback into PNG or SVG bytes and passes them on only once encoding has
// succeeded. SavePicture takes the format from the path's suffix, EncodePicture checks the size
// and picks one of the two encoders, and both run the same callback over a rectangle at the
// origin. A failure while encoding travels back as nullopt with its reason in failure, and
// SavePicture puts the path in front of it.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    if (text.size() < tail.size()) return false;
    return std::equal(
        tail.begin(), tail.end(), text.end() - static_cast<std::ptrdiff_t>(tail.size()), [](char a, char b) {
            // std::tolower is undefined for negative values other than EOF, and a byte above 127
            // in a path is negative where char is signed.
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
}

std::optional<QByteArray> EncodePng(QSize size, const DrawPicture& draw, std::string& failure) {
    QImage image(size, QImage::Format_RGB32);
    if (image.isNull()) {
        failure = "not enough memory for a picture of " + std::to_string(size.width()) + " x " +
                  std::to_string(size.height()) + " pixels";
        return std::nullopt;
    }
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        draw(painter, QRect(QPoint(0, 0), size));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(kPngCompression);
    if (!writer.write(image)) {
        failure = "the PNG encoder failed: " + writer.errorString().toStdString();
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> GenerateSvg(QSize size, const QString& title, const DrawPicture& draw, std::string& failure) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size);
    svg.setViewBox(QRect(QPoint(0, 0), size));
    // The resolution of the PNG's image (the screen's), not the generator's 72 dpi: a font's
    // points make as many units as the PNG's pixels, so the text fits the layout as it does
    // there, and a viewer at that resolution shows a unit as a pixel, each column's stroke on
    // its own pixels.
    svg.setResolution(QImage(1, 1, QImage::Format_RGB32).logicalDpiY());
    svg.setTitle(title);
    QPainter painter;
    if (!painter.begin(&svg)) {
        failure = "the SVG generator could not start";
        return std::nullopt;
    }
    draw(painter, QRect(QPoint(0, 0), size));
    painter.end();  // writes the document's closing tags
    if (bytes.isEmpty()) {
        failure = "the SVG generator wrote nothing";
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

std::optional<PictureFormat> PictureFormatOf(std::string_view path) {
    if (EndsWithNoCase(path, ".png")) return PictureFormat::Png;
    if (EndsWithNoCase(path, ".svg")) return PictureFormat::Svg;
    return std::nullopt;
}

std::optional<QByteArray> EncodePicture(PictureFormat format, QSize size, const QString& title, const DrawPicture& draw,
                                        std::string& failure) {
    // Checked before anything is allocated: 1 and 8192 pass, 0 and 8193 do not.
    if (size.width() < 1 || size.height() < 1 || size.width() > kMaxPictureSide || size.height() > kMaxPictureSide) {
        failure = "a picture's sides must be 1 to " + std::to_string(kMaxPictureSide) + " pixels";
        return std::nullopt;
    }
    return format == PictureFormat::Svg ? GenerateSvg(size, title, draw, failure) : EncodePng(size, draw, failure);
}

std::string SavePicture(const std::string& path, QSize size, const QString& title, const DrawPicture& draw) {
    const std::optional<PictureFormat> format = PictureFormatOf(path);
    if (!format) return "Cannot write " + path + ": the name must end in .png or .svg";
    return SavePicture(path, *format, size, title, draw);
}

std::string SavePicture(const std::string& path, PictureFormat format, QSize size, const QString& title,
                        const DrawPicture& draw) {
    std::string failure;
    const std::optional<QByteArray> bytes = EncodePicture(format, size, title, draw, failure);
    if (!bytes) return "Cannot write " + path + ": " + failure;
    try {
        ReplaceFileWith(path, std::string_view(bytes->constData(), static_cast<std::size_t>(bytes->size())));
    } catch (const FileError& e) {
        return e.what();
    }
    return {};
}

}  // namespace kx470::render
