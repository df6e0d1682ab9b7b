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

TEST(TestModalService, QueuedAnswersServeOneWindowEachBeforeTheStandingHandler)
{
    ScopedModalService service;
    QStringList answered;
    service->modalAnswers.push_back(
        [&](QWidget* shown) { answered << QStringLiteral("first:") + shown->windowTitle(); });
    service->modalAnswers.push_back([&](QWidget* shown) {
        answered << QStringLiteral("second:") + shown->windowTitle();
        shown->hide();
    });
    service->onShowModal = [&](QWidget* shown) {
        answered << QStringLiteral("standing:") + shown->windowTitle();
    };
    QWidget a;
    a.setWindowTitle(QStringLiteral("A"));
    QWidget b;
    b.setWindowTitle(QStringLiteral("B"));
    ModalService::instance().showModal(&a);
    ModalService::instance().showModal(&b);
    ModalService::instance().showModal(&a);
    EXPECT_EQ(answered, (QStringList{"first:A", "second:B", "standing:A"}));
    EXPECT_TRUE(service->modalAnswers.empty());
    EXPECT_FALSE(a.isVisible());
    EXPECT_FALSE(b.isVisible());
}

TEST(TestModalService, OpenModalAnswersThenReportsTheWindowClosedOnce)
{
    ScopedModalService service;
    QWidget window;
    QStringList steps;
    service->onShowModal = [&](QWidget* shown) { steps << (shown->isVisible() ? "shown" : "hidden"); };
    ModalService::instance().openModal(&window, [&] { steps << (window.isVisible() ? "open" : "closed"); });
    EXPECT_EQ(steps, (QStringList{"shown", "closed"}));
    EXPECT_EQ(service->modalWindows.size(), 1);
}

TEST(QtModalService, OpenModalReturnsAtOnceAndReportsTheCloseOnlyOnce)
{
    ScopedModalService service(std::make_shared<QtModalService>());
    QWidget window;
    int closes = 0;
    ModalService::instance().openModal(&window, [&] { ++closes; });
    EXPECT_TRUE(window.isVisible()) << "the call does not wait for the window";
    EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(closes, 0);
    window.close();
    EXPECT_EQ(closes, 1);
    window.show();
    window.close();
    EXPECT_EQ(closes, 1) << "a later showing of the same window is not this dialog's close";
}

TEST(QtModalService, OpenModalReportsAWindowDestroyedWhileOpen)
{
    ScopedModalService service(std::make_shared<QtModalService>());
    auto* window = new QWidget;
    int closes = 0;
    ModalService::instance().openModal(window, [&] { ++closes; });
    delete window;
    EXPECT_EQ(closes, 1);
}
