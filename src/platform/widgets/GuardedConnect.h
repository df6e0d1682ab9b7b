#pragma once

#include "platform/widgets/EventGuard.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <type_traits>
#include <utility>

// The one way our code is attached to Qt: every slot, timer callback and event handler body runs
// under EventGuard, so a failure is shown to the user and never unwinds through Qt's own frames
// (which are built without clean-up for exceptions and would leak what they hold). The last-chance
// handler in GuardedApplication only catches what slips past these.

// Connects signal to body, run under the guard as where; the signal's arguments are passed on
// when body takes them.
template <typename Sender, typename Signal, typename Body>
requires(!std::is_member_function_pointer_v<Body>) QMetaObject::Connection
    guardedConnect(const Sender* sender, Signal signal, const QObject* context, QString where, Body body,
                   Qt::ConnectionType type = Qt::AutoConnection)
{
    return QObject::connect(sender, signal, context, EventGuard::wrap(std::move(where), std::move(body)),
                            type);
}

// Connects signal to receiver's method, run under the guard as where; the signal's arguments are
// passed on when the method takes them.
template <typename Sender, typename Signal, typename Receiver, typename Method>
requires std::is_member_function_pointer_v<Method> QMetaObject::Connection
guardedConnect(const Sender* sender, Signal signal, Receiver* receiver, Method method, QString where,
               Qt::ConnectionType type = Qt::AutoConnection)
{
    auto call = [receiver, method](auto&&... args) {
        if constexpr (std::is_invocable_v<Method, Receiver*, decltype(args)...>)
            std::invoke(method, receiver, std::forward<decltype(args)>(args)...);
        else
            std::invoke(method, receiver);
    };
    return QObject::connect(sender, signal, receiver, EventGuard::wrap(std::move(where), std::move(call)),
                            type);
}

// Runs body once after msec on context's thread, under the guard; nothing runs when context has
// gone by then.
template <typename Body> void guardedSingleShot(int msec, const QObject* context, QString where, Body body)
{
    QTimer::singleShot(msec, context, EventGuard::wrap(std::move(where), std::move(body)));
}

// Runs body on context's thread on a later turn of its event loop, under the guard; callable
// from any thread. Nothing runs when context has gone by then.
template <typename Body> void guardedQueuedCall(const QObject* context, QString where, Body body)
{
    QMetaObject::invokeMethod(const_cast<QObject*>(context),
                              EventGuard::wrap(std::move(where), std::move(body)), Qt::QueuedConnection);
}

// The body of a paintEvent override: a failure is logged, and shown once per widget after the
// paint rather than inside it.
template <typename Body> void guardedPaint(const QObject* painted, const char* where, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
    } catch (...) {
        EventGuard::reportPaintFailure(painted, QString::fromLatin1(where), std::current_exception());
    }
}

// Connects a canvas's paint signal (emitted from inside its paintEvent) to body, run under the
// paint guard of that canvas.
template <typename Canvas, typename Signal, typename Body>
QMetaObject::Connection guardedPaintConnect(const Canvas* canvas, Signal signal, const QObject* context,
                                            const char* where, Body body)
{
    return QObject::connect(
        canvas, signal, context, [canvas, where, body = std::move(body)](auto&&... args) mutable noexcept {
            guardedPaint(canvas, where, [&] { body(std::forward<decltype(args)>(args)...); });
        });
}

// The body of an event handler override (paintEvent, keyPressEvent, ...): runs it under the
// guard; false when it threw (the failure has been shown).
template <typename Body> bool guardedEvent(const char* where, Body&& body) noexcept
{
    // The name is made only on failure: this runs for every paint and mouse move.
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        EventGuard::report(QString::fromLatin1(where), std::current_exception());
        return false;
    }
}
