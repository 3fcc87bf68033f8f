#include "globe/LayerState.h"

#include <algorithm>

TLayerState LayerState;

TSphereKind TLayerState::FirstActivation(std::optional<TSphereKind> Stored) {
    if (Stored)
        FInFile = *Stored;
    // An unreadable file starts as a missing one.
    FChosen = FCurrent = Stored.value_or(0);
    FChoiceFailed = false;
    return FChosen;
}

void TLayerState::Shown(TSphereKind Kind) {
    if (IsSphereKind(Kind))
        FCurrent = Kind;
}

TLayerState::TReturn TLayerState::Returned(std::optional<TSphereKind> Stored) {
    // Unreadable: the layer on view stays, rather than jumping to the default.
    if (!Stored)
        return {};
    // The stored layer is the one chosen, or the file is as it was last read or written
    // (a save that was refused): the choice, and the windows open over it, stand.
    const TSphereKind chosen = ChosenSphere();
    const bool keep = *Stored == chosen || *Stored == FInFile;
    FInFile = *Stored;
    if (!keep)
        return {TReturn::Restore, *Stored};
    if (IsImageKind(chosen))
        return {TReturn::Refresh, chosen};
    return {};
}

bool TLayerState::StartDownload(TSphereKind Kind) {
    if (!IsImageKind(Kind) || FDownloads[size_t(Kind)])
        return false;
    FDownloads[size_t(Kind)] = true;
    return true;
}

bool TLayerState::Downloading(TSphereKind Kind) const {
    return IsImageKind(Kind) && FDownloads[size_t(Kind)];
}

bool TLayerState::AnyDownloading() const {
    return std::any_of(FDownloads.begin(), FDownloads.end(), [](bool running) { return running; });
}

void TLayerState::EndDownload(TSphereKind Kind) {
    if (IsImageKind(Kind))
        FDownloads[size_t(Kind)] = false;
}

TLayerState::TMapUse TLayerState::MapArrived(TSphereKind Kind) const {
    if (!IsImageKind(Kind))
        return TMapUse::CacheOnly;
    if (TakesTheGlobe(Kind))
        return TMapUse::Show;
    return Kind == FCurrent ? TMapUse::Refresh : TMapUse::CacheOnly;
}

bool TLayerState::Failed(TSphereKind Kind) {
    if (!TakesTheGlobe(Kind))
        return false;
    // Kind stays chosen in name: its cached map, once shown, puts it on view again.
    FChoiceFailed = true;
    return true;
}

TSphereKind TLayerState::SphereToSave() const {
    const TSphereKind chosen = ChosenSphere();
    return Downloading(chosen) ? chosen : FCurrent;
}

bool TLayerState::Saved(TSphereKind Kind, bool LayerWritten, bool AllWritten) {
    if (LayerWritten)
        FInFile = Kind;
    const bool wasRefused = FSaveRefused;
    FSaveRefused = !AllWritten;
    return FSaveRefused != wasRefused;
}
