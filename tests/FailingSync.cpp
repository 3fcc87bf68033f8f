/*
 * Replaces fsync for the test binary: a thread-local pointer names the innermost armed
 * TFailingSync, each object saving the one it displaced in FOuter and restoring it on destruction.
 * Each fsync asks Strikes, which spends the object's passing count first, then its failing count.
 */
#include "tests/FailingSync.h"

#include <cerrno>
#include <sys/syscall.h>
#include <unistd.h>
#include <utility>

namespace {

thread_local TFailingSync* Armed = nullptr;

} // namespace

TFailingSync::TFailingSync(int passing, int failing, std::function<void()> action)
    : FPassing(passing), FFailing(failing), FAction(std::move(action)), FOuter(Armed) {
    Armed = this;
}

TFailingSync::~TFailingSync() {
    Armed = FOuter;
}

bool TFailingSync::Strikes() {
    TFailingSync* const hook = Armed;
    if (hook == nullptr)
        return false;
    // With passing 2 and failing 1, calls one and two go through, the third fails, and every later
    // one goes through; Always is negative, so it is never decremented and fails forever.
    if (hook->FPassing > 0) {
        --hook->FPassing;
        return false;
    }
    if (hook->FFailing == 0)
        return false;
    if (hook->FFailing > 0)
        --hook->FFailing;
    if (hook->FAction) {
        Armed = nullptr; // the action's own syncs go through
        hook->FAction();
        Armed = hook;
    }
    return true;
}

// Takes the place of libc's fsync in this binary.
extern "C" int fsync(int fd) {
    if (TFailingSync::Strikes()) {
        errno = EIO;
        return -1;
    }
    // Calls the system directly, as this definition has taken the name fsync.
    return int(::syscall(SYS_fsync, fd));
}
