#include "globe/MyAppData.h"

#include <QDir>
#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>

namespace {
// HOME, else the account's home directory, else nothing.
QString PlatformHomePath() {
    const QString home = qEnvironmentVariable("HOME");
    if (!home.isEmpty())
        return home;
    if (const passwd* account = getpwuid(getuid()))
        if (account->pw_dir)
            return QFile::decodeName(account->pw_dir);
    return QString();
}

// A symbolic link to a folder counts as a folder; a failure is not reported.
void EnsureFolder(const QString& path) {
    if (!QFileInfo(path).isDir())
        QDir().mkpath(path);
}
} // namespace

QString GetHomeDataFolder() {
    QString home = PlatformHomePath();
    if (!home.endsWith(QLatin1Char('/')))
        home += QLatin1Char('/');
    EnsureFolder(home);
    return home;
}

QString GetAppDataPath() {
    const QString path = GetHomeDataFolder();
    EnsureFolder(path);
    return path;
}
