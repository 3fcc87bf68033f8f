#pragma once
// Which layer the user chose, which layer the globe shows, and which layers are being
// downloaded. Clicks, activation, the application events, the cache, the download's
// completion and its failure all ask and tell this one owner, so they follow one rule:
// only the layer chosen last takes the globe, and a failure that brings no map of it
// leaves the globe, the title, the legend and what is saved naming the layer on view.
// Main thread only.
#include "globe/GlobeTypes.h"

#include <array>

class TLayerState {
public:
    // The choice before the user or the remembered layer made one.
    static constexpr TSphereKind NoLayer = -1;

    // The layer chosen last: a layer button, Day/Night, or the remembered layer restored.
    TSphereKind ChosenSphere() const { return FChosen; }
    // The layer on view: the title and the legend name it.
    TSphereKind CurrentSphere() const { return FCurrent; }

    void Choose(TSphereKind Kind) { FChosen = Kind; }
    // The remembered layer at the first activation: chosen, and named by the title and the
    // legend at once, before its map is there (the globe has shown no map yet).
    void Restore(TSphereKind Kind) { FChosen = FCurrent = Kind; }
    // ShowSphere has put Kind on view; values outside 0-5 change nothing.
    void Shown(TSphereKind Kind);

    // Whether a result of Kind's download may change the window.
    bool TakesTheGlobe(TSphereKind Kind) const { return Kind != NoLayer && Kind == FChosen; }
    // One download a layer: false when Kind's download runs already, which then serves.
    bool StartDownload(TSphereKind Kind);
    bool Downloading(TSphereKind Kind) const;
    bool AnyDownloading() const;
    // Kind's download has ended; whether its result takes the globe.
    bool EndDownload(TSphereKind Kind);
    // The completions of every running download were dropped (the main window went away).
    void DropDownloads() { FDownloads.fill(false); }
    // The chosen layer's download failed and brought no map of it: the choice falls back on
    // the layer on view, so a save and a return to the program keep what the globe shows.
    void ChoiceFailed() { FChosen = FCurrent; }

    // What a save stores: the chosen layer while its download runs, else the layer on view.
    TSphereKind SphereToSave() const;
    // The settings file was read or written holding Kind.
    void InFile(TSphereKind Kind) { FInFile = Kind; }
    // Whether the layer Stored, read from the file as the program becomes active again,
    // leaves the choice as it is: it names the layer chosen, or the file has not changed
    // since it was last read or written (a save that was refused). Otherwise the file was
    // edited meanwhile, and its layer is restored.
    bool KeepsChoice(TSphereKind Stored) const { return Stored == FChosen || Stored == FInFile; }

private:
    TSphereKind FChosen = NoLayer;
    TSphereKind FCurrent = 0;
    TSphereKind FInFile = NoLayer;
    std::array<bool, 5> FDownloads{};
};

extern TLayerState LayerState;
