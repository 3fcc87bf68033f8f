#include "platform/Tasks.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QtGlobal>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <set>

struct TTask::TImpl {
    std::function<void()> Body;
    std::atomic<TTaskStatus> Status{TTaskStatus::Created};
};

namespace {

// Every task between Run and the end of Execute; CancelAll and WaitForAll work on it.
struct TRegistry {
    std::mutex Lock;
    std::condition_variable Done;
    std::set<TTask*> Live;
};

TRegistry& Registry() {
    static TRegistry* registry = new TRegistry; // outlives pool threads at exit
    return *registry;
}

thread_local TTask* CurrentTaskOfThread = nullptr;

bool Transition(std::atomic<TTaskStatus>& status, TTaskStatus from, TTaskStatus to) {
    return status.compare_exchange_strong(from, to);
}

} // namespace

TTask::TTask(std::function<void()> Body) : FImpl(std::make_unique<TImpl>()) {
    FImpl->Body = std::move(Body);
}

TTask::~TTask() = default;

std::shared_ptr<TTask> TTask::Run(std::function<void()> Body) {
    std::shared_ptr<TTask> task(new TTask(std::move(Body)));
    {
        TRegistry& registry = Registry();
        std::lock_guard<std::mutex> lock(registry.Lock);
        registry.Live.insert(task.get());
    }
    task->FImpl->Status = TTaskStatus::WaitingToRun;
    Pool().start([task] { task->Execute(); });
    return task;
}

void TTask::Execute() {
    {
        // Pairs with Run's registration, so what Run's caller wrote before starting the task
        // is visibly ordered before the body, also to tools that cannot see the pool's locks.
        std::lock_guard<std::mutex> lock(Registry().Lock);
    }
    if (Transition(FImpl->Status, TTaskStatus::WaitingToRun, TTaskStatus::Running)) {
        CurrentTaskOfThread = this;
        try {
            FImpl->Body();
            Transition(FImpl->Status, TTaskStatus::Running, TTaskStatus::Completed);
        } catch (...) {
            Transition(FImpl->Status, TTaskStatus::Running, TTaskStatus::Exception);
        }
        CurrentTaskOfThread = nullptr;
    }
    // The body's captures may hold resources whose owner waits in WaitForAll: release them
    // before reporting the task as finished.
    FImpl->Body = nullptr;
    TRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.Lock);
    registry.Live.erase(this);
    if (registry.Live.empty())
        registry.Done.notify_all();
}

QThreadPool& TTask::Pool() {
    // Never destroyed: its destructor would wait at exit for any task still blocked.
    static QThreadPool* pool = [] {
        auto* created = new QThreadPool;
        created->setObjectName(QStringLiteral("TaskPool"));
        created->setMaxThreadCount(std::max(MinPoolThreads, QThread::idealThreadCount()));
        return created;
    }();
    return *pool;
}

TTask* TTask::CurrentTask() {
    return CurrentTaskOfThread;
}

TTaskStatus TTask::Status() const {
    return FImpl->Status.load();
}

void TTask::Cancel() {
    for (TTaskStatus from : {TTaskStatus::Created, TTaskStatus::WaitingToRun, TTaskStatus::Running})
        if (Transition(FImpl->Status, from, TTaskStatus::Canceled))
            return;
}

void TTask::CancelAll() {
    TRegistry& registry = Registry();
    std::lock_guard<std::mutex> lock(registry.Lock);
    for (TTask* task : registry.Live)
        task->Cancel();
}

bool TTask::WaitForAll(int TimeoutMs) {
    TRegistry& registry = Registry();
    std::unique_lock<std::mutex> lock(registry.Lock);
    auto finished = [&registry] { return registry.Live.empty(); };
    if (TimeoutMs < 0) {
        registry.Done.wait(lock, finished);
        return true;
    }
    return registry.Done.wait_for(lock, std::chrono::milliseconds(TimeoutMs), finished);
}

namespace {

// A stop bumps the generation, so calls queued before it are recognised as stale when
// their turn comes, even if the queue has been started again by then.
struct TMainQueue {
    std::mutex Lock;
    bool Accepting = true;
    std::uint64_t Generation = 0;
};

TMainQueue& MainQueue() {
    static TMainQueue* queue = new TMainQueue;
    return *queue;
}

bool MayRun(std::uint64_t generation) {
    TMainQueue& queue = MainQueue();
    std::lock_guard<std::mutex> lock(queue.Lock);
    return queue.Accepting && queue.Generation == generation;
}

} // namespace

bool QueueMain(std::function<void()> Call) {
    TMainQueue& queue = MainQueue();
    std::lock_guard<std::mutex> lock(queue.Lock);
    QCoreApplication* app = QCoreApplication::instance();
    if (!queue.Accepting || !app)
        return false;
    const std::uint64_t generation = queue.Generation;
    // Events posted to one receiver are delivered in the order posted: that is the FIFO.
    QMetaObject::invokeMethod(
        app,
        [generation, call = std::move(Call)] {
            if (!MayRun(generation))
                return;
            try {
                call();
            } catch (const std::exception& e) {
                qWarning("Unhandled error in a queued call: %s", e.what());
            } catch (...) {
                qWarning("Unhandled error in a queued call");
            }
        },
        Qt::QueuedConnection);
    return true;
}

void StopMainQueue() {
    TMainQueue& queue = MainQueue();
    std::lock_guard<std::mutex> lock(queue.Lock);
    queue.Accepting = false;
    ++queue.Generation;
}

void StartMainQueue() {
    TMainQueue& queue = MainQueue();
    std::lock_guard<std::mutex> lock(queue.Lock);
    queue.Accepting = true;
}
