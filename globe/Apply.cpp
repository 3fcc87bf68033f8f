// The completion of a download on the main thread: decode, cut the map out and cache it. The
// map goes on the globe while its layer is chosen, which puts the layer on view, or while its
// layer is on view already (a newer map under the same title); the owner decides which.
#include "app/MainUnit.h"
#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/PngWriter.h"

const QRect CropRect(QPoint(41, 60), QPoint(1082 - 1, 684 - 1)); // QRect corners are inclusive
const QString CannotSaveMessage = QStringLiteral("Cannot Save File");

namespace {

// The cut on the globe and, for a chosen layer, the layer on view: both or neither. A texture
// that refuses the map (its conversion out of memory) changes nothing; one whose change
// notice fails after it has taken the map (the view's repaint request) still gets the title
// and legend that name it before the error goes on. The cut is in the texture's format
// already, so it is shared, not converted.
void PutOnGlobe(const TBitmap& cut, int Kind, TLayerState::TMapUse use) {
    TBitmap& texture = MainForm->ClimateMaterial.Texture;
    const quint64 before = texture.Revision();
    auto show = [Kind, use] {
        if (use == TLayerState::TMapUse::Show)
            ShowSphere(Kind);
        else
            ShowGlobe(Kind);
    };
    try {
        texture.Assign(cut);
    } catch (...) {
        if (texture.Revision() != before)
            show();
        throw;
    }
    show();
}

} // namespace

void ApplyDownloadedImage(TDownloadFrame& Frame) {
    TDownloadEnd ended(Frame.pic_type);
    Frame.ExtractRect = CropRect;
    if (!Frame.get_ok) {
        Frame.ms.reset();
        ShowDownloadFailure(Frame.pic_type, Frame.RequestError);
        return;
    }
    try {
        // An empty answer is no map, whatever a bitmap makes of an empty stream.
        if (Frame.ms->isEmpty())
            throw EPlatformError(QStringLiteral("Empty body"));
        Frame.OrigBitmap = std::make_unique<TBitmap>();
        Frame.OrigBitmap->SetSize(ImageWidth, ImageHeight);
        // Decodes within an allocation limit: a header claiming a huge size fails here.
        Frame.OrigBitmap->LoadFromStream(*Frame.ms);
    } catch (...) {
        Frame.OrigBitmap.reset();
        Frame.ms.reset();
        ShowDownloadFailure(Frame.pic_type, QStringLiteral("Image Error"));
        return;
    }
    Frame.ExtractBitmap = std::make_unique<TBitmap>();
    Frame.ExtractBitmap->SetSize(Frame.ExtractRect.width(), Frame.ExtractRect.height());
    Frame.ExtractBitmap->CopyFromBitmap(*Frame.OrigBitmap, Frame.ExtractRect, 0, 0);
    Frame.OrigBitmap.reset();
    Frame.ms.reset();
    const TLayerState::TMapUse use = LayerState.MapArrived(Frame.pic_type);
    if (use != TLayerState::TMapUse::CacheOnly)
        PutOnGlobe(*Frame.ExtractBitmap, Frame.pic_type, use);
    // A failed save leaves the map on view all the same; a chosen layer says so in place of
    // its time, and a refreshed one leaves the status line to the download that runs.
    try {
        SavePngFile(Frame.ExtractBitmap->Image(), SphereImagePath(Frame.pic_type));
    } catch (...) {
        if (use == TLayerState::TMapUse::Show)
            SetStatus(CannotSaveMessage);
    }
    Frame.ExtractBitmap.reset();
}
