#include "platform/Bitmap.h"

#include "platform/Exceptions.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <climits>
#include <cmath>
#include <cstring>

TBitmap::TBitmap(int width, int height) {
    SetSize(width, height);
}

void TBitmap::SetSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        FImage = QImage();
    } else {
        FImage = QImage(width, height, PixelFormat);
        FImage.fill(0);
    }
    MarkChanged(QRect(), true);
}

void TBitmap::Assign(const TBitmap& source) {
    Assign(source.FImage);
}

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

    // A copy within one bitmap may overlap itself: read from a snapshot.
    const QImage snapshot = &source == this ? FImage.copy(src) : QImage();
    const QImage& from = &source == this ? snapshot : source.FImage;
    const QPoint fromOrigin = &source == this ? QPoint(0, 0) : src.topLeft();

    // Only spans that differ are written and recorded, so copying back an
    // image that is mostly the same costs the view a small upload.
    const int spans = (dst.width() + CompareSpan - 1) / CompareSpan;
    FSpanTop.assign(size_t(spans), INT_MAX);
    FSpanBottom.assign(size_t(spans), -1);
    uchar* intoBase = FImage.bits();
    const qsizetype intoStride = FImage.bytesPerLine();
    for (int row = 0; row < dst.height(); ++row) {
        const uchar* fromLine = from.constScanLine(fromOrigin.y() + row) + fromOrigin.x() * 4;
        uchar* intoLine = intoBase + (dst.top() + row) * intoStride + dst.left() * 4;
        for (int s = 0; s < spans; ++s) {
            const int offset = s * CompareSpan * 4;
            const size_t bytes = size_t(std::min(CompareSpan, dst.width() - s * CompareSpan)) * 4;
            if (memcmp(intoLine + offset, fromLine + offset, bytes) == 0)
                continue;
            memcpy(intoLine + offset, fromLine + offset, bytes);
            FSpanTop[size_t(s)] = std::min(FSpanTop[size_t(s)], dst.top() + row);
            FSpanBottom[size_t(s)] = dst.top() + row;
        }
    }
    // Runs of changed spans become one rectangle each, over the rows they touched.
    bool changed = false;
    for (int s = 0; s < spans;) {
        if (FSpanBottom[size_t(s)] < 0) {
            ++s;
            continue;
        }
        int top = INT_MAX, bottom = -1;
        const int first = s;
        for (; s < spans && FSpanBottom[size_t(s)] >= 0; ++s) {
            top = std::min(top, FSpanTop[size_t(s)]);
            bottom = std::max(bottom, FSpanBottom[size_t(s)]);
        }
        const int left = dst.left() + first * CompareSpan;
        const int right = std::min(dst.left() + s * CompareSpan, dst.left() + dst.width());
        RecordChange(QRect(left, top, right - left, bottom - top + 1));
        changed = true;
    }
    if (changed)
        Notify();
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
    if (full) {
        FChanges.Full = true;
        FChanges.Rects.clear();
    } else {
        RecordChange(rect);
    }
    Notify();
}

void TBitmap::RecordChange(const QRect& rect) {
    if (rect == FImage.rect()) {
        FChanges.Full = true;
        FChanges.Rects.clear();
    } else if (!FChanges.Full) {
        FChanges.Rects.push_back(rect);
    }
}

void TBitmap::Notify() {
    ++FRevision;
    if (OnChanged)
        OnChanged();
}
