#pragma once
// Test helper: syncs that fail, so a writer's failure paths after the bytes were taken run
// for real. The test binary defines fsync itself (FailingSync.cpp), and the code linked into
// it calls that one rather than libc's; it is the system call unless a TFailingSync is armed.
#include <functional>

// While the object lives, fsync on this thread fails with EIO: the first `passing` calls go
// through, then `failing` calls fail (every later one with Always). Before each failure
// action runs, such as another writer taking the space the caller has just freed. The hook
// is the thread's own, so other threads sync as ever and none can see it go away.
class TFailingSync {
public:
    static constexpr int Always = -1;

    TFailingSync(int passing, int failing, std::function<void()> action = {});
    ~TFailingSync();
    TFailingSync(const TFailingSync&) = delete;
    TFailingSync& operator=(const TFailingSync&) = delete;

    // For the fsync of the test binary: whether the call about to be made is to fail.
    static bool Strikes();

private:
    int FPassing;
    int FFailing;
    std::function<void()> FAction;
    TFailingSync* FOuter;
};
