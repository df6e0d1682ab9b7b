/*
 * Passes events to Qt's own notify inside a catch-all, so an exception from a handler ends in
 * EventGuard's report and the event counts as not handled.
 */
#include "platform/widgets/GuardedApplication.h"

#include "platform/widgets/EventGuard.h"

#include <QEvent>

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    return deliverGuarded(receiver, event);
}

bool GuardedApplication::deliverGuarded(QObject* receiver, QEvent* event)
{
    auto* application = static_cast<QApplication*>(QCoreApplication::instance());
    try {
        // The qualified call skips virtual dispatch; a plain notify() would come back here through
        // the override without end.
        return application->QApplication::notify(receiver, event);
    } catch (...) {
        // Named only on failure: this runs for every event of the program.
        const QString where = receiver ? QStringLiteral("%1 (event %2)")
                                             .arg(QString::fromLatin1(receiver->metaObject()->className()))
                                             .arg(int(event ? event->type() : QEvent::None))
                                       : QStringLiteral("event delivery");
        // A QPushButton that throws on a mouse release, type 3, is named "QPushButton (event 3)".
        EventGuard::report(where, std::current_exception());
        return false;
    }
}
