#pragma once
// Background tasks on a thread pool of their own, and the queue that hands calls back to the
// main thread. Shutdown order for the owner of running tasks: StopMainQueue, abort whatever
// the tasks block on, TTask::CancelAll, TTask::WaitForAll; StartMainQueue once a new owner
// is ready to receive calls again.
#include <functional>
#include <memory>

class QThreadPool;

enum class TTaskStatus { Created, WaitingToRun, Running, Completed, Canceled, Exception };

class TTask : public std::enable_shared_from_this<TTask> {
public:
    // Creates a task for Body and starts it on Pool(). An exception that escapes Body ends
    // the task with status Exception; it never reaches the pool.
    static std::shared_ptr<TTask> Run(std::function<void()> Body);

    // The tasks' own pool, at least MinPoolThreads threads whatever the CPU count. Never Qt's
    // global pool: Qt splits image conversions and raster painting onto that one and the main
    // thread waits for them, so a task waiting on the main thread there could freeze both.
    static QThreadPool& Pool();
    static constexpr int MinPoolThreads = 6;

    // The task whose body runs on the calling thread, or null outside a task body.
    static TTask* CurrentTask();

    TTaskStatus Status() const;
    // A task that has not started never runs its body; a running one keeps running but sees
    // Status() == Canceled and is expected to hand nothing over.
    void Cancel();

    static void CancelAll();
    // Waits until every task started by Run has finished; false when TimeoutMs ran out
    // first (a negative TimeoutMs waits without limit).
    static bool WaitForAll(int TimeoutMs = -1);

    TTask(const TTask&) = delete;
    TTask& operator=(const TTask&) = delete;
    ~TTask();

private:
    explicit TTask(std::function<void()> Body);
    void Execute();

    struct TImpl;
    std::unique_ptr<TImpl> FImpl;
};

// Hands Call to the main thread and returns at once. Calls run one at a time in the order
// they were queued. Returns false when the queue is stopped: the call is then dropped (and
// destroyed) without running. Calls still waiting when StopMainQueue runs are dropped too.
bool QueueMain(std::function<void()> Call);

// Stops the queue: from now on nothing queued before or after runs until StartMainQueue.
void StopMainQueue();
// Accepts calls again; calls dropped by the last StopMainQueue stay dropped.
void StartMainQueue();
