#include "globe/GlobeOps.h"
#include "tests/AppFixture.h"
#include "tests/FailingSync.h"
#include "tests/FilePermissions.h"
#include "tests/LayerFiles.h"
#include "tests/WindowTesting.h"
#include "windows/SettingsUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <cerrno>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray Mark("\xEF\xBB\xBF");

QByteArray Utf16LE(const QString& text) {
    QByteArray bytes("\xFF\xFE", 2);
    for (QChar c : text) {
        bytes += char(c.unicode() & 0xFF);
        bytes += char(c.unicode() >> 8);
    }
    return bytes;
}

// The settings operations on their own, with the file in a temporary home.
class SettingsFile : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        AppDataPath = Home();
    }
    QString IniPath() const { return Home() + QStringLiteral("Orbiview.ini"); }
    void Put(const QByteArray& bytes) const {
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    QByteArray Stored() const {
        QFile f(IniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<no file>");
    }
    // What closing the main window (or entering the background) stores.
    static void SaveAll() {
        SaveUnitSettings();
        SaveLastSphere(LayerState.SphereToSave());
    }
};

TEST_F(SettingsFile, FirstCloseWithFahrenheitWritesTheExampleFile) {
    CreateForms();
    SettingsForm->RadioFareheit->setChecked(true);
    UnitSettings.UnitsChanged = true; // as the settings window's change handler leaves it
    TCloseAction action = TCloseAction::caHide;
    MainForm->FormClose(MainForm, action);
    EXPECT_EQ(Stored(), Mark + "[Orbiview]\nFarenheit=1\nMPH=0\nIPH=0\nLastSphere=0\n\n");
    EXPECT_TRUE(UnitSettings.Farenheit);
    EXPECT_FALSE(UnitSettings.UnitsChanged);
    EXPECT_EQ(action, TCloseAction::caHide);
}

TEST_F(SettingsFile, CloseWithoutUnitChangesWritesTheLayerAlone) {
    CreateForms();
    LayerState.FirstActivation(3);
    TCloseAction action = TCloseAction::caHide;
    MainForm->FormClose(MainForm, action);
    EXPECT_EQ(Stored(), Mark + "[Orbiview]\nLastSphere=3\n\n");

    // Entering the background after a unit change rewrites the switches too.
    UnitSettings.UnitsChanged = true;
    SettingsForm->RadioIPH->setChecked(true);
    EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
    EXPECT_EQ(Stored(), Mark + "[Orbiview]\nLastSphere=3\nFarenheit=0\nMPH=0\nIPH=1\n\n");
}

// A settings file kept as a link into a dotfiles folder, made before the file itself: the
// first close makes the file there and the link stays.
TEST_F(SettingsFile, LinkToAFileNotMadeYetIsKeptAndTheFileMadeWhereItPoints) {
    ASSERT_TRUE(QDir(Home()).mkdir(QStringLiteral("dotfiles")));
    ASSERT_EQ(::symlink("dotfiles/Orbiview.ini", QFile::encodeName(IniPath()).constData()), 0);
    CreateForms();
    EXPECT_EQ(LoadLastSphere(), 0);
    LayerState.FirstActivation(3);
    TCloseAction action = TCloseAction::caHide;
    MainForm->FormClose(MainForm, action);
    EXPECT_EQ(QFileInfo(IniPath()).symLinkTarget(),
              Home() + QStringLiteral("dotfiles/Orbiview.ini"));
    QFile target(Home() + QStringLiteral("dotfiles/Orbiview.ini"));
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    EXPECT_EQ(target.readAll(), Mark + "[Orbiview]\nLastSphere=3\n\n");
    EXPECT_EQ(LoadLastSphere(), 3);
}

TEST_F(SettingsFile, WithoutTheSettingsWindowTheSwitchesAreSaved) {
    ASSERT_EQ(SettingsForm, nullptr);
    UnitSettings = TUnitSettings{false, true, false, true};
    SaveUnitSettings();
    EXPECT_EQ(Stored(), Mark + "[Orbiview]\nFarenheit=0\nMPH=1\nIPH=0\n\n");
    EXPECT_FALSE(UnitSettings.UnitsChanged);
    EXPECT_TRUE(UnitSettings.MPH);
}

TEST_F(SettingsFile, StoredValuesAsRead) {
    struct Row {
        const char* name;
        QByteArray text;
        int lastSphere;
    };
    // A number that names no layer counts as missing: the default layer.
    const std::vector<Row> rows = {
        {"day/night", "LastSphere=5", 5},
        {"six: no layer", "LastSphere=6", 0},
        {"nine: no layer", "LastSphere=9", 0},
        {"empty", "LastSphere=", 0},
        {"word", "LastSphere=abc", 0},
        {"trailing letter", "LastSphere=1x", 0},
        {"beyond 32 bits", "LastSphere=2147483648", 0},
        {"hex 0x", "LastSphere=0x3", 3},
        {"hex $", "LastSphere=$4", 4},
        {"plus sign", "LastSphere=+2", 2},
        {"negative hex: no layer", "LastSphere=-0x10", 0},
        {"negative: no layer", "LastSphere=-1", 0},
        {"key missing", "Other=4", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Put("[Orbiview]\n" + row.text + "\n");
        EXPECT_EQ(LoadLastSphere(), row.lastSphere);
    }

    struct UnitRow {
        const char* name;
        QByteArray text;
        bool farenheit, mph, iph;
    };
    const std::vector<UnitRow> unitRows = {
        {"word, two, zero", "Farenheit=true\nMPH=2\nIPH=0", false, true, false},
        {"one, hex, negative", "Farenheit=1\nMPH=$0\nIPH=-1", true, false, true},
        {"other section only", "", false, false, false},
    };
    for (const UnitRow& row : unitRows) {
        SCOPED_TRACE(row.name);
        Put("[Elsewhere]\nFarenheit=1\n[Orbiview]\n" + row.text + "\n");
        UnitSettings = TUnitSettings{true, true, true, false};
        LoadUnitSettings();
        EXPECT_EQ(UnitSettings.Farenheit, row.farenheit);
        EXPECT_EQ(UnitSettings.MPH, row.mph);
        EXPECT_EQ(UnitSettings.IPH, row.iph);
    }
}

TEST_F(SettingsFile, LoadingLeavesTheFileAlone) {
    EXPECT_EQ(LoadLastSphere(), 0);
    UnitSettings.MPH = true;
    LoadUnitSettings();
    EXPECT_FALSE(UnitSettings.MPH);
    EXPECT_FALSE(QFileInfo::exists(IniPath())); // loading creates no file

    const QByteArray crlf = "[Orbiview]\r\nLastSphere=2\r\n";
    Put(crlf);
    EXPECT_EQ(LoadLastSphere(), 2);
    LoadUnitSettings();
    EXPECT_EQ(Stored(), crlf);
}

TEST_F(SettingsFile, SavesRewriteForeignFilesByTheLayout) {
    struct Row {
        const char* name;
        QByteArray before;
        int kind;
        bool mph; // saved as changed units when true
        QByteArray after;
    };
    const std::vector<Row> rows = {
        {"lower-case section and key keep their case", "[orbiview]\nlastsphere=3\n", 4, false,
         Mark + "[orbiview]\nlastsphere=4\n\n"},
        {"CR LF, comment, blank lines, blanks at =",
         "; mine\r\n\r\n[Orbiview]\r\n\r\n  LastSphere  =  1 \r\n\r\n\r\nMPH = 0\r\n", 2, true,
         Mark + "[Orbiview]\nLastSphere=2\nMPH=1\nFarenheit=0\nIPH=0\n\n"},
        {"foreign sections and keys carried over in order",
         "[Before]\nx=1\nflag\n[Orbiview]\nOther=a\nLastSphere=2\nZed=z\n[After]\ny=2\n", 5, false,
         Mark + "[Before]\nx=1\nflag\n\n[Orbiview]\nOther=a\nLastSphere=5\nZed=z\n\n"
                "[After]\ny=2\n\n"},
        {"UTF-16 LE stays UTF-16 LE", Utf16LE("[Orbiview]\r\nName=\u00e9\r\nLastSphere=1\r\n"), 0,
         false, Utf16LE("[Orbiview]\nName=\u00e9\nLastSphere=0\n\n")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Put(row.before);
        LayerState.FirstActivation(row.kind);
        UnitSettings = TUnitSettings{false, row.mph, false, row.mph};
        SaveAll();
        EXPECT_EQ(Stored(), row.after);
        UnitSettings.UnitsChanged = row.mph;
        SaveAll(); // the same values again: the same bytes
        EXPECT_EQ(Stored(), row.after);
    }
}

// The whole program's start and end with a settings file it cannot use.
class SettingsFailure : public SettingsFile {
protected:
    // A fresh cached temperature image, so restoring the default layer loads
    // it instead of going to the network.
    void PutCachedTemperatureImage() const {
        QImage image(16, 8, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(Home() + QStringLiteral("temps.png"), "PNG"));
    }
    // Start-up and the application becoming active, as the platform runs them.
    void Start() {
        CreateForms();
        ShowMainForm();
        MainForm->FormActivate(MainForm);
        EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::BecameActive, nullptr));
        EXPECT_FALSE(FirstActivate);
    }
    // A unit change, entering the background and closing: each refused save is told, on the
    // status line while the window stays, on standard error as it goes, which it returns.
    std::string ChangeAndClose() {
        UnitSettings.UnitsChanged = true;
        SettingsForm->RadioMPH->setChecked(true);
        EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
        EXPECT_EQ(MainForm->StatusLabel->text(),
                  SphereTitle() + QStringLiteral("\r\n") + CannotSaveSettingsMessage);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(MainForm->close());
        const std::string told = testing::internal::GetCapturedStderr();
        EXPECT_NE(told.find("Cannot Save Settings"), std::string::npos) << told;
        EXPECT_FALSE(MainForm->isVisible());
        // Nothing was saved, so the change is still pending, with the copied switch.
        EXPECT_TRUE(UnitSettings.UnitsChanged);
        EXPECT_TRUE(UnitSettings.MPH);
        return told;
    }
};

TEST_F(SettingsFailure, SettingsPathIsAFolder) {
    PutCachedTemperatureImage();
    ASSERT_TRUE(QDir(Home()).mkdir(QStringLiteral("Orbiview.ini")));
    Start();
    EXPECT_EQ(GetCurrentSphere(), 0);
    ChangeAndClose();
    EXPECT_TRUE(QFileInfo(IniPath()).isDir());
}

// A home folder that takes no new files, with the settings file writable in it: every
// change is saved, and becoming active again keeps the layer the user chose.
TEST_F(SettingsFailure, ReadOnlyFolder) {
    PutCachedTemperatureImage();
    Put(Mark + "[Orbiview]\nFarenheit=1\nLastSphere=5\n\n");
    QFile::setPermissions(Home(), QFile::ReadOwner | QFile::ExeOwner);
    {
        TPermissionsBind bind;
        Start();
        EXPECT_TRUE(UnitSettings.Farenheit);
        EXPECT_EQ(GetCurrentSphere(), 5);
        MainForm->TempsButtonClick(MainForm->ImageLayerButton(0)); // the fresh cached image
        EXPECT_EQ(GetCurrentSphere(), 0);
        UnitSettings.UnitsChanged = true;
        SettingsForm->RadioFareheit->setChecked(true);
        SettingsForm->RadioMPH->setChecked(true);
        EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
        EXPECT_FALSE(UnitSettings.UnitsChanged);
        EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::BecameActive, nullptr));
        EXPECT_EQ(GetCurrentSphere(), 0);
        EXPECT_TRUE(MainForm->close());
    }
    QFile::setPermissions(Home(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(Stored(), Mark + "[Orbiview]\nFarenheit=1\nLastSphere=0\nMPH=1\nIPH=0\n\n");
    EXPECT_EQ(QDir(Home()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Orbiview.ini"), QStringLiteral("temps.png")}));
}

// A refused save loses nothing: coming back to the program keeps the layer chosen (the file
// did not change), the status line goes on saying that the settings were not saved, and the
// choices are written by the next save that succeeds.
TEST_F(SettingsFailure, RefusedSaveKeepsTheChoicesForTheNextSave) {
    PutCachedTemperatureImage();
    ASSERT_TRUE(WriteLayerPng(Home() + QStringLiteral("wind.png"), Qt::darkCyan));
    Put(Mark + "[Orbiview]\nLastSphere=0\n\n");
    QFile::setPermissions(IniPath(), QFile::ReadOwner);
    QFile::setPermissions(Home(), QFile::ReadOwner | QFile::ExeOwner);
    {
        TPermissionsBind bind;
        Start();
        AppEventService->SetApplicationEventHandler(nullptr); // the test's events alone
        MainForm->TempsButtonClick(MainForm->WindButton);
        ASSERT_EQ(GetCurrentSphere(), 2);
        UnitSettings.UnitsChanged = true;
        SettingsForm->RadioMPH->setChecked(true);
        const QString refused = QStringLiteral("Global Wind\r\n") + CannotSaveSettingsMessage;
        EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
        EXPECT_EQ(MainForm->StatusLabel->text(), refused);
        EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::BecameActive, nullptr));
        MainForm->FormActivate(MainForm);
        EXPECT_EQ(GetCurrentSphere(), 2);
        EXPECT_EQ(LayerState.ChosenSphere(), 2);
        EXPECT_TRUE(UnitSettings.UnitsChanged);
        EXPECT_EQ(MainForm->StatusLabel->text(), refused);
        // A download empties the line and its failure replaces it: the refusal stays under both.
        MainForm->TempsButtonClick(MainForm->PressureButton);
        EXPECT_EQ(MainForm->StatusLabel->text(), CannotSaveSettingsMessage);
        ASSERT_TRUE(WaitFor([] { return !LayerState.AnyDownloading(); }, 15000));
        const QString failed = MainForm->StatusLabel->text();
        EXPECT_TRUE(failed.contains(QLatin1String("Couldn't connect"))) << failed.toStdString();
        EXPECT_TRUE(failed.endsWith(QStringLiteral("\r\n") + CannotSaveSettingsMessage))
            << failed.toStdString();
        MainForm->FormActivate(MainForm);
        EXPECT_EQ(MainForm->StatusLabel->text(), refused);
    }
    QFile::setPermissions(Home(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
    EXPECT_FALSE(UnitSettings.UnitsChanged);
    // Written anew by the save that succeeds, not left for the next layer shown.
    EXPECT_TRUE(MainForm->StatusLabel->text().startsWith(QLatin1String("Global Wind\r\n")));
    EXPECT_FALSE(MainForm->StatusLabel->text().endsWith(CannotSaveSettingsMessage))
        << "told after the save succeeded";
    EXPECT_EQ(Stored(), Mark + "[Orbiview]\nLastSphere=2\nFarenheit=0\nMPH=1\nIPH=0\n\n");
}

// A settings file the user made read-only in a home folder that takes new files: the
// rename of a new file would replace it, so the save is refused and told like any other.
TEST_F(SettingsFailure, ReadOnlyFileInAWritableFolderStaysAsItIs) {
    PutCachedTemperatureImage();
    ASSERT_TRUE(WriteLayerPng(Home() + QStringLiteral("wind.png"), Qt::darkCyan));
    const QByteArray original = Mark + "[Orbiview]\nLastSphere=0\n\n";
    Put(original);
    ASSERT_TRUE(
        QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    std::string told;
    {
        TPermissionsBind bind;
        Start();
        AppEventService->SetApplicationEventHandler(nullptr); // the test's events alone
        MainForm->TempsButtonClick(MainForm->WindButton);
        ASSERT_EQ(GetCurrentSphere(), 2);
        told = ChangeAndClose();
    }
    const std::string line = "Orbiview: Cannot Save Settings: Cannot create file \"" +
                             IniPath().toStdString() + "\". " + std::strerror(EACCES) + "\n";
    EXPECT_NE(told.find(line), std::string::npos) << told;
    EXPECT_EQ(Stored(), original);
    EXPECT_EQ(FileMode(IniPath()), 0444);
    EXPECT_EQ(QDir(Home()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("Orbiview.ini"), QStringLiteral("temps.png"),
                           QStringLiteral("wind.png")}));
}

// A settings file linked into a folder that is not there: every save is refused and told,
// and the link stays as the user made it.
TEST_F(SettingsFailure, LinkIntoAMissingFolderStaysAndTheSaveIsRefused) {
    PutCachedTemperatureImage();
    ASSERT_EQ(::symlink("dotfiles/Orbiview.ini", QFile::encodeName(IniPath()).constData()), 0);
    Start();
    EXPECT_EQ(GetCurrentSphere(), 0);
    const std::string told = ChangeAndClose();
    const std::string line = "Orbiview: Cannot Save Settings: Cannot create file \"" +
                             IniPath().toStdString() + "\". " + std::strerror(ENOENT) + "\n";
    EXPECT_NE(told.find(line), std::string::npos) << told;
    EXPECT_EQ(QFileInfo(IniPath()).symLinkTarget(),
              Home() + QStringLiteral("dotfiles/Orbiview.ini"));
    EXPECT_FALSE(QFileInfo::exists(Home() + QStringLiteral("dotfiles")));
    EXPECT_EQ(QDir(Home()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{QStringLiteral("Orbiview.ini"), QStringLiteral("temps.png")}));
}

TEST_F(SettingsFailure, UnreadableFileStartsWithTheDefaults) {
    PutCachedTemperatureImage();
    Put("[Orbiview]\nFarenheit=1\nLastSphere=5\n");
    QFile::setPermissions(IniPath(), QFile::Permissions());
    {
        TPermissionsBind bind;
        Start();
        EXPECT_FALSE(UnitSettings.Farenheit);
        EXPECT_EQ(GetCurrentSphere(), 0);
        ChangeAndClose();
    }
    QFile::setPermissions(IniPath(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_EQ(Stored(), "[Orbiview]\nFarenheit=1\nLastSphere=5\n");
}

// While a save stands refused, every write of the status line keeps the refusal on its second
// line, whichever came first; the save that succeeds writes the line anew at once.
TEST_F(SettingsFailure, ARefusalIsToldUnderWhatTheLineSaysAsLongAsItStands) {
    const QDateTime now(QDate(2026, 12, 16), QTime(14, 7, 9));
    LocalClock = [&now] { return now; };
    const QString stamp = StatusStamp(now, QLocale::system());
    const QString refusal = CannotSaveSettingsMessage;
    struct Row {
        const char* name;
        std::function<void()> write;
        QString refused; // while the refusal stands
        QString after;   // once a save succeeds
    };
    const Row rows[] = {
        {"title and time", [] { ShowStatusNow(); }, "Ventrask\r\n" + refusal,
         "Ventrask\r\n" + stamp},
        {"cleared by a download", [] { ClearStatus(); }, refusal, QString()},
        {"a failure", [] { ShowLoadError(QStringLiteral("503")); }, "503\r\n" + refusal,
         QStringLiteral("503")},
        {"a not-found failure", [] { ShowLoadError(QStringLiteral("404")); },
         "Cannot Load From Internet\r\n" + refusal, QStringLiteral("Cannot Load From Internet")},
    };
    auto enterBackground = [] {
        EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
    };
    CreateForms();
    LayerState.FirstActivation(0);
    for (const Row& row : rows) {
        for (const bool writtenFirst : {true, false}) {
            SCOPED_TRACE(std::string(row.name) +
                         (writtenFirst ? ", then refused" : ", refused first"));
            ShowStatusNow();
            if (writtenFirst)
                row.write();
            {
                TFailingSync refuse(0, TFailingSync::Always);
                enterBackground();
            }
            ASSERT_TRUE(LayerState.SaveRefused());
            if (!writtenFirst)
                row.write();
            EXPECT_EQ(MainForm->StatusLabel->text(), row.refused);
            enterBackground();
            EXPECT_EQ(MainForm->StatusLabel->text(), row.after);
            enterBackground(); // no refusal ended: the line as it was
            EXPECT_EQ(MainForm->StatusLabel->text(), row.after);
        }
    }
}

// The units refused while the layer is written: told all the same, and the unit change kept
// for the next save.
TEST_F(SettingsFailure, UnitsRefusedAloneAreToldAndKeptForTheNextSave) {
    Put(Mark + "[Orbiview]\nLastSphere=0\n\n");
    CreateForms();
    LayerState.FirstActivation(2);
    ShowStatusNow();
    UnitSettings.UnitsChanged = true;
    SettingsForm->RadioMPH->setChecked(true);
    {
        TFailingSync refuseTheFirst(0, 1);
        EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
    }
    EXPECT_EQ(Stored(), Mark + "[Orbiview]\nLastSphere=2\n\n") << "the layer is written";
    EXPECT_EQ(MainForm->StatusLabel->text(),
              QStringLiteral("Global Wind\r\n") + CannotSaveSettingsMessage);
    EXPECT_TRUE(UnitSettings.UnitsChanged);
    EXPECT_TRUE(MainForm->HandleAppEvent(TApplicationEvent::EnteredBackground, nullptr));
    EXPECT_FALSE(UnitSettings.UnitsChanged);
    EXPECT_EQ(Stored(), Mark + "[Orbiview]\nLastSphere=2\nFarenheit=0\nMPH=1\nIPH=0\n\n");
    EXPECT_FALSE(MainForm->StatusLabel->text().endsWith(CannotSaveSettingsMessage));
}

} // namespace
