// Main-thread time of one download's completion: decode the service's 1100 x 763 PNG, cut
// the map out, set the texture, encode and save the 1041 x 624 cut, show the layer.
#include "bench/BenchApp.h"

#include "globe/GlobeOps.h"
#include "platform/Bitmap.h"
#include "platform/PngWriter.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>

namespace {

QByteArray SampleImage() {
    // Next to this file in the source tree: ../tests/fixtures.
    const QString path = QFileInfo(QStringLiteral(__FILE__)).absolutePath() +
                         QStringLiteral("/../tests/fixtures/layer_sample.png");
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_ApplyDownloadedImage(benchmark::State& state) {
    const QByteArray png = SampleImage();
    if (png.isEmpty()) {
        state.SkipWithError("layer_sample.png not found");
        return;
    }
    bench::Forms forms;
    forms.Show(1280, 720);
    for (auto _ : state) {
        state.PauseTiming();
        TDownloadFrame frame;
        frame.pic_type = 0;
        frame.get_ok = true;
        frame.ms = std::make_unique<QByteArray>(png);
        MainForm->AniIndicator1->setEnabled(true);
        state.ResumeTiming();
        ApplyDownloadedImage(frame);
    }
    state.counters["cache_file_kb"] = QFileInfo(SphereImagePath(0)).size() / 1024.0;
    state.counters["target_ms"] = 40;
}
BENCHMARK(BM_ApplyDownloadedImage)->Unit(benchmark::kMillisecond)->UseRealTime();

// The encoder alone, for comparison with QImage's default PNG writer below.
QImage SampleCut() {
    QImage image;
    image.loadFromData(SampleImage());
    return image.convertToFormat(QImage::Format_RGBA8888).copy(CropRect);
}

void BM_EncodeCut(benchmark::State& state) {
    const QImage cut = SampleCut();
    qsizetype size = 0;
    for (auto _ : state)
        size = EncodePng(cut).size();
    state.counters["png_kb"] = size / 1024.0;
}
BENCHMARK(BM_EncodeCut)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EncodeCutQImageDefault(benchmark::State& state) {
    const QImage cut = SampleCut();
    qsizetype size = 0;
    for (auto _ : state) {
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        cut.save(&buffer, "png");
        size = data.size();
    }
    state.counters["png_kb"] = size / 1024.0;
}
BENCHMARK(BM_EncodeCutQImageDefault)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

ORBIVIEW_BENCH_MAIN()
