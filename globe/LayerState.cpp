#include "globe/LayerState.h"

#include <algorithm>

TLayerState LayerState;

void TLayerState::Shown(TSphereKind Kind) {
    if (Kind >= 0 && Kind <= 5)
        FCurrent = Kind;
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

bool TLayerState::EndDownload(TSphereKind Kind) {
    if (IsImageKind(Kind))
        FDownloads[size_t(Kind)] = false;
    return TakesTheGlobe(Kind);
}

TSphereKind TLayerState::SphereToSave() const {
    return Downloading(FChosen) ? FChosen : FCurrent;
}
