#pragma once
// Shared set-up for the in-process benchmarks: a QApplication, the resources,
// and the three windows built as the program builds them, with HOME in a
// temporary folder.
#include "app/MainUnit.h"
#include "globe/GlobeOps.h"
#include "globe/GlobeTypes.h"
#include "globe/Translations.h"
#include "platform/Forms.h"
#include "platform/HttpClient.h"
#include "windows/HelpUnit.h"
#include "windows/SettingsUnit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <functional>

// Resources live in a static library; they must be pulled in from outside any namespace.
inline void InitOrbiviewResources() {
    Q_INIT_RESOURCE(resources);
}

namespace bench {

inline void Pump(int ms) {
    QElapsedTimer t;
    t.start();
    do {
        QApplication::processEvents(QEventLoop::AllEvents, 10);
        if (ms > 0)
            QThread::msleep(1);
    } while (t.elapsed() < ms);
}

// Waits, bounded, until the viewport has drawn a frame after this call.
inline void WaitForFrame() {
    const int before = MainForm->Viewport3D1->FramesDrawn();
    QElapsedTimer t;
    t.start();
    while (MainForm->Viewport3D1->FramesDrawn() == before && t.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The windows for one benchmark; destroyed with the object.
class Forms {
public:
    // prepare, when given, fills the home folder before the windows are built.
    explicit Forms(const std::function<void(const QString& home)>& prepare = nullptr) {
        qputenv("HOME", FHome.path().toUtf8());
        if (prepare)
            prepare(Home());
        Application.CreateForm(MainForm);
        Application.CreateForm(HelpForm);
        Application.CreateForm(SettingsForm);
        Application.CreatePendingForms();
        // Downloads a window starts by itself stay on this machine.
        if (HttpClient) {
            HttpClient->ImageHost = QStringLiteral("orbiview.test:9");
            HttpClient->ResolveTo = QStringLiteral("127.0.0.1");
        }
    }
    ~Forms() {
        Application.DestroyForms();
        MainForm = nullptr;
        HelpForm = nullptr;
        SettingsForm = nullptr;
        AppEventService.reset();
        // The next window of the same run creates its own labels and starts afresh.
        for (auto* list :
             {&TempsLabels, &RainLabels, &SnowLabels, &WindLabels, &PressureLabels, &AnomolyLabels})
            list->clear();
        LayerState = TLayerState();
        FirstActivate = true;
    }
    QString Home() const { return FHome.path() + QLatin1Char('/'); }

    // Shows the main window at the given client size and waits for a frame.
    void Show(int w, int h) {
        MainForm->resize(w, h);
        MainForm->show();
        WaitForFrame();
        Pump(50);
    }

private:
    QTemporaryDir FHome;
};

inline int Main(int argc, char** argv) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    LoadTranslations();
    int rc = 0;
    {
        QApplication app(argc, argv);
        InitOrbiviewResources();
        Application.Initialize();
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            rc = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    }
    curl_global_cleanup();
    return rc;
}

} // namespace bench

#define ORBIVIEW_BENCH_MAIN()                                                                      \
    int main(int argc, char** argv) {                                                              \
        return bench::Main(argc, argv);                                                            \
    }
