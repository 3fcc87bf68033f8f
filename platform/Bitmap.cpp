#include "platform/Bitmap.h"

#include "platform/Exceptions.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <cmath>

TBitmap::TBitmap(int width, int height) { SetSize(width, height); }

void TBitmap::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        FImage = QImage();
    } else {
        FImage = QImage(width, height, PixelFormat);
        FImage.fill(0);
    }
    MarkChanged(QRect(), true);
}

void TBitmap::Assign(const TBitmap& source) { Assign(source.FImage); }

void TBitmap::Assign(const QImage& image) {
    FImage = image.isNull() ? QImage() : image.convertToFormat(PixelFormat);
    MarkChanged(QRect(), true);
}

void TBitmap::CopyFromBitmap(const TBitmap& source, const QRect& rect, int x, int y) {
    QRect src = rect.intersected(source.FImage.rect());
    if (src.isEmpty() || FImage.isNull())
        return;
    QPoint to(x + (src.left() - rect.left()), y + (src.top() - rect.top()));
    QRect dst = QRect(to, src.size()).intersected(FImage.rect());
    if (dst.isEmpty())
        return;
    src = QRect(src.topLeft() + (dst.topLeft() - to), dst.size());
    const int bytes = dst.width() * 4;
    for (int row = 0; row < dst.height(); ++row) {
        const uchar* from = source.FImage.constScanLine(src.top() + row) + src.left() * 4;
        uchar* into = FImage.scanLine(dst.top() + row) + dst.left() * 4;
        if (from != into)
            memmove(into, from, bytes);
    }
    MarkChanged(dst, dst == FImage.rect());
}

void TBitmap::ClearRect(const QRectF& rect, quint32 color) {
    if (FImage.isNull())
        return;
    const int left = std::max(0, int(std::floor(rect.left())));
    const int right = std::min(Width(), int(std::floor(rect.right())));
    const int top = std::max(0, int(std::floor(rect.top())));
    const int bottom = std::min(Height(), int(std::floor(rect.bottom())));
    if (left >= right || top >= bottom)
        return;
    for (int row = top; row < bottom; ++row) {
        quint32* line = reinterpret_cast<quint32*>(FImage.scanLine(row));
        std::fill(line + left, line + right, color);
    }
    MarkChanged(QRect(left, top, right - left, bottom - top), false);
}

QImage TBitmap::Decode(const QByteArray* data, const QString* path) {
    QBuffer buffer;
    QImageReader reader;
    if (data) {
        buffer.setData(*data);
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
    } else {
        reader.setFileName(*path);
    }
    reader.setAllocationLimit(DecodeAllocationLimitMiB);
    QImage image = reader.read();
    if (image.isNull())
        throw EPlatformError(reader.errorString());
    return image.convertToFormat(PixelFormat);
}

void TBitmap::LoadFromFile(const QString& path) {
    if (!QFileInfo(path).isFile())
        throw EPlatformError(QStringLiteral("Cannot open file"));
    Assign(Decode(nullptr, &path));
}

void TBitmap::LoadFromStream(const QByteArray& data) {
    if (data.isEmpty()) {
        if (!FImage.isNull())
            FImage.fill(0);
        MarkChanged(QRect(), true);
        return;
    }
    Assign(Decode(&data, nullptr));
}

void TBitmap::SaveToFile(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EPlatformError(file.errorString());
    const QByteArray format = QFileInfo(path).suffix().toLower().toLatin1();
    if (!FImage.save(&file, format.constData()) || !file.commit())
        throw EPlatformError(QStringLiteral("Cannot write file"));
}

TBitmap::Changes TBitmap::TakeChanges() {
    Changes taken = std::move(FChanges);
    FChanges = Changes();
    return taken;
}

void TBitmap::MarkChanged(const QRect& rect, bool full) {
    ++FRevision;
    if (full) {
        FChanges.Full = true;
        FChanges.Rects.clear();
    } else if (!FChanges.Full) {
        FChanges.Rects.push_back(rect);
    }
    if (OnChanged)
        OnChanged();
}
