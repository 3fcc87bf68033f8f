// What the settings file and the cache images share through ReplaceFile: a file the user
// made read-only stays as it is, though its folder would take the rename over it; a symbolic
// link stays a link, whether its target exists yet or not; and a sync or close that fails
// before the rename leaves the old file whole.
#include "platform/Exceptions.h"
#include "platform/IniFile.h"
#include "platform/PngWriter.h"
#include "tests/FailingClose.h"
#include "tests/FailingSync.h"
#include "tests/FilePermissions.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <cerrno>
#include <climits>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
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

// Everything under folder, hidden files and dangling links too, links not followed.
QStringList Tree(const QString& folder) {
    QStringList names;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

// What the symbolic link at path says, as written; "<no link>" when it is none.
QString LinkText(const QString& path) {
    char text[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return n < 0 ? QStringLiteral("<no link>") : QFile::decodeName(QByteArray(text, int(n)));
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

// Settings kept as a link into a dotfiles folder, often made before the file: the link
// stays and the save lands where it points, each hop read from the link's own folder. Where
// no file can be made there, the save is refused and the links left as they are.
TEST(ReplaceFile, SymbolicLinkIsKeptWhetherItsTargetExistsOrNot) {
    struct Link {
        std::string name; // in the temporary folder; "@" is the file the writer saves
        std::string text; // what it points to; one starting with "/" lies in the folder too
    };
    // n links in a row from "@" to a missing "target", as many hops as the kernel follows
    // in one path, or one more.
    const auto chain = [](int n) {
        std::vector<Link> links;
        for (int i = 0; i < n; ++i)
            links.push_back({i == 0 ? "@" : "link" + std::to_string(i),
                             i + 1 == n ? "target" : "link" + std::to_string(i + 1)});
        return links;
    };
    struct Row {
        const char* name;
        std::vector<Link> links;
        const char* folder; // made before the save, if any
        const char* end;    // where the bytes land; nullptr when the save is refused
        bool live;          // the end holds the writer's old bytes before the save
        int error;          // the refusal's reason
    };
    const Row rows[] = {
        {"link to a file beside it", {{"@", "target"}}, nullptr, "target", true, 0},
        {"link to a missing file beside it", {{"@", "target"}}, nullptr, "target", false, 0},
        {"link to a missing file in another folder",
         {{"@", "dotfiles/target"}},
         "dotfiles",
         "dotfiles/target",
         false,
         0},
        {"absolute link to a missing file",
         {{"@", "/dotfiles/target"}},
         "dotfiles",
         "dotfiles/target",
         false,
         0},
        {"chain of links to a missing file, each relative to its own folder",
         {{"@", "dotfiles/link"}, {"dotfiles/link", "target"}},
         "dotfiles",
         "dotfiles/target",
         false,
         0},
        {"link into a missing folder", {{"@", "missing/target"}}, nullptr, nullptr, false, ENOENT},
        {"loop of links", {{"@", "other"}, {"other", "@"}}, nullptr, nullptr, false, ELOOP},
        {"chain of 40 links", chain(40), nullptr, "target", false, 0},
        {"chain of 41 links", chain(41), nullptr, nullptr, false, ELOOP},
    };
    for (const TWriter& writer : Writers()) {
        const auto name = [&writer](const std::string& name) {
            return name == "@" ? QString::fromLatin1(writer.file) : QString::fromStdString(name);
        };
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(writer.name) + ", " + row.name);
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            if (row.folder) {
                ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(row.folder)));
            }
            std::vector<std::pair<QString, QByteArray>> links; // path, text
            for (const Link& link : row.links) {
                const QByteArray text =
                    link.text[0] == '/'
                        ? QFile::encodeName(dir.path()) + QByteArray::fromStdString(link.text)
                        : QFile::encodeName(name(link.text));
                links.emplace_back(dir.filePath(name(link.name)), text);
                ASSERT_EQ(::symlink(text.constData(), QFile::encodeName(links.back().first)), 0);
            }
            if (row.live) {
                ASSERT_NO_FATAL_FAILURE(Put(dir.filePath(row.end), writer.old));
            }
            QStringList after = Tree(dir.path());
            if (row.end && !row.live) {
                after << row.end;
                after.sort();
            }
            const QString path = links.front().first;
            EXPECT_EQ(ErrorOf([&] { writer.save(path); }),
                      row.end ? QStringLiteral("<no error>") : Refusal(path, row.error));
            for (const auto& [link, text] : links) {
                EXPECT_EQ(LinkText(link), QFile::decodeName(text)) << link.toStdString();
            }
            if (row.end) {
                EXPECT_EQ(Get(dir.filePath(row.end)), writer.saved);
            }
            EXPECT_EQ(Tree(dir.path()), after);
        }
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
