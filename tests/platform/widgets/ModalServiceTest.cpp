#include "platform/Exceptions.h"
#include "platform/widgets/TestModalService.h"

#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <thread>

TEST(TestModalService, AnswersEachKindOfRequestFromItsQueueAndRecordsIt)
{
    ScopedModalService service;
    service->messageAnswers = {MessageDialogButton::Cancel};
    service->openFileAnswers = {QStringLiteral("/tmp/a.log")};
    service->saveFileAnswers = {QStringLiteral("/tmp/out.xml")};
    service->colorAnswers = {Color(1, 2, 3), std::nullopt};

    MessageDialogRequest request;
    request.title = QStringLiteral("Question");
    request.cancelCaption = QStringLiteral("Cancel");
    ModalService& modal = ModalService::instance();
    EXPECT_EQ(modal.showMessage(request), MessageDialogButton::Cancel);
    // An empty queue answers with the action button.
    EXPECT_EQ(modal.showMessage(request), MessageDialogButton::Action);
    EXPECT_EQ(modal.getOpenFileName(nullptr, {QStringLiteral("Open"), {}, {}}), QStringLiteral("/tmp/a.log"));
    EXPECT_EQ(modal.getOpenFileName(nullptr, {}), QString());
    EXPECT_EQ(modal.getSaveFileName(nullptr, {}), QStringLiteral("/tmp/out.xml"));

    Color color(9, 9, 9);
    EXPECT_TRUE(modal.selectColor(nullptr, color, QStringLiteral("Pick")));
    EXPECT_EQ(color, Color(1, 2, 3));
    EXPECT_FALSE(modal.selectColor(nullptr, color, QStringLiteral("Pick")));
    EXPECT_EQ(color, Color(1, 2, 3)) << "a cancelled pick keeps the colour";

    modal.setClipboardText(QStringLiteral("copied"));
    EXPECT_EQ(modal.clipboardText(), QStringLiteral("copied"));
    modal.messageBox(QStringLiteral("plain"));

    ASSERT_EQ(service->messages.size(), 3);
    EXPECT_EQ(service->messages[2].message, QStringLiteral("plain"));
    EXPECT_EQ(service->messages[2].actionCaption, QStringLiteral("OK"));
    EXPECT_EQ(service->openFileRequests.at(0).caption, QStringLiteral("Open"));
    EXPECT_EQ(service->colorPrompts.size(), 2);
}

TEST(TestModalService, ShowModalRunsTheHandlerWhileShownAndClosesTheWindowAfter)
{
    ScopedModalService service;
    QWidget window;
    window.setWindowTitle(QStringLiteral("Modal"));
    bool visibleDuringHandler = false;
    service->onShowModal = [&](QWidget* shown) { visibleDuringHandler = shown->isVisible(); };
    ModalService::instance().showModal(&window);
    EXPECT_TRUE(visibleDuringHandler);
    EXPECT_FALSE(window.isVisible());
    ASSERT_EQ(service->modalWindows.size(), 1);
    EXPECT_EQ(service->modalWindows[0].title, QStringLiteral("Modal"));
}

TEST(TestModalService, ScopeRestoresThePreviousService)
{
    ModalService* before = &ModalService::instance();
    {
        ScopedModalService service;
        EXPECT_EQ(&ModalService::instance(), &service.get());
        {
            ScopedModalService inner;
            EXPECT_EQ(&ModalService::instance(), &inner.get());
        }
        EXPECT_EQ(&ModalService::instance(), &service.get());
    }
    EXPECT_EQ(&ModalService::instance(), before);
}

TEST(TestModalService, WorkerThreadCannotShowAMessage)
{
    ScopedModalService service;
    bool threw = false;
    std::thread worker([&] {
        try {
            ModalService::instance().messageBox(QStringLiteral("from a worker"));
        } catch (const ThreadAccessingUIException&) {
            threw = true;
        }
    });
    worker.join();
    EXPECT_TRUE(threw);
    EXPECT_TRUE(service->messages.isEmpty());
}
