#pragma once
// Cache files for tests and benchmarks: real PNG images with a chosen
// last-write time.
#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QString>
#include <QtEndian>
#include <vector>
#include <zlib.h>

// A map-sized image by default, in one colour with a marker in its corner.
inline bool WriteLayerPng(const QString& path, QColor colour, int width = 1041, int height = 624) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(colour);
    image.setPixelColor(0, 0, Qt::white);
    return image.save(path, "PNG");
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline bool SetLastWriteTime(const QString& path, const QDateTime& time) {
    QFile file(path);
    return file.open(QIODevice::ReadWrite) &&
           file.setFileTime(time, QFileDevice::FileModificationTime);
}

// The present local time without its milliseconds.
inline QDateTime WholeSecondNow() {
    const QDateTime now = QDateTime::currentDateTime();
    return now.addMSecs(-now.time().msec());
}

// A complete, valid PNG of width x height fully transparent RGBA pixels, deflated row by
// row so that neither the pixels nor the filtered rows are ever held at once: a file
// that decodes whenever the decoder's allocation limit allows its size.
inline QByteArray BlankPng(quint32 width, quint32 height) {
    auto chunk = [](QByteArray& out, const char* type, const QByteArray& data) {
        char length[4];
        qToBigEndian<quint32>(quint32(data.size()), length);
        out.append(length, 4);
        const QByteArray body = QByteArray(type, 4) + data;
        out.append(body);
        char crc[4];
        qToBigEndian<quint32>(
            quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))),
            crc);
        out.append(crc, 4);
    };
    QByteArray header(13, '\0');
    qToBigEndian<quint32>(width, header.data());
    qToBigEndian<quint32>(height, header.data() + 4);
    header[8] = 8; // bits per channel
    header[9] = 6; // RGBA
    QByteArray idat;
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<Bytef> row(size_t(width) * 4 + 1, 0); // filter byte 0, then zero pixels
    std::vector<Bytef> out(1 << 16);
    for (quint32 y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = row.data();
        z.avail_in = last ? 0 : uInt(row.size());
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            idat.append(reinterpret_cast<const char*>(out.data()),
                        qsizetype(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", idat);
    chunk(png, "IEND", QByteArray());
    return png;
}
