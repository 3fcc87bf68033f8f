#include "platform/Bitmap.h"

#include "platform/Exceptions.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileInfo>
#include <QImageReader>
#include <QSaveFile>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>

TBitmap::TBitmap(int width, int height) {
    SetSize(width, height);
}

void CopyChangedSpans(const QImage& from, const QPoint& fromOrigin, QImage& into, const QRect& area,
                      std::vector<QRect>& changed) {
    constexpr int Span = TBitmap::CompareSpan;
    const int spans = (area.width() + Span - 1) / Span;
    std::vector<int> top(size_t(spans), INT_MAX), bottom(size_t(spans), -1);
    uchar* intoBase = into.bits();
    const qsizetype intoStride = into.bytesPerLine();
    for (int row = 0; row < area.height(); ++row) {
        const uchar* fromLine = from.constScanLine(fromOrigin.y() + row) + fromOrigin.x() * 4;
        uchar* intoLine = intoBase + (area.top() + row) * intoStride + area.left() * 4;
        for (int s = 0; s < spans; ++s) {
            const int offset = s * Span * 4;
            const size_t bytes = size_t(std::min(Span, area.width() - s * Span)) * 4;
            if (memcmp(intoLine + offset, fromLine + offset, bytes) == 0)
                continue;
            memcpy(intoLine + offset, fromLine + offset, bytes);
            top[size_t(s)] = std::min(top[size_t(s)], area.top() + row);
            bottom[size_t(s)] = area.top() + row;
        }
    }
    // Runs of changed spans become one rectangle each, over the rows they touched.
    for (int s = 0; s < spans;) {
        if (bottom[size_t(s)] < 0) {
            ++s;
            continue;
        }
        int runTop = INT_MAX, runBottom = -1;
        const int first = s;
        for (; s < spans && bottom[size_t(s)] >= 0; ++s) {
            runTop = std::min(runTop, top[size_t(s)]);
            runBottom = std::max(runBottom, bottom[size_t(s)]);
        }
        const int left = area.left() + first * Span;
        const int right = std::min(area.left() + s * Span, area.left() + area.width());
        changed.push_back(QRect(left, runTop, right - left, runBottom - runTop + 1));
    }
}

void TBitmap::SetSize(int width, int height) {
    FPending = {};
    FHeldSize = QSize();
    if (width <= 0 || height <= 0) {
        FImage = QImage();
    } else {
        FImage = QImage(width, height, PixelFormat);
        FImage.fill(0);
    }
    MarkChanged(QRect(), true);
}

void TBitmap::Assign(const TBitmap& source) {
    // Pixels a view holds come back on this thread, for the source as well.
    if (&source != this && source.FPending.valid() && !source.HandedOver())
        AssignPending(source.FPending);
    else
        Assign(source.Pixels());
}

void TBitmap::Assign(const QImage& image) {
    // Converted first: a conversion that fails leaves the bitmap as it was. Qt reports one
    // that runs out of memory by a null image, not by an exception.
    QImage converted = image.isNull() ? QImage() : image.convertToFormat(PixelFormat);
    if (converted.isNull() && !image.isNull())
        throw EPlatformError(QStringLiteral("Out of memory"));
    FPending = {};
    FHeldSize = QSize();
    FImage = std::move(converted);
    MarkChanged(QRect(), true);
}

void TBitmap::AssignCopy(const TBitmap& source) {
    if (&source == this)
        return;
    if (source.FPending.valid() && !source.HandedOver()) {
        // The decode's result is let go as soon as it is copied, so the
        // source stays the only holder of its pixels.
        AssignPending(std::async(std::launch::async, [decode = source.FPending]() mutable {
                          QImage copy = decode.get().copy();
                          decode = {};
                          return copy;
                      }).share());
        return;
    }
    FPending = {};
    FHeldSize = QSize();
    FImage = source.Pixels().copy();
    MarkChanged(QRect(), true);
}

namespace {
QImage DecodeOrNull(const QString& path, QImage (*decode)(const QString&)) {
    try {
        return decode(path);
    } catch (const EPlatformError&) {
        return QImage();
    }
}

// The file a prefetch decodes, known by its size and time of last change.
struct TPrefetch {
    QString Path;
    qint64 Size = -1;
    QDateTime Modified;
    std::shared_future<QImage> Image;
};
TPrefetch Prefetched;

bool SameFile(const TPrefetch& p, const QFileInfo& info) {
    return info.isFile() && info.size() == p.Size && info.lastModified() == p.Modified;
}
} // namespace

QImage TBitmap::DecodeFile(const QString& path) {
    return Decode(nullptr, &path);
}

std::shared_future<QImage> TBitmap::DecodeInBackground(const QString& path) {
    return std::async(std::launch::async, DecodeOrNull, path, &TBitmap::DecodeFile).share();
}

std::shared_future<QImage> TBitmap::DecodeWhenUsed(const QString& path) {
    return std::async(std::launch::deferred, DecodeOrNull, path, &TBitmap::DecodeFile).share();
}

void TBitmap::PrefetchFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        Prefetched = TPrefetch();
        return;
    }
    Prefetched = TPrefetch{path, info.size(), info.lastModified(), DecodeInBackground(path)};
}

void TBitmap::AssignPending(std::shared_future<QImage> image) {
    FImage = QImage();
    FPending = std::move(image);
    FHeldSize = QSize();
    MarkChanged(QRect(), true);
}

void TBitmap::HandOver(std::function<QImage()> restore) {
    const QSize size = Pixels().size();
    if (size.isEmpty())
        return;
    FImage = QImage();
    FPending = std::async(std::launch::deferred, std::move(restore)).share();
    FHeldSize = size;
}

void TBitmap::DecodeAhead() {
    if (!FPending.valid() || FAhead.valid() || HandedOver() ||
        FPending.wait_for(std::chrono::seconds(0)) != std::future_status::deferred)
        return;
    // Waiting on a deferred decode runs it on the waiting thread; a use that
    // comes meanwhile waits for this one instead of decoding again. The worker
    // lets go of its share at once, so the bitmap alone holds the pixels.
    FAhead = std::async(std::launch::async, [decode = FPending]() mutable {
        decode.wait();
        decode = {};
    });
}

bool TBitmap::Ready() const {
    return !FPending.valid() ||
           FPending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

void TBitmap::TakePending() const {
    const QImage& decoded = FPending.get();
    FImage = decoded.isNull() ? QImage() : decoded.convertToFormat(PixelFormat);
    FPending = {};
    FHeldSize = QSize();
}

void TBitmap::CopyFromBitmap(const TBitmap& source, const QRect& rect, int x, int y) {
    QRect src = rect.intersected(source.Pixels().rect());
    if (src.isEmpty() || Pixels().isNull())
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
    std::vector<QRect> changed;
    CopyChangedSpans(from, fromOrigin, FImage, dst, changed);
    for (const QRect& r : changed)
        RecordChange(r);
    if (!changed.empty())
        Notify();
}

void TBitmap::ClearRect(const QRectF& rect, quint32 color) {
    if (Pixels().isNull())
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
    // Converted in place where the layouts allow, without a second buffer.
    return std::move(image).convertToFormat(PixelFormat);
}

void TBitmap::LoadFromFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        throw EPlatformError(QStringLiteral("Cannot open file"));
    TPrefetch prefetch = std::exchange(Prefetched, TPrefetch());
    if (prefetch.Path == path && SameFile(prefetch, info)) {
        // A prefetch that failed is decoded again here, so that its error is raised.
        const QImage image = prefetch.Image.get();
        if (!image.isNull()) {
            Assign(image);
            return;
        }
    }
    Assign(Decode(nullptr, &path));
}

void TBitmap::LoadFromStream(const QByteArray& data) {
    if (data.isEmpty()) {
        if (!Pixels().isNull())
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
    if (!Pixels().save(&file, format.constData()) || !file.commit())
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
