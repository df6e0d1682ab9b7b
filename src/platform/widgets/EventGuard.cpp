/*
 * Turns an exception that reaches a guard into a log note and a message for the user. Both report
 * paths describe the failure, note it, then go on to show(), which hands the text to the one
 * installed reporter; a paint failure gets there through a timer. As the note is written first, a
 * failure that is not shown is still on record.
 */
#include "platform/widgets/EventGuard.h"

#include "platform/BackgroundJob.h"
#include "platform/Exceptions.h"
#include "platform/MsgReport.h"
#include "platform/widgets/ModalService.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>

namespace EventGuard {

namespace {

const QString kTitle = QStringLiteral("Skelvane");

void showInMessageBox(const QString& where, const QString& message)
{
    MessageDialogRequest request;
    request.icon = MessageDialogRequest::Icon::Caution;
    request.title = kTitle;
    request.message = message;
    if (!where.isEmpty())
        request.explanation = QStringLiteral("While handling: %1").arg(where);
    ModalService::instance().showMessage(request);
}

Reporter& currentReporter()
{
    static Reporter reporter = showInMessageBox;
    return reporter;
}

bool& reporting()
{
    static bool active = false;
    return active;
}

// Shows a described failure through the current reporter; a failure while reporting (or one
// raised while its box is open) is only logged, so a broken reporter cannot loop.
void show(const QString& where, const QString& message) noexcept
{
    if (reporting())
        return;
    reporting() = true;
    try {
        currentReporter()(where, message);
    } catch (...) {
        MsgReport::note(QStringLiteral("EventGuard"), QStringLiteral("report"),
                        QStringLiteral("reporting the failure failed as well"));
    }
    reporting() = false;
}

const char* const kPaintFailureShown = "skelvanePaintFailureShown";

// Background jobs report what escapes their work or finish step through this guard.
[[maybe_unused]] const bool kBackgroundJobsReportHere =
    (BackgroundJob::setFailureReporter(
         [](const QString& where, std::exception_ptr failure) { report(where, failure); }),
     true);

} // namespace

// An empty reporter brings back the message box, so currentReporter() is not left without a
// target. The previous one is returned so that the caller can put it back.
Reporter setReporter(Reporter reporter)
{
    Reporter previous = currentReporter();
    currentReporter() = reporter ? std::move(reporter) : Reporter(showInMessageBox);
    return previous;
}

QString describe(std::exception_ptr failure)
{
    // An exception_ptr cannot be looked into, so it is thrown again and the catch clauses, tried
    // in order, pick the text by type. A null pointer throws nothing and falls through to the
    // empty string.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const RuntimeException& e) {
        return QStringLiteral("An exception of class %1 was not handled: %2").arg(e.className(), e.message());
    } catch (const std::exception& e) {
        return QStringLiteral("An unexpected error occurred: %1").arg(QString::fromUtf8(e.what()));
    } catch (...) {
        return QStringLiteral("An unknown error occurred.");
    }
    return QString();
}

void report(const QString& where, std::exception_ptr failure) noexcept
{
    try {
        const QString message = describe(failure);
        MsgReport::note(QStringLiteral("EventGuard"), where, message);
        show(where, message);
    } catch (...) {
        reporting() = false;
    }
}

void reportPaintFailure(const QObject* painted, const QString& where, std::exception_ptr failure) noexcept
{
    try {
        const QString message = describe(failure);
        MsgReport::note(QStringLiteral("EventGuard"), where, message);
        if (!painted || painted->property(kPaintFailureShown).toBool())
            return;
        // Set before the box is queued, so a second paint that fails before the timer fires queues
        // no second box. Nothing here clears the mark: later failures of the same object are only
        // logged.
        const_cast<QObject*>(painted)->setProperty(kPaintFailureShown, true);
        // The lambda holds just the two strings, so the painted object may be gone when it runs.
        if (QCoreApplication* application = QCoreApplication::instance())
            QTimer::singleShot(0, application, [where, message] { show(where, message); });
    } catch (...) {
    }
}

} // namespace EventGuard
