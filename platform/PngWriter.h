#pragma once
// A PNG encoder tuned for the layer maps: large areas of one colour and smooth shading.
#include <QByteArray>
#include <QImage>
#include <QString>

// Encodes image as PNG: RGB when every pixel is opaque, RGBA otherwise; Paeth filter and
// zlib's run-length strategy, strips of rows compressed in parallel. On a 1041 x 624 map
// the file is about the size of QImage's default encoder's, in a small fraction of the
// time (bench/bench_apply). Throws EPlatformError when the image cannot be encoded.
QByteArray EncodePng(const QImage& image);

// EncodePng into path through a temporary file that is renamed over it, so a failed write
// never leaves a truncated file. Throws EPlatformError when it cannot be written.
void SavePngFile(const QImage& image, const QString& path);
