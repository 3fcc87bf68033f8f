// The layer cache's PNG encoder: lossless, RGB for opaque maps, alpha kept otherwise.
#include "platform/Exceptions.h"
#include "platform/PngWriter.h"
#include "tests/DiskRefusal.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Puts both images in one pixel format, so the comparisons below look at pixel values and not at
// how each image stores them.
QImage Rgba(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGBA8888);
}

TEST(PngWriter, RoundTripsExactly) {
    QImage map = Rgba(QImage(QStringLiteral(ORBIVIEW_TEST_FIXTURES "/layer_sample.png")));
    ASSERT_FALSE(map.isNull());
    // The transparent and partly transparent rows keep this same 1041 by 624 size, so every row
    // checks one size.
    map = map.copy(41, 60, 1041, 624);
    QImage transparent(1041, 624, QImage::Format_RGBA8888);
    transparent.fill(Qt::transparent);
    QImage partly = map.copy();
    // Row 7 gets red and alpha that climb with x and wrap at 256; x = 300 gives red 44 and alpha
    // 44. Every other row stays as in the opaque map.
    for (int x = 0; x < partly.width(); ++x)
        partly.setPixelColor(x, 7, QColor(x % 256, 0, 0, x % 256));
    struct Row {
        const char* name;
        QImage image;
        bool alpha; // the file keeps an alpha channel
    };
    const Row rows[] = {
        {"opaque map", map, false},
        {"fully transparent", transparent, true},
        {"partly transparent", partly, true},
        {"other pixel format", map.convertToFormat(QImage::Format_RGB32), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QByteArray png = EncodePng(row.image);
        QImage decoded;
        ASSERT_TRUE(decoded.loadFromData(png, "PNG"));
        EXPECT_EQ(decoded.hasAlphaChannel(), row.alpha);
        // Exact equality after conversion is what shows the encoding loses nothing.
        EXPECT_TRUE(Rgba(decoded) == Rgba(row.image));
    }
    // A null image has nothing to encode and must raise the platform error.
    EXPECT_THROW(EncodePng(QImage()), EPlatformError);
}

TEST(PngWriter, SaveReplacesTheFileWholeOrNotAtAll) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("temps.png"));
    QImage first(40, 30, QImage::Format_RGBA8888);
    first.fill(qRgba(1, 2, 3, 255));
    QImage second(40, 30, QImage::Format_RGBA8888);
    second.fill(qRgba(200, 100, 50, 255));
    SavePngFile(first, path);
    SavePngFile(second, path);
    EXPECT_TRUE(Rgba(QImage(path)) == second);
    // Hidden entries are listed too, so a leftover temporary file from either save would show up
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("temps.png")});

    // The folder does not exist, so the file cannot be made.
    EXPECT_THROW(SavePngFile(first, dir.filePath(QStringLiteral("missing/temps.png"))),
                 EPlatformError);
}

// A full disk or a file size limit: the save fails and the cached image stays whole.
class PngWriterRefusedDisk : public ::testing::TestWithParam<TRefusingDisk::TKind> {};

TEST_P(PngWriterRefusedDisk, SaveThrowsAndKeepsTheOldFile) {
    TRefusingDisk disk(GetParam());
    if (!disk.Ready())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const QString path = disk.Path(QStringLiteral("temps.png"));
    QImage old(40, 30, QImage::Format_RGBA8888);
    old.fill(qRgba(1, 2, 3, 255));
    SavePngFile(old, path);
    const QByteArray original = disk.Get(QStringLiteral("temps.png"));
    // Noise does not compress: the new file needs more room than the old one freed.
    QImage noise(200, 200, QImage::Format_RGBA8888);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgba(x * 7919 % 251, y * 104729 % 241, (x ^ y) * 31 % 256, 255));
    const std::optional<QString> error = disk.Refuse([&] { SavePngFile(noise, path); });
    EXPECT_TRUE(error.has_value()) << "the save reported success";
    EXPECT_EQ(disk.Get(QStringLiteral("temps.png")), original);
    // Only the old file may remain, with no partial new file beside it.
    EXPECT_EQ(disk.Files(), QStringList{QStringLiteral("temps.png")});
}

INSTANTIATE_TEST_SUITE_P(, PngWriterRefusedDisk,
                         ::testing::Values(TRefusingDisk::FileSizeLimit,
                                           TRefusingDisk::FullFileSystem),
                         RefusingDiskName);

} // namespace
