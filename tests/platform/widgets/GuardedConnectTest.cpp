#include "platform/widgets/GuardedConnect.h"
#include "platform/BackgroundJob.h"
#include "platform/Exceptions.h"
#include "platform/widgets/TestModalService.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QSlider>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Throws from every handler once armed; counts the calls that got through.
class Target : public QObject
{
public:
    int calls = 0;
    int lastValue = -1;
    bool fail = true;

    void plain()
    {
        ++calls;
        if (fail)
            throw OutOfBoundsException(QStringLiteral("row 9"));
    }
    void withValue(int value)
    {
        lastValue = value;
        plain();
    }
};

class FailingWidget : public QWidget
{
public:
    int paints = 0;
    int keys = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        guardedPaint(this, "FailingWidget::paintEvent", [&] {
            ++paints;
            throw NilObjectException(QStringLiteral("no picture"));
        });
    }
    void keyPressEvent(QKeyEvent*) override
    {
        guardedEvent("FailingWidget::keyPressEvent", [&] {
            ++keys;
            throw IllegalCastException(QStringLiteral("not a key"));
        });
    }
};

void runPostedCalls()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

TEST(GuardedConnect, EveryFormShowsTheFailureAndKeepsWorking)
{
    struct Case
    {
        const char* form;
        // Attaches target's handler and returns what triggers it once.
        std::function<std::function<void()>(QSlider& sender, Target& target)> attach;
    };
    const Case cases[] = {
        {"lambda",
         [](QSlider& sender, Target& target) {
             guardedConnect(&sender, &QSlider::valueChanged, &target, QStringLiteral("form lambda"),
                            [&target](int value) { target.withValue(value); });
             return std::function<void()>([&sender] { sender.setValue(sender.value() + 1); });
         }},
        {"member with the signal's argument",
         [](QSlider& sender, Target& target) {
             guardedConnect(&sender, &QSlider::valueChanged, &target, &Target::withValue,
                            QStringLiteral("form member"));
             return std::function<void()>([&sender] { sender.setValue(sender.value() + 1); });
         }},
        {"member without it",
         [](QSlider& sender, Target& target) {
             guardedConnect(&sender, &QSlider::valueChanged, &target, &Target::plain,
                            QStringLiteral("form member"));
             return std::function<void()>([&sender] { sender.setValue(sender.value() + 1); });
         }},
        {"single shot",
         [](QSlider&, Target& target) {
             return std::function<void()>([&target] {
                 guardedSingleShot(0, &target, QStringLiteral("form timer"), [&target] { target.plain(); });
                 runPostedCalls();
             });
         }},
        {"queued call",
         [](QSlider&, Target& target) {
             return std::function<void()>([&target] {
                 guardedQueuedCall(&target, QStringLiteral("form queued"), [&target] { target.plain(); });
                 runPostedCalls();
             });
         }},
    };
    for (const Case& c : cases) {
        ScopedModalService modal;
        QSlider sender;
        sender.setRange(0, 100);
        Target target;
        const std::function<void()> trigger = c.attach(sender, target);
        EXPECT_NO_THROW(trigger()) << c.form;
        EXPECT_NO_THROW(trigger()) << c.form;
        EXPECT_EQ(target.calls, 2) << c.form << ": the handler runs again after a failure";
        ASSERT_EQ(modal->messages.size(), 2) << c.form;
        EXPECT_TRUE(modal->messages[0].message.contains(
            QStringLiteral("OutOfBoundsException was not handled: row 9")))
            << c.form << ": " << modal->messages[0].message.toStdString();
        EXPECT_TRUE(modal->messages[0].explanation.contains(QStringLiteral("form"))) << c.form;
        target.fail = false;
        trigger();
        EXPECT_EQ(target.calls, 3) << c.form;
        EXPECT_EQ(modal->messages.size(), 2) << c.form;
    }
}

TEST(GuardedConnect, AMemberHandlerGetsTheSignalsArgument)
{
    ScopedModalService modal;
    QSlider sender;
    sender.setRange(0, 100);
    Target target;
    target.fail = false;
    guardedConnect(&sender, &QSlider::valueChanged, &target, &Target::withValue, QStringLiteral("value"));
    sender.setValue(42);
    EXPECT_EQ(target.lastValue, 42);
}

TEST(GuardedConnect, AFailingPaintIsShownOnceAndAfterThePaint)
{
    ScopedModalService modal;
    FailingWidget widget;
    widget.resize(40, 30);
    widget.grab();
    EXPECT_EQ(widget.paints, 1);
    EXPECT_TRUE(modal->messages.isEmpty()) << "no box opens inside the paint";
    runPostedCalls();
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_TRUE(modal->messages[0].message.contains(QStringLiteral("NilObjectException")));
    EXPECT_TRUE(modal->messages[0].explanation.contains(QStringLiteral("FailingWidget::paintEvent")));

    widget.grab();
    widget.grab();
    runPostedCalls();
    EXPECT_EQ(widget.paints, 3);
    EXPECT_EQ(modal->messages.size(), 1) << "a paint that keeps failing is shown once";
}

TEST(GuardedConnect, AnEventHandlerThatThrowsIsShownAndTheWidgetLivesOn)
{
    ScopedModalService modal;
    FailingWidget widget;
    for (int round = 0; round < 2; ++round) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        EXPECT_NO_THROW(QCoreApplication::sendEvent(&widget, &press));
    }
    EXPECT_EQ(widget.keys, 2);
    ASSERT_EQ(modal->messages.size(), 2);
    EXPECT_TRUE(modal->messages[1].message.contains(QStringLiteral("IllegalCastException was not handled")));
}

TEST(GuardedConnect, WhatEscapesABackgroundJobIsShownOnTheUIThread)
{
    ScopedModalService modal;
    QObject receiver;
    {
        BackgroundJob failingWork(&receiver, [](BackgroundJob::State&) -> std::function<void()> {
            throw IOException(QStringLiteral("disk gone"));
        });
        failingWork.wait();
        runPostedCalls();
    }
    {
        BackgroundJob failingFinish(&receiver, [](BackgroundJob::State&) {
            return std::function<void()>([] { throw VariableNotFoundException(QStringLiteral("no x")); });
        });
        failingFinish.wait();
        runPostedCalls();
    }
    ASSERT_EQ(modal->messages.size(), 2);
    EXPECT_TRUE(modal->messages[0].message.contains(QStringLiteral("disk gone")));
    EXPECT_TRUE(modal->messages[1].message.contains(QStringLiteral("VariableNotFoundException")));
}
