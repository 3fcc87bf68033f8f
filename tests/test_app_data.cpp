// The application-data folder: where HOME points, with the account's home as
// the fallback, created when missing, and never an error.
#include "tests/AppFixture.h"

#include "globe/MyAppData.h"
#include "globe/Translations.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace {

class AppData : public AppFixture {};

// Returns an empty string if the account has no password entry, which the test rejects.
QString AccountHome() {
    const passwd* account = getpwuid(getuid());
    return account ? QFile::decodeName(account->pw_dir) : QString();
}

TEST_F(AppData, FollowsHomeAndCreatesWhatIsMissing) {
    const QString tmp = FHome.path();
    // A plain file where a parent folder would have to be.
    QFile blocker(tmp + QStringLiteral("/plainfile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString account = AccountHome();
    ASSERT_FALSE(account.isEmpty());
    // Every expected path ends in exactly one slash, whatever the account's home looks like.
    const QString accountSlash = account.endsWith(QLatin1Char('/')) ? account : account + '/';

    struct Row {
        const char* name;
        std::optional<QString> home; // nullopt: HOME unset
        QString expected;
        bool existsAfter;
    };
    const Row rows[] = {
        {"without slash", tmp, tmp + '/', true},
        {"with slash", tmp + '/', tmp + '/', true},
        {"missing folder and parents", tmp + QStringLiteral("/a/b/c"),
         tmp + QStringLiteral("/a/b/c/"), true},
        {"cannot be created", tmp + QStringLiteral("/plainfile/sub"),
         tmp + QStringLiteral("/plainfile/sub/"), false},
        {"unset", std::nullopt, accountSlash, true},
        {"empty", QString(), accountSlash, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // An empty HOME is set, not unset, and the rows expect the account fallback in both cases.
        if (r.home)
            qputenv("HOME", r.home->toUtf8());
        else
            qunsetenv("HOME");
        // Both lookups must agree for every HOME.
        EXPECT_EQ(GetHomeDataFolder(), r.expected);
        EXPECT_EQ(GetAppDataPath(), r.expected);
        EXPECT_EQ(QFileInfo(r.expected).isDir(), r.existsAfter);
    }
    // A failed creation must leave the blocking file in place.
    EXPECT_TRUE(QFileInfo(tmp + QStringLiteral("/plainfile")).isFile());
}

TEST_F(AppData, MainWindowFindsFolderAndMessageInPlace) {
    // A folder that does not exist yet, with a space in its name, which creating the forms has to
    // make.
    const QString home = FHome.path() + QStringLiteral("/new home");
    qputenv("HOME", home.toUtf8());
    CreateForms();
    EXPECT_EQ(AppDataPath, home + '/');
    EXPECT_TRUE(QFileInfo(home).isDir());
    EXPECT_EQ(CannotLoadMessage, QStringLiteral("Cannot Load From Internet"));
}

} // namespace
