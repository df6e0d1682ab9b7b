#pragma once

#include "platform/Exceptions.h"

#include <QObject>
#include <QString>
#include <QWidget>

// A window's controls are found by their names, anywhere below the window, at every call: the
// windows keep no pointers of their own to them.
namespace ControlLookup {

// The control named name as T; NilObjectException when the window holds none of that name,
// IllegalCastException when it is of another kind.
template <typename T> T* find(const QWidget* window, const QString& name)
{
    if (!window)
        throw NilObjectException(QStringLiteral("No window to find the control %1 in").arg(name));
    QObject* found = window->findChild<QObject*>(name);
    if (!found)
        throw NilObjectException(QStringLiteral("%1 has no control %2").arg(window->objectName(), name));
    T* typed = qobject_cast<T*>(found);
    if (!typed)
        throw IllegalCastException(
            QStringLiteral("%1.%2 is not a %3")
                .arg(window->objectName(), name, QLatin1String(T::staticMetaObject.className())));
    return typed;
}

} // namespace ControlLookup
