#include "platform/UIThread.h"

#include "platform/Exceptions.h"

#include <QCoreApplication>
#include <QThread>

namespace UIThread {

bool isCurrent()
{
    const QCoreApplication* application = QCoreApplication::instance();
    // Before the application exists there is only the thread that will create it.
    return application == nullptr || QThread::currentThread() == application->thread();
}

void check(const QString& what)
{
    if (!isCurrent())
        throw ThreadAccessingUIException(
            QStringLiteral("%1 can only be used on the user-interface thread").arg(what));
}

} // namespace UIThread
