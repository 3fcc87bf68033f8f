#pragma once
// Cache files for tests and benchmarks: real PNG images with a chosen
// last-write time.
#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QString>

// A map-sized image by default, in one colour with a marker in its corner.
inline bool WriteLayerPng(const QString& path, QColor colour, int width = 1041, int height = 624) {
    QImage image(width, height, QImage::Format_RGBA8888);
    image.fill(colour);
    image.setPixelColor(0, 0, Qt::white);
    return image.save(path, "PNG");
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
