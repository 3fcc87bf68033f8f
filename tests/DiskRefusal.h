#pragma once
// Test helpers: disks that refuse the bytes of a save, so a writer's failure paths run
// for real.
#include "platform/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/mount.h>
#include <sys/resource.h>

// No file of this process may grow beyond Limit bytes while the object lives. SIGXFSZ,
// which would end the process, is ignored, so the write fails with EFBIG instead. Both are
// restored at the end; nothing should print to a file meanwhile.
class TFileSizeLimit {
public:
    explicit TFileSizeLimit(rlim_t limit) {
        FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        FActive = getrlimit(RLIMIT_FSIZE, &FOld) == 0;
        rlimit reduced = FOld;
        reduced.rlim_cur = limit;
        FActive = FActive && setrlimit(RLIMIT_FSIZE, &reduced) == 0;
    }
    ~TFileSizeLimit() {
        if (FActive)
            setrlimit(RLIMIT_FSIZE, &FOld);
        std::signal(SIGXFSZ, FOldHandler);
    }
    TFileSizeLimit(const TFileSizeLimit&) = delete;
    TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;
    bool Active() const { return FActive; }

private:
    rlimit FOld{};
    void (*FOldHandler)(int) = SIG_DFL;
    bool FActive = false;
};

// A folder whose disk refuses what a save writes into it: either through a file size
// limit of 0 bytes, or as a small tmpfs that is filled up before the save. The mount needs
// root and may be refused; Ready() is then false and the caller skips.
class TRefusingDisk {
public:
    enum TKind { FileSizeLimit, FullFileSystem };

    explicit TRefusingDisk(TKind kind) : FKind(kind) {
        if (!FRoot.isValid())
            return;
        if (kind == FullFileSystem) {
            FMounted = mount("tmpfs", QFile::encodeName(FRoot.path()).constData(), "tmpfs", 0,
                             "size=256k,mode=0700") == 0;
            if (!FMounted)
                return;
        }
        FReady = QDir(FRoot.path()).mkdir(QStringLiteral("home"));
    }
    ~TRefusingDisk() {
        if (FMounted)
            umount2(QFile::encodeName(FRoot.path()).constData(), MNT_DETACH);
    }
    TRefusingDisk(const TRefusingDisk&) = delete;
    TRefusingDisk& operator=(const TRefusingDisk&) = delete;

    bool Ready() const { return FReady; }
    // The files under test lie alone in one folder; the filler lies beside it.
    QString Path(const QString& name) const {
        return FRoot.filePath(QStringLiteral("home/") + name);
    }
    bool Put(const QString& name, const QByteArray& bytes) const {
        QFile file(Path(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }
    QByteArray Get(const QString& name) const {
        QFile file(Path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<no file>");
    }
    QStringList Files() const {
        return QDir(FRoot.filePath(QStringLiteral("home"))).entryList(QDir::Files | QDir::Hidden);
    }

    // Runs save with the disk refusing; the message of the EPlatformError it raised, or
    // nothing when it reported success. Nothing is asserted meanwhile, as the limit would
    // swallow what a failure prints to a file.
    std::optional<QString> Refuse(const std::function<void()>& save) {
        if (FKind == FullFileSystem && !Fill())
            return QStringLiteral("<could not fill the file system>");
        std::optional<QString> error;
        std::optional<TFileSizeLimit> limit;
        if (FKind == FileSizeLimit)
            limit.emplace(0);
        try {
            save();
        } catch (const EPlatformError& e) {
            error = e.Message();
        }
        return error;
    }

    // Adds to the filler until the file system has no byte left, as another writer would;
    // false when it never got there.
    bool Fill() {
        QFile filler(FRoot.filePath(QStringLiteral("filler")));
        if (!filler.open(QIODevice::Append | QIODevice::Unbuffered))
            return false;
        const QByteArray block(4096, 'x');
        for (int i = 0; i < 1024; ++i) // far more than the 256 KiB of the mount
            if (filler.write(block) != block.size())
                return true;
        return false;
    }

private:
    TKind FKind;
    QTemporaryDir FRoot;
    bool FMounted = false;
    bool FReady = false;
};

// Parameter names for tests run on both kinds of refusing disk.
inline std::string RefusingDiskName(const ::testing::TestParamInfo<TRefusingDisk::TKind>& info) {
    return info.param == TRefusingDisk::FileSizeLimit ? "FileSizeLimit" : "FullFileSystem";
}
