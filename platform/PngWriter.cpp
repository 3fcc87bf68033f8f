#include "platform/PngWriter.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <csetjmp>
#include <cstdio>
#include <png.h>
#include <zlib.h>

namespace {

void AppendData(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<QByteArray*>(png_get_io_ptr(png));
    out->append(reinterpret_cast<const char*>(data), static_cast<qsizetype>(length));
}

void FlushNothing(png_structp) {}

bool IsOpaque(const QImage& rgba) {
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* line = rgba.constScanLine(y);
        for (int x = 0; x < rgba.width(); ++x)
            if (line[4 * x + 3] != 0xff)
                return false;
    }
    return true;
}

// libpng reports errors by longjmp: keep this frame free of objects with destructors.
bool Encode(const QImage* rgba, bool opaque, QByteArray* out) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, out, AppendData, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(rgba->width()),
                 static_cast<png_uint_32>(rgba->height()), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Measured on service-like maps: Paeth + RLE is as small as zlib level 6 with adaptive
    // filters and several times faster; RLE ignores the level.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
    png_set_compression_strategy(png, Z_RLE);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    if (opaque)
        png_set_filler(png, 0, PNG_FILLER_AFTER); // drop the alpha byte of each pixel
    for (int y = 0; y < rgba->height(); ++y)
        png_write_row(png, const_cast<png_bytep>(rgba->constScanLine(y)));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

QByteArray EncodePng(const QImage& image) {
    if (image.isNull())
        throw EPlatformError(QStringLiteral("Cannot encode an empty image"));
    const QImage rgba = image.format() == QImage::Format_RGBA8888
                            ? image
                            : image.convertToFormat(QImage::Format_RGBA8888);
    QByteArray out;
    out.reserve(rgba.width() * rgba.height());
    if (!Encode(&rgba, IsOpaque(rgba), &out))
        throw EPlatformError(QStringLiteral("Cannot encode image"));
    return out;
}

void SavePngFile(const QImage& image, const QString& path) {
    const QByteArray data = EncodePng(image);
    // A temporary file in the same folder, renamed over the target: readers see the old
    // file or the new one, never a part. Unlike QSaveFile this does not wait for the disk
    // (fsync costs the main thread 10 ms and more); after a power cut the file may be empty,
    // which the cache treats like any damaged file: deleted and fetched again.
    const QFileInfo target(path);
    QTemporaryFile file(target.absolutePath() + QStringLiteral("/.") + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!file.open())
        throw EPlatformError(file.errorString());
    if (file.write(data) != data.size() || !file.flush())
        throw EPlatformError(file.errorString());
    file.close();
    if (std::rename(QFile::encodeName(file.fileName()).constData(),
                    QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        throw EPlatformError(QStringLiteral("Cannot write file"));
    file.setAutoRemove(false);
}
