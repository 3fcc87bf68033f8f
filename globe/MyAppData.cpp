#include "globe/MyAppData.h"

#include <QDir>

// Placeholder until the data-folder rules land.
QString GetHomeDataFolder() {
    QString home = QDir::homePath();
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    return home;
}

QString GetAppDataPath() { return GetHomeDataFolder(); }
