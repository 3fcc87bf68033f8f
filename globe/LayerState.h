#pragma once
// Which layer the user chose, which layer the globe shows, which layers are being
// downloaded, and what the settings file holds. The callers tell this one owner what
// happened (a choice, an activation or a return with the stored value, a map or a failure
// of a download, a save) and act on its answer, so every rule of the layer state is
// written here once:
// - only the layer chosen last takes the globe from another layer;
// - the globe shows the newest map of the layer on view;
// - only the layer chosen last speaks of a failure on the window;
// - a failure that brings no map of the chosen layer makes the choice fall back on the
//   layer on view, so the choice never names a layer that nothing will bring;
// - one download a layer;
// - a return to the program keeps the choice unless the file was edited meanwhile;
// - a refused save is told until a save succeeds.
// Main thread only.
#include "globe/GlobeTypes.h"

#include <array>
#include <optional>

class TLayerState {
public:
    // The choice before the user or the remembered layer made one.
    static constexpr TSphereKind NoLayer = -1;

    // The layer chosen last (a layer button, Day/Night, or the remembered layer restored),
    // or the layer on view once a failure of the chosen one brought no map of it.
    TSphereKind ChosenSphere() const { return FChoiceFailed ? FCurrent : FChosen; }
    // The layer on view: the title and the legend name it.
    TSphereKind CurrentSphere() const { return FCurrent; }

    // A layer button or Day/Night.
    void Choose(TSphereKind Kind) {
        FChosen = Kind;
        FChoiceFailed = false;
    }
    // The first activation, with the stored layer (none: the file could not be read). The
    // layer to restore, which is chosen and named by the title and the legend at once,
    // before its map is there: the globe has shown no map yet.
    TSphereKind FirstActivation(std::optional<TSphereKind> Stored);
    // ShowSphere has put Kind on view; values that name no layer change nothing.
    void Shown(TSphereKind Kind);

    // What a return to the program does, given the stored layer (none: unreadable).
    struct TReturn {
        enum TAction {
            Nothing,
            // The file was edited meanwhile: its layer is restored as if chosen.
            Restore,
            // The choice stands; Kind's map is fetched again if it is out of date (a download
            // of it that runs already serves: StartDownload).
            Refresh,
        };
        TAction Action = Nothing;
        TSphereKind Kind = NoLayer;
    };
    TReturn Returned(std::optional<TSphereKind> Stored);

    // One download a layer: false when Kind's download runs already, which then serves.
    bool StartDownload(TSphereKind Kind);
    bool Downloading(TSphereKind Kind) const;
    bool AnyDownloading() const;
    void EndDownload(TSphereKind Kind);
    // The completions of every running download were dropped (the main window went away).
    void DropDownloads() { FDownloads.fill(false); }

    // What a map of Kind that has just arrived does besides refreshing Kind's cache file.
    enum class TMapUse {
        CacheOnly,
        // Kind is on view though another layer is chosen: the map replaces the older one
        // under the same title and legend.
        Refresh,
        // Kind is chosen: its map goes on the globe and the layer on view.
        Show,
    };
    TMapUse MapArrived(TSphereKind Kind) const;
    // A download of Kind failed: whether the window shows it, which it does only while Kind
    // is chosen. The caller then puts Kind's cached map on view if it has one; until a map
    // of Kind is on view, the choice is the layer on view.
    bool Failed(TSphereKind Kind);

    // What a save stores: the chosen layer while its download runs, else the layer on view.
    TSphereKind SphereToSave() const;
    // A save of Kind has run: whether the layer reached the file, and whether everything
    // that was to be written did. True when a refusal began or ended with it: the status
    // line is to be written anew.
    bool Saved(TSphereKind Kind, bool LayerWritten, bool AllWritten);
    // A save was refused and none has succeeded since: the status line says so.
    bool SaveRefused() const { return FSaveRefused; }

private:
    bool TakesTheGlobe(TSphereKind Kind) const { return Kind != NoLayer && Kind == ChosenSphere(); }

    TSphereKind FChosen = NoLayer;
    // The chosen layer's download failed: until the next choice, the choice is the layer on
    // view, which is the chosen layer itself once its cached map is shown.
    bool FChoiceFailed = false;
    TSphereKind FCurrent = 0;
    // What the settings file held when last read or written.
    TSphereKind FInFile = NoLayer;
    bool FSaveRefused = false;
    std::array<bool, 5> FDownloads{};
};

extern TLayerState LayerState;
