/*
 * Keeps one process-wide override folder, read anew on every call, so a change shows at the next
 * one.
 */
#include "platform/SpecialFolder.h"

#include <QCoreApplication>
#include <QDir>

namespace SpecialFolder {

namespace {
QString& configuredResources()
{
    static QString folder;
    return folder;
}
} // namespace

QString Resources()
{
    if (!configuredResources().isEmpty())
        return configuredResources();
    // cleanPath folds the "..": /a/bin gives /a/Resources.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources"));
}

void setResources(const QString& folder)
{
    configuredResources() = folder;
}

} // namespace SpecialFolder
