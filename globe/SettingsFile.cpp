#include "globe/GlobeOps.h"

#include "platform/IniFile.h"
#include "windows/SettingsUnit.h"

// Each operation parses the file afresh and, when it wrote, saves it before
// returning: nothing holds the file or a copy of it in between. File errors
// surface as EPlatformError; the callers decide what a failure stops.

namespace {

const QString Section = QStringLiteral("Orbiview");

QString SettingsFileName() {
    return AppDataPath + QStringLiteral("Orbiview") + QStringLiteral(".ini");
}

} // namespace

const QString CannotSaveSettingsMessage = QStringLiteral("Cannot Save Settings");

int LoadLastSphere() {
    // A missing file reads as empty, so it gives the default without a file being made.
    const TIniFile ini(SettingsFileName());
    const int kind = ini.ReadInteger(Section, QStringLiteral("LastSphere"), 0);
    // A value that names no layer (a hand-edited file) counts as missing: the default
    // layer is restored and saved, rather than an empty globe.
    return IsSphereKind(kind) ? kind : 0;
}

void SaveLastSphere(int Kind) {
    TIniFile ini(SettingsFileName());
    ini.WriteInteger(Section, QStringLiteral("LastSphere"), Kind);
    ini.UpdateFile();
}

void LoadUnitSettings() {
    const TIniFile ini(SettingsFileName());
    UnitSettings.Farenheit = ini.ReadBool(Section, QStringLiteral("Farenheit"), false);
    UnitSettings.MPH = ini.ReadBool(Section, QStringLiteral("MPH"), false);
    UnitSettings.IPH = ini.ReadBool(Section, QStringLiteral("IPH"), false);
}

void SaveUnitSettings() {
    if (!UnitSettings.UnitsChanged)
        return;
    // The window is made after the main window; until then the switches stand.
    if (SettingsForm) {
        UnitSettings.Farenheit = SettingsForm->RadioFareheit->isChecked();
        UnitSettings.MPH = SettingsForm->RadioMPH->isChecked();
        UnitSettings.IPH = SettingsForm->RadioIPH->isChecked();
    }
    TIniFile ini(SettingsFileName());
    ini.WriteBool(Section, QStringLiteral("Farenheit"), UnitSettings.Farenheit);
    ini.WriteBool(Section, QStringLiteral("MPH"), UnitSettings.MPH);
    ini.WriteBool(Section, QStringLiteral("IPH"), UnitSettings.IPH);
    ini.UpdateFile();
    // Cleared only once saved: a failed save is tried again at the next event.
    UnitSettings.UnitsChanged = false;
}
