#include "tests/FailingClose.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <climits>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

thread_local TFailingClose* Armed = nullptr;

} // namespace

TFailingClose::TFailingClose(const QString& folder)
    : FFolder(QFile::encodeName(QFileInfo(folder).canonicalFilePath()) + '/'), FOuter(Armed) {
    Armed = this;
}

TFailingClose::~TFailingClose() {
    Armed = FOuter;
}

bool TFailingClose::Strikes(int fd) {
    const TFailingClose* const hook = Armed;
    if (hook == nullptr)
        return false;
    // The kernel's name for the descriptor's file is canonical, as the folder is.
    char name[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), name, sizeof name);
    return n > 0 && QByteArray(name, int(n)).startsWith(hook->FFolder);
}

// Takes the place of libc's close in this binary.
extern "C" int close(int fd) {
    const bool strikes = TFailingClose::Strikes(fd);
    const int result = int(::syscall(SYS_close, fd));
    if (strikes && result == 0) {
        errno = EIO;
        return -1;
    }
    return result;
}
