// Selecting a layer whose cached map is fresh: from the click to the texture
// set and the status line written.
#include "bench/BenchApp.h"

#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"

#include <QRandomGenerator>

namespace {

// A map-like 1041 x 624 image: smooth colour fields with some grain, so the
// PNG compresses about as a real layer map does.
bool WriteMapLikePng(const QString& path) {
    QImage map(1041, 624, QImage::Format_RGBA8888);
    QRandomGenerator grain(7);
    for (int y = 0; y < map.height(); ++y)
        for (int x = 0; x < map.width(); ++x) {
            const int g = int(grain.bounded(12));
            map.setPixelColor(x, y,
                              QColor((x / 4 + g) % 256, (y / 3 + g) % 256, (x + y) / 8 % 256));
        }
    return map.save(path, "PNG");
}

void BM_SelectFreshCachedLayer(benchmark::State& state) {
    bench::Forms forms;
    forms.Show(1280, 720);
    const QString path = SphereImagePath(2);
    if (!WriteMapLikePng(path) || !IsImageFresh(2)) {
        state.SkipWithError("no fresh cache file");
        return;
    }
    for (auto _ : state) {
        // Start from another layer so every click really changes the view.
        state.PauseTiming();
        ShowSphere(5);
        state.ResumeTiming();
        MainForm->TempsButtonClick(MainForm->WindButton);
    }
    if (MainForm->ClimateMaterial.Texture.Width() != 1041 ||
        !MainForm->StatusLabel->text().startsWith(QStringLiteral("Global Wind\r\n")))
        state.SkipWithError("the cached layer was not shown");
    state.counters["target_ms"] = 15;
}
BENCHMARK(BM_SelectFreshCachedLayer)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORBIVIEW_BENCH_MAIN()
