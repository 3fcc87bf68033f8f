// What the settings file and the cache images share through ReplaceFile: a file the user
// made read-only stays as it is, though its folder would take the rename over it, and a sync
// or close that fails before the rename leaves the old file whole.
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/PngWriter.h"
#include "tests/FailingClose.h"
#include "tests/FailingSync.h"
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
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace {

// A save through each writer, with the bytes its file held before and holds after.
struct TWriter {
    const char* name;
    const char* file;
    QByteArray old;
    QByteArray saved;
    std::function<void(const QString&)> save;
};

std::vector<TWriter> Writers() {
    QImage image(40, 30, QImage::Format_RGBA8888);
    image.fill(qRgba(200, 100, 50, 255));
    const auto saveIni = [](const QString& path) {
        TIniFile ini(path);
        ini.WriteInteger("Orbiview", "LastSphere", 3);
        ini.UpdateFile();
    };
    const auto savePng = [image](const QString& path) { SavePngFile(image, path); };
    return {
        {"settings file", "Orbiview.ini", "\xEF\xBB\xBF[Orbiview]\nLastSphere=2\n\n",
         "\xEF\xBB\xBF[Orbiview]\nLastSphere=3\n\n", saveIni},
        {"cache image", "pressure.png", EncodePng(image.rgbSwapped()), EncodePng(image), savePng},
    };
}

void Put(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QByteArray Get(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
}

// The message of the EPlatformError that save raised, or "<no error>".
QString ErrorOf(const std::function<void()>& save) {
    try {
        save();
    } catch (const EPlatformError& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}

QString Refusal(const QString& path, int error) {
    return "Cannot create file \"" + path + "\". " + QString::fromLocal8Bit(std::strerror(error));
}

TEST(ReplaceFile, ReadOnlyTargetInAWritableFolderIsRefused) {
    const std::vector<TWriter> writers = Writers();
    struct Row {
        const char* name;
        const TWriter& writer;
        bool throughLink; // the path is a symbolic link to the read-only file beside it
    };
    const Row rows[] = {
        {"settings file", writers[0], false},
        {"settings file through a link", writers[0], true},
        {"cache image", writers[1], false},
        {"cache image through a link", writers[1], true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QString::fromLatin1(row.writer.file));
        const QString target = row.throughLink ? dir.filePath(QStringLiteral("target")) : path;
        ASSERT_NO_FATAL_FAILURE(Put(target, row.writer.old));
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0444), 0);
        if (row.throughLink) {
            ASSERT_TRUE(QFile::link(target, path));
        }
        const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QString error;
        {
            TPermissionsBind bind;
            error = ErrorOf([&] { row.writer.save(path); });
        }
        EXPECT_EQ(error, Refusal(path, EACCES));
        EXPECT_EQ(Get(target), row.writer.old);
        EXPECT_EQ(FileMode(target), 0444);
        EXPECT_EQ(QFileInfo(path).isSymLink(), row.throughLink);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files);
    }
}

// A disk that reports a lost write only at the sync or at the close of the new file beside
// the old one: the rename must not happen, so the old file stays byte for byte, the new
// one goes, and the save says why.
TEST(ReplaceFile, FailedSyncOrCloseBeforeTheRenameKeepsTheOldFile) {
    const std::vector<TWriter> writers = Writers();
    enum TFault { SyncFails, CloseFails };
    struct Row {
        const char* name;
        const TWriter& writer;
        TFault fault;
    };
    const Row rows[] = {
        // The cache image is not synced, so only its close can fail.
        {"settings file, the sync fails", writers[0], SyncFails},
        {"settings file, the close fails", writers[0], CloseFails},
        {"cache image, the close fails", writers[1], CloseFails},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QString::fromLatin1(row.writer.file));
        ASSERT_NO_FATAL_FAILURE(Put(path, row.writer.old));
        QString error;
        {
            std::optional<TFailingSync> sync;
            std::optional<TFailingClose> close;
            if (row.fault == SyncFails)
                sync.emplace(0, TFailingSync::Always);
            else
                close.emplace(dir.path());
            error = ErrorOf([&] { row.writer.save(path); });
        }
        EXPECT_EQ(error, Refusal(path, EIO));
        EXPECT_EQ(Get(path), row.writer.old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QString::fromLatin1(row.writer.file)});
    }
}

} // namespace
