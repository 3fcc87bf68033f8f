#pragma once
// Test helper: makes file permission bits bind this thread as they bind an
// ordinary user. A root process (CI containers) otherwise reads and writes
// through chmod 000 files and read-only folders, and those tests prove nothing.
#include <QFile>
#include <QString>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

class TPermissionsBind {
public:
    TPermissionsBind() {
        FHeader.version = _LINUX_CAPABILITY_VERSION_3;
        FHeader.pid = 0;
        if (syscall(SYS_capget, &FHeader, FSaved) != 0)
            return;
        __user_cap_data_struct reduced[2] = {FSaved[0], FSaved[1]};
        reduced[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        FActive = syscall(SYS_capset, &FHeader, reduced) == 0;
    }
    ~TPermissionsBind() {
        if (FActive)
            syscall(SYS_capset, &FHeader, FSaved);
    }
    TPermissionsBind(const TPermissionsBind&) = delete;
    TPermissionsBind& operator=(const TPermissionsBind&) = delete;

private:
    __user_cap_header_struct FHeader{};
    __user_cap_data_struct FSaved[2]{};
    bool FActive = false;
};

// The permission bits of path, after a symbolic link; -1 when it has none.
inline int FileMode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}
