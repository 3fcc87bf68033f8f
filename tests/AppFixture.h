#pragma once
// Builds the three windows as the program does, with HOME in a temporary
// folder, and tears them down again after each test.
#include "app/MainUnit.h"
#include "globe/GlobeTypes.h"
#include "globe/LayerState.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

// Failure messages show QStrings as text.
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

class AppFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the windows (each global set before its creation handler).
    void CreateForms();
    // Shows the main window and waits until it has painted a frame and run what that frame
    // queued.
    void ShowMainForm(int width = 640, int height = 480);
    // Processes pending events for a bounded time.
    static void Pump(int ms = 50);
    // The main window's picture as the user sees it.
    QImage Grab();
    // Of 81 points of a grid 80 pixels wide around the viewport's centre in shot (a Grab),
    // how many are coloured rather than black: a textured globe colours nearly all.
    static int GlobePixelsColoured(const QImage& shot);
    // The same around centre, for pictures other than a Grab (a frame of the viewport).
    static int GlobePixelsColoured(const QImage& shot, const QPoint& centre);

    QString Home() const { return FHome.path() + QLatin1Char('/'); }

    QTemporaryDir FHome;
    QByteArray FOldHome;
    bool FFormsCreated = false;
};

// Where a test leaves a screenshot for people to look at: the build's shots folder, so
// that runs leave nothing in the system's temporary folder.
inline QString ShotPath(const QString& name) {
    return QStringLiteral(ORBIVIEW_TEST_SHOTS "/") + name;
}

// Points the HTTP client at a closed loopback port, so downloads a window starts
// by itself never leave the machine. Tests of downloads set their own server.
void KeepDownloadsOnLoopback();

// Resets the shared globals to their start-up values.
void ResetGlobals();
