#include "platform/BackgroundJob.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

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
    QCoreApplication::sendPostedEvents();
    job.finishNow();
    EXPECT_EQ(finishes, 1) << "a delivered finish step does not run again";
    EXPECT_FALSE(job.isRunning());
    EXPECT_EQ(job.state().done.load(), 1);
}

TEST(BackgroundJob, AFinishStepMayDropItsOwnJob)
{
    QObject receiver;
    std::unique_ptr<BackgroundJob> job;
    bool finished = false;
    job = std::make_unique<BackgroundJob>(&receiver, [&](BackgroundJob::State&) {
        return std::function<void()>([&] {
            job.reset();
            finished = true;
        });
    });
    job->finishNow();
    EXPECT_TRUE(finished);
    EXPECT_EQ(job, nullptr);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(BackgroundJob, NoFinishStepAfterACancelOrWithoutItsReceiver)
{
    int finishes = 0;
    auto counting = [&](BackgroundJob::State&) { return std::function<void()>([&] { ++finishes; }); };
    {
        QObject receiver;
        BackgroundJob job(&receiver, counting);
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
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(finishes, 0);
}
