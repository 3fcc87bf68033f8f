#pragma once
// Test helper: closes that fail, so a writer's check of close runs for real. The test binary
// defines close itself (FailingClose.cpp), and the code linked into it calls that one rather
// than libc's; it is the system call unless a TFailingClose is armed.
#include <QByteArray>
#include <QString>

// While the object lives, close on this thread of a descriptor of a file under folder
// fails with EIO, as a file system that reports a lost write only at close does. The
// descriptor is closed all the same, as Linux closes it on any error. Other descriptors
// and other threads close as ever.
class TFailingClose {
public:
    explicit TFailingClose(const QString& folder);
    ~TFailingClose();
    TFailingClose(const TFailingClose&) = delete;
    TFailingClose& operator=(const TFailingClose&) = delete;

    // For the close of the test binary: whether closing fd is to fail.
    static bool Strikes(int fd);

private:
    QByteArray FFolder; // canonical, ending in "/"
    TFailingClose* FOuter;
};
