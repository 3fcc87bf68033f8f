// The globe's frame cost, and that a still globe draws no frames at all.
#include "bench/BenchApp.h"

#include "globe/GlobeOps.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <sched.h>

namespace {

// The CPUs this process may run on (fewer than the machine's when pinned).
int AllowedCpus() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0)
        return 0;
    return CPU_COUNT(&set);
}

// One frame at 1280 x 720 with the day/night layer: three spheres, the night
// sphere blended. Each iteration turns the camera so the frame is a real one.
// Pinned to two CPUs (the rasteriser's threads with it) it must still keep up
// with 60 frames a second.
void BM_FrameDayNight1280x720(benchmark::State& state) {
    bench::Forms forms;
    forms.Show(1280, 720);
    ShowSphere(5);
    bench::Pump(50);
    TViewport3D* vp = MainForm->Viewport3D1;
    for (auto _ : state) {
        const int before = vp->FramesDrawn();
        MainForm->CameraY->RotationAngle.SetY(MainForm->CameraY->RotationAngle.Y() + 0.3f);
        QElapsedTimer guard;
        guard.start();
        while (vp->FramesDrawn() == before && guard.elapsed() < 2000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        vp->makeCurrent();
        vp->context()->functions()->glFinish();
        vp->doneCurrent();
    }
    const int cpus = AllowedCpus();
    state.counters["target_ms"] = cpus > 0 && cpus <= 2 ? 16.7 : 8;
}
BENCHMARK(BM_FrameDayNight1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames drawn in 5 s with no input and no download.
void BM_IdleFrames5s(benchmark::State& state) {
    bench::Forms forms;
    forms.Show(1280, 720);
    ShowSphere(5);
    bench::Pump(500);
    int frames = 0;
    for (auto _ : state) {
        const int before = MainForm->Viewport3D1->FramesDrawn();
        bench::Pump(5000);
        frames = MainForm->Viewport3D1->FramesDrawn() - before;
    }
    state.counters["frames"] = frames;
    state.counters["target_max_frames"] = 0;
}
BENCHMARK(BM_IdleFrames5s)->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

ORBIVIEW_BENCH_MAIN()
