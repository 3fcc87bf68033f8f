// ProgramMain: units initialised, the application object, the three windows
// in order, the event loop until the main window closes, then shutdown.
#include "app/MainUnit.h"
#include "globe/Translations.h"
#include "platform/DriverWarmup.h"
#include "platform/Forms.h"
#include "windows/HelpUnit.h"
#include "windows/SettingsUnit.h"

#include <QApplication>
#include <curl/curl.h>

int main(int argc, char* argv[]) {
    // libcurl must be set up once before any thread can use it.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    LoadTranslations();
    int rc;
    {
        QApplication app(argc, argv);
        // Lets the GL driver load while the windows are built.
        const TDriverWarmup warmup;
        Q_INIT_RESOURCE(resources);
        Application.Initialize();
        Application.CreateForm(MainForm);
        Application.CreateForm(HelpForm);
        Application.CreateForm(SettingsForm);
        rc = Application.Run();
        AppEventService.reset();
    }
    curl_global_cleanup();
    return rc;
}
