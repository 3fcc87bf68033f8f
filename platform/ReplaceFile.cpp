#include "platform/ReplaceFile.h"

#include "platform/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Plain system calls rather than QFile or QSaveFile: a buffered device reports a write as
// done before the disk has taken it, and Qt 6.4's QSaveFile::commit() renames the empty
// temporary file into place when the final flush fails.

namespace {

[[noreturn]] void Fail(const QString& path, int error, bool damaged = false) {
    QString message = QStringLiteral("Cannot create file \"%1\". %2")
                          .arg(path, QString::fromLocal8Bit(std::strerror(error)));
    if (damaged)
        message += QStringLiteral(" The file may be damaged.");
    throw EPlatformError(message);
}

// All of data at offset; false (errno set) on a failed or short write, such as a full
// disk or a file size limit.
bool WriteAll(int fd, const QByteArray& data, off_t offset = 0) {
    const char* next = data.constData();
    size_t left = size_t(data.size());
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, next, left, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        next += n;
        left -= size_t(n);
        offset += n;
    }
    return true;
}

bool ReadAll(int fd, QByteArray& out) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return false;
    out.resize(qsizetype(st.st_size));
    qsizetype done = 0;
    while (done < out.size()) {
        const ssize_t n = ::pread(fd, out.data() + done, size_t(out.size() - done), done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        done += n;
    }
    out.truncate(done);
    return true;
}

// Some file systems have nothing to sync and say so with EINVAL.
bool Sync(int fd) {
    return ::fsync(fd) == 0 || errno == EINVAL;
}

// A file system may report a failed write only at close. EINTR leaves the descriptor
// closed on Linux, so it is no failure.
bool Close(int fd) {
    return ::close(fd) == 0 || errno == EINTR;
}

// A new file beside target, named after it and hidden; -1 with errno set when the folder
// refuses it.
int CreateBeside(const QByteArray& target, QByteArray& name) {
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray stem = target.left(slash + 1) + '.' + target.mid(slash + 1) + '.';
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = stem + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // 0666 less the user's umask, as any new file of the user's.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

// Where a save of path lands: at the end of its chain of symbolic links, which need not exist
// yet, so the links stay and the file is made where they point (each relative text read from
// its own link's folder). The folders on the way are the kernel's to follow. False, with
// errno set, for a loop or a link that cannot be read.
bool FollowLinks(const QString& path, QByteArray& target) {
    target = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const int MaxHops = 40; // as many as the kernel follows in one path
    for (int hop = 0; hop <= MaxHops; ++hop) {
        struct stat st {};
        if (::lstat(target.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
            return true; // missing, or no link: the file to make or replace
        char text[PATH_MAX];
        const ssize_t n = ::readlink(target.constData(), text, sizeof text);
        if (n < 0)
            return false;
        if (size_t(n) == sizeof text) {
            errno = ENAMETOOLONG;
            return false;
        }
        const QByteArray next(text, int(n));
        target = next.startsWith('/') ? next : target.left(target.lastIndexOf('/') + 1) + next;
    }
    errno = ELOOP;
    return false;
}

void WriteInPlace(const QString& path, const QByteArray& target, const QByteArray& data,
                  const TReplaceOptions& options) {
    const int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        Fail(path, errno);
    QByteArray old;
    if (!ReadAll(fd, old)) {
        const int error = errno;
        ::close(fd);
        Fail(path, error);
    }
    // Overwritten, and cut to size only once the new bytes are on the disk: until then no
    // space is freed, so the old bytes fit back where they stood even if another writer has
    // filled the disk meanwhile. Not on copy-on-write file systems (btrfs, ZFS), where an
    // overwrite takes new blocks. The second sync puts the new size on the disk too.
    const bool sync = options.SyncToDisk;
    if (!WriteAll(fd, data) || (sync && !Sync(fd)) || ::ftruncate(fd, off_t(data.size())) != 0 ||
        (sync && !Sync(fd))) {
        const int error = errno;
        // After the cut, or on a copy-on-write file system, there may be no room for the old
        // bytes, so every step of putting them back is checked.
        const bool restored =
            WriteAll(fd, old) && ::ftruncate(fd, off_t(old.size())) == 0 && (!sync || Sync(fd));
        const bool closed = Close(fd);
        Fail(path, error, !(restored && closed));
    }
    if (!Close(fd))
        Fail(path, errno);
}

} // namespace

void ReplaceFile(const QString& path, const QByteArray& data, const TReplaceOptions& options) {
    QByteArray target;
    if (!FollowLinks(path, target))
        Fail(path, errno);
    struct stat old {};
    const bool exists = ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    // The rename needs only the folder's consent, so it would replace a file the user made
    // read-only. The effective credentials decide, ACLs and capabilities included, as for an
    // open; any other failure is left to the writes below to report.
    if (exists && ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0 &&
        errno == EACCES)
        Fail(path, EACCES);

    QByteArray temporary;
    const int fd = CreateBeside(target, temporary);
    if (fd < 0) {
        const int error = errno;
        if (exists && options.WriteInPlaceWhenNoTemporary) {
            WriteInPlace(path, target, data, options);
            return;
        }
        Fail(path, error);
    }
    bool ok = (!exists || ::fchmod(fd, old.st_mode & 07777) == 0) && WriteAll(fd, data) &&
              (!options.SyncToDisk || Sync(fd));
    int error = errno;
    if (!Close(fd) && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporary.constData(), target.constData()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporary.constData());
        Fail(path, error);
    }
}
