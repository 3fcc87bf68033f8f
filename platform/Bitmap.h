#pragma once
// A bitmap as the original framework offered it, on top of QImage.
// Pixels are held as 8-bit RGBA in memory order, the layout GL takes directly.
// Every change is recorded so a view can upload only what changed.
#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <future>
#include <utility>
#include <vector>

class TBitmap {
public:
    TBitmap() = default;
    TBitmap(int width, int height);
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    static constexpr QImage::Format PixelFormat = QImage::Format_RGBA8888;
    // Largest image a decode may allocate; larger claims fail as undecodable.
    static constexpr int DecodeAllocationLimitMiB = 64;
    // Pixels compared at a time when copying; the granularity of recorded copies.
    static constexpr int CompareSpan = 64;

    int Width() const { return Size().width(); }
    int Height() const { return Size().height(); }
    bool IsEmpty() const { return !FHeldSize.isValid() && Pixels().isNull(); }
    const QImage& Image() const { return Pixels(); }

    // A new size clears every pixel to transparent.
    void SetSize(int width, int height);
    void SetWidth(int width) { SetSize(width, Height()); }
    void SetHeight(int height) { SetSize(Width(), height); }

    // Takes the pixels in PixelFormat. A conversion that fails (out of memory) throws
    // EPlatformError and leaves the bitmap as it was; a source already in PixelFormat is
    // shared, not converted.
    void Assign(const TBitmap& source);
    void Assign(const QImage& image);
    // Takes a copy that shares no pixels with source, so neither bitmap's first
    // write has to copy; while source still decodes, the copy is made off this thread.
    void AssignCopy(const TBitmap& source);

    // Starts decoding a file or resource on another thread; a null image stands
    // for one that cannot be decoded.
    static std::shared_future<QImage> DecodeInBackground(const QString& path);
    // The same, but decoded only when first needed, on the thread that needs it.
    static std::shared_future<QImage> DecodeWhenUsed(const QString& path);
    // Starts decoding a file that LoadFromFile will probably be asked for soon;
    // that call then takes the result if the file has not changed meanwhile.
    // One file at a time: a new prefetch replaces the last.
    static void PrefetchFile(const QString& path);
    // Takes the pixels of a decode that may still be running: the bitmap's first
    // use waits for it. Recorded as a full change now.
    void AssignPending(std::shared_future<QImage> image);
    // A decode left for the first use (DecodeWhenUsed) starts now on a worker
    // thread, so that use only takes its result; otherwise nothing happens.
    void DecodeAhead();
    // Whether the pixels can be read without waiting for or running a decode.
    bool Ready() const;

    // Set where nothing but a view reads the pixels once it has them: a view
    // that has uploaded them may then take them over (HandOver).
    bool ViewMayHold = false;
    // Lets go of the pixels, which a view holds: restore gives them back at the first
    // read, through the view's GL context, so only the main thread may read them then.
    // Size and changes stay as they are.
    void HandOver(std::function<QImage()> restore);
    // Whether a view holds the pixels instead of this bitmap.
    bool HandedOver() const { return FHeldSize.isValid(); }
    // Copies the part of rect that lies inside source to (x, y) of this bitmap.
    // Only the pixels that differ are written and recorded as changed.
    void CopyFromBitmap(const TBitmap& source, const QRect& rect, int x, int y);
    // Clips rect to the bitmap and sets the columns floor(left) .. floor(right) - 1
    // and rows floor(top) .. floor(bottom) - 1 to color (RGBA, memory order).
    void ClearRect(const QRectF& rect, quint32 color = 0);

    // Decoders throw EPlatformError and leave the bitmap as it was.
    void LoadFromFile(const QString& path);
    // An empty stream clears the bitmap to transparent, keeping its size.
    void LoadFromStream(const QByteArray& data);
    // The encoder follows the file name's extension; throws EPlatformError.
    void SaveToFile(const QString& path) const;

    // Change tracking for views: a counter of the operations that changed
    // pixels, and the areas changed since the last TakeChanges (Full, with no
    // rects, after a resize or assign or a change of every pixel). The areas
    // cover every changed pixel and may cover some unchanged ones.
    quint64 Revision() const { return FRevision; }
    struct Changes {
        bool Full = false;
        std::vector<QRect> Rects;
    };
    Changes TakeChanges();

    std::function<void()> OnChanged;

private:
    void MarkChanged(const QRect& rect, bool full);
    void RecordChange(const QRect& rect);
    void Notify();
    static QImage Decode(const QByteArray* data, const QString* path);
    static QImage DecodeFile(const QString& path);
    QSize Size() const { return HandedOver() ? FHeldSize : Pixels().size(); }
    // The pixels, once a pending decode has been waited for.
    const QImage& Pixels() const {
        if (FPending.valid())
            TakePending();
        return FImage;
    }
    QImage& Pixels() {
        std::as_const(*this).Pixels();
        return FImage;
    }
    void TakePending() const;

    mutable QImage FImage;
    mutable std::shared_future<QImage> FPending;
    // The size while a view holds the pixels; FPending then gives them back.
    mutable QSize FHeldSize;
    // The worker of DecodeAhead; the bitmap waits for it when destroyed.
    std::future<void> FAhead;
    quint64 FRevision = 0;
    Changes FChanges;
};

// Copies into `into`, inside area, the pixels of `from` (read from fromOrigin on)
// that differ, comparing TBitmap::CompareSpan pixels of a row at a time, and
// appends the changed parts to changed: each run of changed spans over the
// rows it touched. Both images RGBA8888; area lies inside both.
void CopyChangedSpans(const QImage& from, const QPoint& fromOrigin, QImage& into, const QRect& area,
                      std::vector<QRect>& changed);
