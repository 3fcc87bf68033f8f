// One legend layout pass per layer: panel switched, every label placed, sized
// and written. The units flip at each pass, so every text really changes.
#include "bench/BenchApp.h"

#include "globe/GlobeOps.h"

namespace {

void BM_LayoutLegend(benchmark::State& state) {
    const int kind = int(state.range(0));
    bench::Forms forms;
    forms.Show(1280, 720);
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        UnitSettings.Farenheit = flip;
        UnitSettings.MPH = flip;
        UnitSettings.IPH = flip;
        LayoutLegend(kind);
    }
    UnitSettings = TUnitSettings();
    bench::Pump(20);
    state.counters["target_ms"] = 1;
}
BENCHMARK(BM_LayoutLegend)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORBIVIEW_BENCH_MAIN()
