#include "platform/UIThread.h"
#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

TEST(UIThread, WorkerThreadGetsThreadAccessingUIException)
{
    EXPECT_NO_THROW(UIThread::check(QStringLiteral("a window")));
    bool threw = false;
    QString message;
    std::thread worker([&] {
        EXPECT_FALSE(UIThread::isCurrent());
        try {
            UIThread::check(QStringLiteral("a window"));
        } catch (const ThreadAccessingUIException& e) {
            threw = true;
            message = e.message();
        }
    });
    worker.join();
    EXPECT_TRUE(threw);
    EXPECT_TRUE(message.contains(QStringLiteral("a window")));
}

namespace {

// Runs the user-interface thread's events until done reads true.
void serveUntil(const std::atomic<bool>& done)
{
    while (!done.load())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace

TEST(UIThread, AWorkersCallRunsOnTheUiThreadAndTheWorkerWaitsForItsEnd)
{
    bool ranOnUiThread = false;
    bool ran = false;
    bool returned = false;
    bool ranWhenReturned = false;
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        returned = UIThread::callAndWait([&] {
            ranOnUiThread = UIThread::isCurrent();
            ran = true;
        });
        ranWhenReturned = ran;
        ended = true;
    });
    serveUntil(ended);
    worker.join();
    EXPECT_TRUE(returned);
    EXPECT_TRUE(ranWhenReturned);
    EXPECT_TRUE(ranOnUiThread);

    // On the user-interface thread the work runs at once.
    bool atOnce = false;
    EXPECT_TRUE(UIThread::callAndWait([&] { atOnce = true; }));
    EXPECT_TRUE(atOnce);
}

TEST(UIThread, AFailureOfTheCallReachesTheWorker)
{
    QString caught;
    std::atomic<bool> ended{false};
    std::thread worker([&] {
        try {
            UIThread::callAndWait([] { throw RuntimeException(QStringLiteral("no box")); });
        } catch (const RuntimeException& e) {
            caught = e.message();
        }
        ended = true;
    });
    serveUntil(ended);
    worker.join();
    EXPECT_EQ(caught, QStringLiteral("no box"));
}

TEST(UIThread, AWaitingWorkerGivesUpAtItsStopWhileTheUiThreadWaitsForIt)
{
    std::atomic<qint64> stop{0};
    std::atomic<int> runs{0};
    bool returned = true;
    std::thread worker([&] { returned = UIThread::callAndWait([&runs] { ++runs; }, &stop); });
    // The user-interface thread serves no events: it waits for the worker, as a close or a Cancel
    // does. The stop ends the wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    stop = 1;
    worker.join();
    EXPECT_FALSE(returned);
    // A call given up before it began is not made later.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(runs.load(), 0);
}
