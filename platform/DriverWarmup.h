#pragma once
// Loading the system's GL driver (for a software rasteriser that includes its
// compiler, over 100 MB of libraries to map and relocate) is the largest single
// step before the first frame. Started right after the application object
// exists, it runs on a worker thread of its own X connection while the windows
// are built, so the first GL context of the program finds the driver loaded.
#include <thread>

struct _XDisplay;

class TDriverWarmup {
public:
    // Does nothing unless the program runs on X.
    TDriverWarmup();
    // Waits for the worker; closing its connection lets the driver go, so this
    // belongs to the end of the program.
    ~TDriverWarmup();
    TDriverWarmup(const TDriverWarmup&) = delete;
    TDriverWarmup& operator=(const TDriverWarmup&) = delete;

private:
    std::thread FThread;
    _XDisplay* FDisplay = nullptr;
};
