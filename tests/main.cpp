// Test entry: a QApplication for widget and GL tests, libcurl set up once.
#include "globe/Translations.h"
#include "platform/Forms.h"

#include <QApplication>
#include <QCoreApplication>
#include <curl/curl.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display.
    if (::testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    LoadTranslations();
    int rc;
    {
        QApplication app(argc, argv);
        Q_INIT_RESOURCE(resources);
        Application.Initialize();
        rc = RUN_ALL_TESTS();
    }
    curl_global_cleanup();
    return rc;
}
