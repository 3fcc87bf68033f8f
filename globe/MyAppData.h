#pragma once
#include <QString>

// The user's home folder with a trailing "/", created if missing.
QString GetHomeDataFolder();
// The application-data folder: the home folder itself.
QString GetAppDataPath();
