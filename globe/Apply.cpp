// The completion of a download on the main thread: decode, cut the map out and cache it;
// texture it while its layer is chosen or on view, show the layer while it is chosen, and
// show a failure only of the layer chosen.
#include "app/MainUnit.h"
#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/PngWriter.h"

const QRect CropRect(QPoint(41, 60), QPoint(1082 - 1, 684 - 1)); // QRect corners are inclusive
const QString CannotSaveMessage = QStringLiteral("Cannot Save File");

void ApplyDownloadedImage(TDownloadFrame& Frame) {
    TDownloadEnd ended(Frame.pic_type);
    Frame.ExtractRect = CropRect;
    if (!Frame.get_ok) {
        Frame.ms.reset();
        ended.End();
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
        ended.End();
        ShowDownloadFailure(Frame.pic_type, QStringLiteral("Image Error"));
        return;
    }
    Frame.ExtractBitmap = std::make_unique<TBitmap>();
    Frame.ExtractBitmap->SetSize(Frame.ExtractRect.width(), Frame.ExtractRect.height());
    Frame.ExtractBitmap->CopyFromBitmap(*Frame.OrigBitmap, Frame.ExtractRect, 0, 0);
    const TLayerState::TMapUse use = LayerState.MapArrived(Frame.pic_type);
    if (use != TLayerState::TMapUse::CacheOnly) {
        MainForm->ClimateMaterial.Texture.Assign(*Frame.ExtractBitmap);
        MainForm->EarthSphere->SetVisible(false);
        MainForm->ClimateSphere->SetVisible(true);
    }
    // A failed save must not leave the window half updated: a chosen layer is shown all the
    // same, with the failure in place of its title; a layer not chosen shows nothing.
    bool saved = true;
    try {
        SavePngFile(Frame.ExtractBitmap->Image(), SphereImagePath(Frame.pic_type));
    } catch (...) {
        saved = false;
    }
    Frame.OrigBitmap.reset();
    Frame.ExtractBitmap.reset();
    Frame.ms.reset();
    ended.End();
    if (use != TLayerState::TMapUse::Show)
        return;
    ShowSphere(Frame.pic_type);
    if (!saved)
        SetStatus(CannotSaveMessage);
}
