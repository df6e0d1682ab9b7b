#pragma once

#include <QString>

class QObject;
#include <exception>
#include <functional>
#include <type_traits>
#include <utility>

// No exception may cross the Qt event loop. Slot, handler and timer bodies that can throw run
// through EventGuard::run: a failure is logged and shown to the user, and the program goes on.
namespace EventGuard {

// Shows a failure that reached a guard. The default shows a caution message box through the
// modal service; tests or the application may install another.
using Reporter = std::function<void(const QString& where, const QString& message)>;
Reporter setReporter(Reporter reporter);

// The text shown for the current exception: our exceptions by class name and message.
QString describe(std::exception_ptr failure);

// Logs and reports the failure; never throws (a failure while reporting is only logged).
void report(const QString& where, std::exception_ptr failure) noexcept;

// A failure inside a paint: logged every time, and reported once per painted object, from the
// event loop after the paint (a box opened inside a paint would be painted over, and could
// paint again beneath it without end).
void reportPaintFailure(const QObject* painted, const QString& where, std::exception_ptr failure) noexcept;

// Runs body; returns false when it threw (the failure has then been reported).
template <typename Body> bool run(const QString& where, Body&& body) noexcept
{
    try {
        std::forward<Body>(body)();
        return true;
    } catch (...) {
        report(where, std::current_exception());
        return false;
    }
}

// Wraps a callable for connect(): the returned functor runs it under the guard. The signal's
// arguments are passed on when the body takes them, else dropped.
template <typename Body> auto wrap(QString where, Body body)
{
    return [where = std::move(where), body = std::move(body)](auto&&... args) mutable noexcept {
        run(where, [&] {
            if constexpr (std::is_invocable_v<Body&, decltype(args)...>)
                body(std::forward<decltype(args)>(args)...);
            else
                body();
        });
    };
}

} // namespace EventGuard
