#include "platform/widgets/EventGuard.h"
#include "platform/Exceptions.h"
#include "platform/widgets/GuardedApplication.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/TestModalService.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

class ThrowingObject : public QObject
{
public:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw VariableNotFoundException(QStringLiteral("no variable x"));
        if (event->type() == QEvent::Type(QEvent::User + 1))
            throw std::runtime_error("plain failure");
        return QObject::event(event);
    }
};

} // namespace

TEST(EventGuard, OurExceptionsAndStdExceptionsAreShownAndSwallowed)
{
    ScopedModalService service;
    struct Case
    {
        std::function<void()> body;
        const char* expectedText;
    };
    const Case cases[] = {
        {[] { throw NilObjectException(QStringLiteral("no window")); },
         "NilObjectException was not handled: no window"},
        {[] { throw std::out_of_range("index 7"); }, "index 7"},
        {[] { throw 42; }, "unknown error"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(EventGuard::run(QStringLiteral("test"), c.body));
        ASSERT_FALSE(service->messages.isEmpty());
        EXPECT_TRUE(service->messages.last().message.contains(QString::fromLatin1(c.expectedText)))
            << service->messages.last().message.toStdString();
        EXPECT_EQ(service->messages.last().icon, MessageDialogRequest::Icon::Caution);
    }
    EXPECT_TRUE(EventGuard::run(QStringLiteral("test"), [] {}));
    EXPECT_EQ(service->messages.size(), 3);
}

TEST(EventGuard, WrappedSlotThatThrowsIsReportedAndTheNextSignalStillRuns)
{
    ScopedModalService service;
    QPushButton button;
    int calls = 0;
    QObject::connect(&button, &QPushButton::clicked, &button, EventGuard::wrap(QStringLiteral("button"), [&] {
        ++calls;
        throw OutOfBoundsException(QStringLiteral("row 3"));
    }));
    button.click();
    button.click();
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(service->messages.size(), 2);
}

TEST(EventGuard, AFailingReporterDoesNotEscape)
{
    EventGuard::Reporter previous = EventGuard::setReporter(
        [](const QString&, const QString&) { throw std::runtime_error("reporter broke"); });
    EXPECT_FALSE(
        EventGuard::run(QStringLiteral("test"), [] { throw RuntimeException(QStringLiteral("x")); }));
    EventGuard::setReporter(previous);
}

TEST(GuardedApplication, LastChanceHandlerShowsTheErrorAndDeliveryGoesOn)
{
    ScopedModalService service;
    ThrowingObject object;
    QEvent ours(QEvent::User);
    EXPECT_FALSE(GuardedApplication::deliverGuarded(&object, &ours));
    QEvent plain(QEvent::Type(QEvent::User + 1));
    EXPECT_FALSE(GuardedApplication::deliverGuarded(&object, &plain));
    ASSERT_EQ(service->messages.size(), 2);
    EXPECT_TRUE(service->messages[0].message.contains(QStringLiteral("VariableNotFoundException")));
    EXPECT_TRUE(service->messages[0].message.contains(QStringLiteral("no variable x")));
    EXPECT_TRUE(service->messages[1].message.contains(QStringLiteral("plain failure")));

    // The same object still receives events normally afterwards.
    QEvent harmless(QEvent::Type(QEvent::User + 2));
    EXPECT_NO_THROW(GuardedApplication::deliverGuarded(&object, &harmless));
    EXPECT_EQ(service->messages.size(), 2);
}

TEST(GuardedApplication, SlotThatThrowsInsideQtsOwnEventHandlingStopsAtItsGuard)
{
    ScopedModalService service;
    QPushButton button;
    button.resize(80, 24);
    int clicks = 0;
    // The click comes through Qt's own mouse handling. The slot's guard stops the exception
    // before it can unwind through Qt's frames, which would leak what they hold (the address
    // sanitizer's leak check fails this test when it does).
    guardedConnect(&button, &QPushButton::clicked, &button, QStringLiteral("button"), [&] {
        ++clicks;
        throw MacroNotFoundException(QStringLiteral("macro m1"));
    });
    const QPointF inside(10, 10);
    for (int round = 0; round < 2; ++round) {
        QMouseEvent press(QEvent::MouseButtonPress, inside, button.mapToGlobal(inside), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, inside, button.mapToGlobal(inside), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        GuardedApplication::deliverGuarded(&button, &press);
        EXPECT_TRUE(GuardedApplication::deliverGuarded(&button, &release))
            << "the failure never reached the last-chance handler";
    }
    EXPECT_EQ(clicks, 2) << "the button keeps working after the failure";
    ASSERT_EQ(service->messages.size(), 2);
    EXPECT_TRUE(service->messages[0].message.contains(QStringLiteral("MacroNotFoundException")));
    EXPECT_TRUE(service->messages[0].message.contains(QStringLiteral("macro m1")));
}
