#include "platform/UIThread.h"
#include "platform/Exceptions.h"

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
