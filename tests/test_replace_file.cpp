// What the settings file and the cache images share through ReplaceFile: a file the user
// made read-only stays as it is, though its folder would take the rename over it.
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/PngWriter.h"
#include "tests/FilePermissions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

TEST(ReplaceFile, ReadOnlyTargetInAWritableFolderIsRefused) {
    QImage image(40, 30, QImage::Format_RGBA8888);
    image.fill(qRgba(200, 100, 50, 255));
    const QByteArray oldPng = EncodePng(image.rgbSwapped());
    const QByteArray oldIni = "\xEF\xBB\xBF[Orbiview]\nLastSphere=2\n\n";
    const auto saveIni = [](const QString& path) {
        TIniFile ini(path);
        ini.WriteInteger("Orbiview", "LastSphere", 3);
        ini.UpdateFile();
    };
    const auto savePng = [&image](const QString& path) { SavePngFile(image, path); };
    struct Row {
        const char* name;
        const char* file;
        QByteArray old;
        std::function<void(const QString&)> save;
        bool throughLink; // the path is a symbolic link to the read-only file beside it
    };
    const Row rows[] = {
        {"settings file", "Orbiview.ini", oldIni, saveIni, false},
        {"settings file through a link", "Orbiview.ini", oldIni, saveIni, true},
        {"cache image", "pressure.png", oldPng, savePng, false},
        {"cache image through a link", "pressure.png", oldPng, savePng, true},
    };
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QString::fromLatin1(row.file));
        const QString target = row.throughLink ? dir.filePath(QStringLiteral("target")) : path;
        {
            QFile file(target);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(row.old), row.old.size());
        }
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        if (row.throughLink) {
            ASSERT_TRUE(QFile::link(target, path));
        }
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QString error = QStringLiteral("<no error>");
        {
            TPermissionsBind bind;
            try {
                row.save(path);
            } catch (const EPlatformError& e) {
                error = e.Message();
            }
        }
        EXPECT_EQ(error, "Cannot create file \"" + path + "\". " + denied);
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), row.old);
        EXPECT_EQ(FileMode(target), 0444);
        EXPECT_EQ(QFileInfo(path).isSymLink(), row.throughLink);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
    }
}

} // namespace
