#include "platform/BackgroundJob.h"

#include <QCoreApplication>
#include <future>
#include <gtest/gtest.h>
#include <thread>

TEST(BackgroundJob, DestroyingAJobNeverWaitsForAWorkStuckInABlockingCall)
{
    // The work waits for something only the test gives, as a read of a stuck device would, and
    // ignores the cancel: destroying its job must come back all the same.
    std::promise<void> release;
    std::shared_future<void> gate = release.get_future().share();
    const int before = BackgroundJob::runningJobs();
    auto job = std::make_unique<BackgroundJob>(nullptr, [gate](BackgroundJob::State&) {
        gate.wait();
        return std::function<void()>();
    });
    job.reset();
    EXPECT_EQ(BackgroundJob::runningJobs(), before + 1);
    release.set_value();
    while (BackgroundJob::runningJobs() > before)
        std::this_thread::yield();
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
    EXPECT_DOUBLE_EQ(job.progress(), 0.5);
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    EXPECT_EQ(finished, 1);

    int cancelledFinish = 0;
    BackgroundJob cancelled(&receiver, [&cancelledFinish](BackgroundJob::State& state) {
        while (!state.cancel.load())
            std::this_thread::yield();
        return std::function<void()>([&cancelledFinish] { ++cancelledFinish; });
    });
    cancelled.cancel();
    cancelled.wait();
    QCoreApplication::sendPostedEvents(&receiver, QEvent::MetaCall);
    EXPECT_EQ(cancelledFinish, 0);
}
