// Pool tasks with a cancelled status, and the FIFO queue to the main thread.
#include "platform/Tasks.h"
#include "tests/HttpsFixture.h" // PumpUntil

#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

// Inside each row's task, CurrentTask gives the task itself, whose status reads Running, on a
// thread other than the application's; once WaitForAll returns, a body that returns leaves
// Completed and one that throws leaves Exception instead of the exception escaping the pool
// thread.
TEST(TasksTest, StatusFollowsTheBody) {
    struct Row {
        const char* name;
        std::function<void()> body;
        TTaskStatus after;
    };
    const Row rows[] = {
        {"returns", [] {}, TTaskStatus::Completed},
        {"throws", [] { throw std::runtime_error("boom"); }, TTaskStatus::Exception},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TTask* seen = nullptr;
        // Starting at Created makes the Running check fail if the body never ran at all.
        TTaskStatus inside = TTaskStatus::Created;
        bool onPoolThread = false;
        auto task = TTask::Run([&] {
            seen = TTask::CurrentTask();
            inside = seen->Status();
            onPoolThread = QThread::currentThread() != qApp->thread();
            row.body();
        });
        ASSERT_TRUE(TTask::WaitForAll(5000));
        EXPECT_EQ(seen, task.get());
        EXPECT_EQ(inside, TTaskStatus::Running);
        EXPECT_TRUE(onPoolThread);
        EXPECT_EQ(task->Status(), row.after);
    }
    // Back on the main thread, outside any task, there is no current task.
    EXPECT_EQ(TTask::CurrentTask(), nullptr);
}

TEST(TasksTest, CancelledTasksSeeItOrNeverStart) {
    QThreadPool* pool = &TTask::Pool();
    const int threads = pool->maxThreadCount();
    // With one thread the first task spins until release, so the second is still queued when
    // CancelAll comes; 50 ms lets the first actually start.
    pool->setMaxThreadCount(1); // the second task has to wait for the first

    std::atomic<bool> release{false};
    std::atomic<bool> secondRan{false};
    TTaskStatus seenByFirst = TTaskStatus::Created;
    auto first = TTask::Run([&] {
        while (!release)
            QThread::msleep(1);
        seenByFirst = TTask::CurrentTask()->Status();
    });
    auto second = TTask::Run([&] { secondRan = true; });
    QThread::msleep(50);
    TTask::CancelAll();
    release = true;
    const bool finished = TTask::WaitForAll(5000);
    // Restored before any ASSERT so that an early return cannot leave later tests with a
    // one-thread pool.
    pool->setMaxThreadCount(threads);

    ASSERT_TRUE(finished);
    // The running task sees the cancel through its own status; the queued one never runs its body
    // yet still ends Canceled.
    EXPECT_EQ(seenByFirst, TTaskStatus::Canceled);
    EXPECT_EQ(first->Status(), TTaskStatus::Canceled);
    EXPECT_FALSE(secondRan);
    EXPECT_EQ(second->Status(), TTaskStatus::Canceled);
}

TEST(TasksTest, WaitForAllTimesOutOnARunningTask) {
    std::atomic<bool> release{false};
    TTask::Run([&] {
        while (!release)
            QThread::msleep(1);
    });
    // With a task still spinning, the 50 ms wait gives up and reports false; the second wait
    // drains it so it cannot leak into later tests.
    EXPECT_FALSE(TTask::WaitForAll(50));
    release = true;
    EXPECT_TRUE(TTask::WaitForAll(5000));
}

TEST(TasksTest, SixTasksRunAtOnceWhateverQtsGlobalPoolHolds) {
    // One download for every layer at once, even on a one-CPU machine, where Qt's global pool
    // has a single thread.
    QThreadPool* global = QThreadPool::globalInstance();
    const int globalThreads = global->maxThreadCount();
    // Each of the six tasks waits up to 3000 ms for all six to have started and counts only if
    // they did, so the count reaches 6 only when TTask's own pool runs them together even while
    // Qt's global pool has one thread.
    global->setMaxThreadCount(1);

    constexpr int Tasks = 6;
    std::atomic<int> started{0};
    std::atomic<int> sawAllStarted{0};
    for (int i = 0; i < Tasks; ++i)
        TTask::Run([&] {
            ++started;
            for (int waited = 0; waited < 3000 && started < Tasks; ++waited)
                QThread::msleep(1);
            if (started == Tasks)
                ++sawAllStarted;
        });
    const bool finished = TTask::WaitForAll(10000);
    // Restored before the ASSERT for the same reason as in the cancel test.
    global->setMaxThreadCount(globalThreads);

    ASSERT_TRUE(finished);
    EXPECT_EQ(sawAllStarted.load(), Tasks);
}

class MainQueueTest : public ::testing::Test {
protected:
    // A main window closed by an earlier test leaves the queue stopped.
    void SetUp() override { StartMainQueue(); }
    // Restarting after each test keeps a test that stops the queue from leaving it stopped for the
    // next one.
    void TearDown() override { StartMainQueue(); }

    void Record(int n) {
        std::lock_guard<std::mutex> lock(Lock);
        Ran.push_back(n);
        // Once any call runs off the main thread this stays false.
        OnMainThread = OnMainThread && QThread::currentThread() == qApp->thread();
    }
    size_t RanCount() {
        std::lock_guard<std::mutex> lock(Lock);
        return Ran.size();
    }

    std::mutex Lock;
    std::vector<int> Ran;
    bool OnMainThread = true;
};

TEST_F(MainQueueTest, CallsRunOnTheMainThreadInTheOrderQueued) {
    constexpr int Calls = 200;
    // Queued from a worker and from the main thread, interleaved by a shared counter, which
    // the queue must preserve.
    std::mutex order;
    int next = 0;
    auto queueNext = [&] {
        std::lock_guard<std::mutex> lock(order);
        // Taking n and queueing under one lock makes queue order equal n order, so Ran must read
        // 0, 1, ..., 199.
        const int n = next++;
        QueueMain([this, n] { Record(n); });
    };
    TTask::Run([&] {
        for (int i = 0; i < Calls / 2; ++i)
            queueNext();
    });
    for (int i = 0; i < Calls / 2; ++i)
        queueNext();
    ASSERT_TRUE(TTask::WaitForAll(5000));
    // Nothing has run before events are pumped, even for the calls queued from the main thread
    // itself.
    EXPECT_EQ(RanCount(), 0u) << "QueueMain must return before the call runs";
    ASSERT_TRUE(PumpUntil([&] { return RanCount() == Calls; }, 5000));
    std::vector<int> expected(Calls);
    for (int i = 0; i < Calls; ++i)
        expected[i] = i;
    EXPECT_EQ(Ran, expected);
    EXPECT_TRUE(OnMainThread);
}

TEST_F(MainQueueTest, StoppedQueueDropsPendingAndLaterCalls) {
    EXPECT_TRUE(QueueMain([this] { Record(1); }));
    StopMainQueue();
    EXPECT_FALSE(QueueMain([this] { Record(2); }));
    StartMainQueue();
    EXPECT_TRUE(QueueMain([this] { Record(3); }));
    ASSERT_TRUE(PumpUntil([&] { return RanCount() == 1; }, 5000));
    // One more pass of events gives a wrongly kept call 1 the chance to run before Ran is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(Ran, std::vector<int>{3});
}

TEST_F(MainQueueTest, DroppedCallsAreDestroyed) {
    // Owners of a queued call's captures (a waiting worker, a download's stream) learn from
    // its destruction that it will never run.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    QueueMain([token] {});
    token.reset();
    StopMainQueue();
    // Stopping destroys the pending call, dropping its copy of token, so the weak pointer expires.
    ASSERT_TRUE(PumpUntil([&] { return watch.expired(); }, 5000));

    auto late = std::make_shared<int>(0);
    std::weak_ptr<int> watchLate = late;
    // A call refused while stopped is destroyed before QueueMain returns: the weak pointer is
    // expired at once, with no events pumped.
    EXPECT_FALSE(QueueMain([late] {}));
    late.reset();
    EXPECT_TRUE(watchLate.expired());
}

} // namespace
