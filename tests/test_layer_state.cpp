// The rules of the layer state, one table of cases each: what happened before, what
// happens now, and what the owner answers and holds afterwards.
#include "globe/LayerState.h"

#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

using TReturn = TLayerState::TReturn;
using TMapUse = TLayerState::TMapUse;

// The program after its first activation restored temperature from a readable file, and
// temperature's map came.
TLayerState Started() {
    // Chosen and on view are both temperature (0), and the file is known to hold 0: a return with
    // 0 stored answers Refresh, one with 2 answers Restore.
    TLayerState state;
    state.FirstActivation(0);
    state.Shown(0);
    return state;
}

// MapArrived sorts an arriving map three ways: Show for the chosen layer, Refresh for the layer on
// view while another is chosen, CacheOnly for the rest. Once day/night is shown, temperature is no
// longer on view and its map is only cached; a layer named by a second FirstActivation counts as
// on view before any map of it came.
TEST(LayerStateRules, AMapGoesWhereItsLayerIsChosenOrOnView) {
    struct Row {
        const char* name;
        std::function<void(TLayerState&)> before;
        int kind;
        TMapUse use;
    };
    const Row rows[] = {
        {"the layer chosen", [](TLayerState& s) { s.Choose(2); }, 2, TMapUse::Show},
        {"the layer on view while another is chosen", [](TLayerState& s) { s.Choose(3); }, 0,
         TMapUse::Refresh},
        {"neither chosen nor on view", [](TLayerState& s) { s.Choose(3); }, 1,
         TMapUse::CacheOnly},
        {"on view before day/night was shown",
         [](TLayerState& s) {
             s.Choose(5);
             s.Shown(5);
         },
         0, TMapUse::CacheOnly},
        {"remembered at the first start, before any map",
         [](TLayerState& s) {
             s.FirstActivation(4);
             s.Choose(1);
         },
         4, TMapUse::Refresh},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from a fresh state, since its lambda changes the state it gets.
        TLayerState state = Started();
        row.before(state);
        EXPECT_EQ(state.MapArrived(row.kind), row.use);
        // Only the layer chosen takes the globe from another layer, or shows its failures.
        EXPECT_EQ(state.Failed(row.kind), row.use == TMapUse::Show);
    }
}

// With 4 chosen and then 2, a failure of 2 is shown and, unless a map of 2 is put on view, the
// choice falls back to the layer on view, 0. A failure of 4, chosen earlier, is not shown and
// leaves 2 chosen. The layer to save follows what is on view: choosing 2 again after the fallback
// changes the choice but still saves 0.
TEST(LayerStateRules, AFailureWithoutAMapMakesTheChoiceFallBackOnTheLayerOnView) {
    struct Row {
        const char* name;
        int failed;
        std::function<void(TLayerState&)> after; // what the window does after the answer
        bool shown;
        int chosenAfter;
        int toSave;
    };
    const Row rows[] = {
        {"its cached map put on view", 2, [](TLayerState& s) { s.Shown(2); }, true, 2, 2},
        {"no map of it", 2, [](TLayerState&) {}, true, 0, 0},
        {"no map of it, then chosen again", 2, [](TLayerState& s) { s.Choose(2); }, true, 2, 0},
        {"no map of it, then another failure of the layer on view", 2,
         [](TLayerState& s) { EXPECT_TRUE(s.Failed(0)) << "the layer on view is chosen now"; },
         true, 0, 0},
        {"a layer chosen before", 4, [](TLayerState&) {}, false, 2, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TLayerState state = Started();
        state.Choose(4);
        state.Choose(2);
        EXPECT_EQ(state.Failed(row.failed), row.shown);
        row.after(state);
        EXPECT_EQ(state.ChosenSphere(), row.chosenAfter);
        EXPECT_EQ(state.SphereToSave(), row.toSave);
        // Whatever ends up chosen, its next map is shown.
        EXPECT_EQ(state.MapArrived(row.chosenAfter), TMapUse::Show);
    }
}

// Returned compares the stored layer with the one the file is known to hold. A match answers
// Refresh with the chosen layer, so stored 0 with 3 chosen after a refused save gives Refresh 3,
// and stored 1 after 1 failed back to 0 gives Refresh 0. A different stored layer answers Restore
// with it; day/night chosen or an unreadable file answer Nothing.
TEST(LayerStateRules, AReturnKeepsTheChoiceUnlessTheFileWasEditedMeanwhile) {
    struct Row {
        const char* name;
        std::function<void(TLayerState&)> before;
        std::optional<int> stored;
        TReturn::TAction action;
        int kind; // of the answer, when there is something to do
    };
    const Row rows[] = {
        {"the layer chosen stored", [](TLayerState&) {}, 0, TReturn::Refresh, 0},
        // The running download serves: StartDownload refuses a second one.
        {"the layer chosen, its download running",
         [](TLayerState& s) {
             s.Choose(1);
             s.StartDownload(1);
             s.Saved(1, true, true);
         },
         1, TReturn::Refresh, 1},
        {"day/night chosen and stored",
         [](TLayerState& s) {
             s.Choose(5);
             s.Shown(5);
             s.Saved(5, true, true);
         },
         5, TReturn::Nothing, 0},
        {"another layer stored by hand", [](TLayerState&) {}, 2, TReturn::Restore, 2},
        {"a refused save: the file as it was read",
         [](TLayerState& s) {
             s.Choose(3);
             s.Shown(3);
             s.Saved(3, false, false);
         },
         0, TReturn::Refresh, 3},
        {"the chosen layer failed after it was saved",
         [](TLayerState& s) {
             s.Choose(1);
             s.StartDownload(1);
             s.Saved(1, true, true);
             s.EndDownload(1);
             s.Failed(1);
         },
         1, TReturn::Refresh, 0},
        {"the file unreadable", [](TLayerState& s) { s.Choose(3); }, std::nullopt, TReturn::Nothing,
         0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TLayerState state = Started();
        row.before(state);
        // Taken before the call, to show Returned leaves the choice as it was.
        const int chosen = state.ChosenSphere();
        const TReturn answer = state.Returned(row.stored);
        EXPECT_EQ(answer.Action, row.action);
        if (row.action != TReturn::Nothing) {
            EXPECT_EQ(answer.Kind, row.kind);
        }
        EXPECT_EQ(state.ChosenSphere(), chosen) << "the answer is the caller's to act on";
        // The file is now known to hold the stored layer: the next return keeps the choice.
        if (row.stored && row.action == TReturn::Restore) {
            // After answering Restore the state counts the stored layer as the file's, so the same
            // value next time is a match.
            EXPECT_NE(state.Returned(row.stored).Action, TReturn::Restore);
        }
    }
}

// SphereToSave is the layer on view unless the chosen one is downloading; when that download ends
// with no map, saving returns to the layer on view. A save with either flag false is refused, and
// SaveRefused stays true until a save with both true. Saved returns true only when that refused
// state changes: the first refusal, or the first success after one; a repeated refusal or a
// success after success returns false.
TEST(LayerStateRules, SavesStoreTheLayerOnViewOrTheOneComingAndTellARefusalUntilOneSucceeds) {
    struct Row {
        const char* name;
        // The saves before; the last one's answer: whether the status line is written anew.
        std::function<bool(TLayerState&)> before;
        int toSave;
        bool refused;
        bool statusAnew;
    };
    const Row rows[] = {
        {"the layer on view", [](TLayerState&) { return false; }, 0, false, false},
        {"a chosen layer whose download runs",
         [](TLayerState& s) {
             s.Choose(4);
             s.StartDownload(4);
             return false;
         },
         4, false, false},
        {"a chosen layer whose download ended without a map",
         [](TLayerState& s) {
             s.Choose(4);
             s.StartDownload(4);
             s.EndDownload(4);
             return false;
         },
         0, false, false},
        {"a save that succeeds", [](TLayerState& s) { return s.Saved(0, true, true); }, 0, false,
         false},
        {"the units refused, the layer written",
         [](TLayerState& s) { return s.Saved(0, true, false); }, 0, true, true},
        {"the layer refused", [](TLayerState& s) { return s.Saved(0, false, false); }, 0, true,
         true},
        {"refused again",
         [](TLayerState& s) {
             s.Saved(0, false, false);
             return s.Saved(0, false, false);
         },
         0, true, false},
        {"refused, then a save that succeeds",
         [](TLayerState& s) {
             s.Saved(0, false, false);
             return s.Saved(0, true, true);
         },
         0, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TLayerState state = Started();
        EXPECT_EQ(row.before(state), row.statusAnew);
        EXPECT_EQ(state.SphereToSave(), row.toSave);
        EXPECT_EQ(state.SaveRefused(), row.refused);
    }
}

// One download per kind, but different kinds run together. Ending 2 leaves 3 running and lets 2
// start again; DropDownloads ends them all. Kinds -1, 5 and 7 never start one.
TEST(LayerStateRules, OneDownloadALayer) {
    TLayerState state = Started();
    EXPECT_TRUE(state.StartDownload(2));
    EXPECT_FALSE(state.StartDownload(2)) << "the running one serves";
    EXPECT_TRUE(state.StartDownload(3));
    state.EndDownload(2);
    EXPECT_TRUE(state.AnyDownloading());
    EXPECT_TRUE(state.StartDownload(2));
    state.DropDownloads();
    EXPECT_FALSE(state.AnyDownloading());
    for (const int kind : {-1, 5, 7}) {
        EXPECT_FALSE(state.StartDownload(kind)) << kind;
    }
}

// FirstActivation returns the stored layer, or 0 when the file could not be read, and makes that
// layer both chosen and current.
TEST(LayerStateRules, TheFirstActivationChoosesAndNamesTheStoredLayer) {
    struct Row {
        const char* name;
        std::optional<int> stored;
        int restored;
    };
    const Row rows[] = {{"pressure stored", 3, 3}, {"unreadable: the default", std::nullopt, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TLayerState state;
        EXPECT_EQ(state.FirstActivation(row.stored), row.restored);
        EXPECT_EQ(state.ChosenSphere(), row.restored);
        EXPECT_EQ(state.CurrentSphere(), row.restored);
        // An unreadable file holds nothing known: a return with the default restores it.
        EXPECT_EQ(state.Returned(3).Action, row.stored == 3 ? TReturn::Refresh : TReturn::Restore);
    }
}

} // namespace
