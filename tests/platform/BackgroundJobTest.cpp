/*
 * Checks when a job's finish step runs, on which thread, and what keeps it from running. A work is
 * a closure that gets a shared State and returns a second closure, the finish step. The tests
 * drive delivery by hand through finishNow and sendPostedEvents, and read the outcome from locals
 * both closures capture by reference.
 */
#include "platform/BackgroundJob.h"

#include <QCoreApplication>
#include <QThread>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

// The closures capture the reference parameters by reference, so they write straight to the
// caller's variables and stay valid after this function returns. Those variables must outlive the
// job.
BackgroundJob::Work workThatRecords(QThread*& workedOn, QThread*& finishedOn, int& finishes)
{
    return [&](BackgroundJob::State& state) {
        workedOn = QThread::currentThread();
        state.done = 1;
        return std::function<void()>([&] {
            finishedOn = QThread::currentThread();
            ++finishes;
        });
    };
}

} // namespace

TEST(BackgroundJob, TheFinishStepRunsOnceOnTheReceiversThreadAfterTheWork)
{
    QObject receiver;
    QThread* workedOn = nullptr;
    QThread* finishedOn = nullptr;
    int finishes = 0;
    BackgroundJob job(&receiver, workThatRecords(workedOn, finishedOn, finishes));
    job.finishNow();
    EXPECT_NE(workedOn, QThread::currentThread());
    EXPECT_EQ(finishedOn, QThread::currentThread());
    EXPECT_EQ(finishes, 1);
    // Draining the event queue and finishing a second time tries both routes by which the step
    // could run again; the count has to stay at 1.
    QCoreApplication::sendPostedEvents();
    job.finishNow();
    EXPECT_EQ(finishes, 1) << "a delivered finish step does not run again";
    EXPECT_FALSE(job.isRunning());
    EXPECT_EQ(job.state().done.load(), 1);
}

TEST(BackgroundJob, AFinishStepMayDropItsOwnJob)
{
    QObject receiver;
    // Declared empty first, so that the finish step can capture the pointer that will own its job.
    std::unique_ptr<BackgroundJob> job;
    bool finished = false;
    job = std::make_unique<BackgroundJob>(&receiver, [&](BackgroundJob::State&) {
        return std::function<void()>([&] {
            // Destroys the job while its own finishNow is still on the stack. The closure writes
            // to a captured local afterwards, so it has to survive the job.
            job.reset();
            finished = true;
        });
    });
    job->finishNow();
    EXPECT_TRUE(finished);
    EXPECT_EQ(job, nullptr);
    // No event loop runs here, so deferred deletions of all objects are carried out by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(BackgroundJob, NoFinishStepAfterACancelOrWithoutItsReceiver)
{
    int finishes = 0;
    auto counting = [&](BackgroundJob::State&) { return std::function<void()>([&] { ++finishes; }); };
    {
        QObject receiver;
        BackgroundJob job(&receiver, counting);
        // The work has ended before the cancel, so its finish step already exists and the cancel
        // has to drop it.
        job.wait();
        job.cancel();
        job.finishNow();
    }
    {
        auto receiver = std::make_unique<QObject>();
        BackgroundJob job(receiver.get(), counting);
        job.wait();
        receiver.reset(); // takes the queued delivery with it
        QCoreApplication::sendPostedEvents();
        job.finishNow();
    }
    {
        BackgroundJob job(nullptr, counting);
        job.finishNow();
    }
    // A last drain while the counter is still alive, to catch a delivery left over from any of the
    // three cases.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(finishes, 0);
}

TEST(BackgroundJob, DestroyingAJobNeverWaitsForAWorkStuckInABlockingCall)
{
    // The work waits for something only the test gives, as a read of a stuck device would, and
    // ignores the cancel: destroying its job must come back all the same.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    const int before = BackgroundJob::runningJobs();
    // The gate is captured by value because the work goes on after the job is destroyed.
    auto job = std::make_unique<BackgroundJob>(nullptr, [gate](BackgroundJob::State&) {
        gate.wait();
        return std::function<void()>();
    });
    job.reset();
    EXPECT_EQ(BackgroundJob::runningJobs(), before + 1);
    release.set_value();
    // Lets the work end before the test does, so that it can't disturb the counts of later tests.
    while (BackgroundJob::runningJobs() > before)
        std::this_thread::yield();
}

TEST(BackgroundJob, AJobWaitedForNoLongerCountsAsRunning)
{
    // The program's exit reads the count to tell whether a work may still be running.
    const int before = BackgroundJob::runningJobs();
    // Many short rounds give a count that drops only after wait returns a chance to show.
    for (int i = 0; i < 200; ++i) {
        BackgroundJob job(nullptr, [](BackgroundJob::State&) { return std::function<void()>(); });
        job.wait();
        ASSERT_EQ(BackgroundJob::runningJobs(), before) << i;
    }
}

TEST(BackgroundJob, AFinishedJobHandsItsResultToALiveReceiverOnly)
{
    QObject receiver;
    int finished = 0;
    BackgroundJob job(&receiver, [&finished](BackgroundJob::State& state) {
        state.total = 4;
        state.done = 2;
        return std::function<void()>([&finished] { ++finished; });
    });
    job.wait();
    EXPECT_FALSE(job.isRunning());
    // Two of four done gives 2 / 4 = 0.5.
    EXPECT_DOUBLE_EQ(job.progress(), 0.5);
    job.finishNow();
    EXPECT_EQ(finished, 1);

    int cancelledFinish = 0;
    BackgroundJob cancelled(&receiver, [&cancelledFinish](BackgroundJob::State& state) {
        // Ends only on a cancel, so cancel has to come before finishNow, which waits for the work.
        while (!state.cancel.load())
            std::this_thread::yield();
        return std::function<void()>([&cancelledFinish] { ++cancelledFinish; });
    });
    cancelled.cancel();
    cancelled.finishNow();
    EXPECT_EQ(cancelledFinish, 0);
}

TEST(BackgroundJob, AWaitWithATimeoutTellsWhetherTheWorkEnded)
{
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    BackgroundJob job(nullptr, [gate](BackgroundJob::State&) {
        gate.wait();
        return std::function<void()>();
    });
    EXPECT_FALSE(job.waitFor(std::chrono::milliseconds(10)));
    EXPECT_TRUE(job.isRunning());
    release.set_value();
    // The hour is only a ceiling for a slow machine, since the gate is already open.
    EXPECT_TRUE(job.waitFor(std::chrono::hours(1)));
    EXPECT_FALSE(job.isRunning());
}
