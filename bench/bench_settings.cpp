// One load and one save of a typical settings file, through the program's own
// operations, with the file in a temporary home.
#include "bench/BenchApp.h"

#include "globe/GlobeOps.h"

#include <QFile>

namespace {

class TypicalSettings {
public:
    TypicalSettings() {
        qputenv("HOME", FHome.path().toUtf8());
        AppDataPath = FHome.path() + QLatin1Char('/');
        QFile f(AppDataPath + QStringLiteral("Orbiview.ini"));
        if (f.open(QIODevice::WriteOnly))
            f.write("\xEF\xBB\xBF[Orbiview]\nFarenheit=1\nMPH=0\nIPH=0\nLastSphere=2\n\n");
    }
    ~TypicalSettings() { AppDataPath.clear(); }

private:
    QTemporaryDir FHome;
};

void BM_LoadUnitSettings(benchmark::State& state) {
    TypicalSettings settings;
    for (auto _ : state) {
        LoadUnitSettings();
        benchmark::DoNotOptimize(UnitSettings);
    }
    state.counters["target_ms"] = 0.5;
}
BENCHMARK(BM_LoadUnitSettings)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Without a settings window the switches are saved as they stand. The save
// syncs the new file to disk before the rename, and on a real disk that sync
// is nearly all of the time.
void BM_SaveUnitSettings(benchmark::State& state) {
    TypicalSettings settings;
    for (auto _ : state) {
        UnitSettings.MPH = !UnitSettings.MPH;
        UnitSettings.UnitsChanged = true;
        SaveUnitSettings();
    }
    state.counters["target_ms"] = 0.5;
}
BENCHMARK(BM_SaveUnitSettings)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

ORBIVIEW_BENCH_MAIN()
