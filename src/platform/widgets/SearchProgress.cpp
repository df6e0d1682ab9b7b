#include "platform/widgets/SearchProgress.h"

#include "platform/BackgroundJob.h"
#include "platform/widgets/ModalService.h"

#include <QPointer>
#include <QProgressDialog>
#include <QWidget>
#include <chrono>
#include <exception>
#include <memory>

bool SearchProgress::run(QWidget* owner, const QString& objectName,
                         std::function<void(const std::atomic<bool>* cancel)> work)
{
    const QPointer<QWidget> self(owner);
    auto failure = std::make_shared<std::exception_ptr>();
    QPointer<QProgressDialog> progress;
    // The finish step, which closes the progress window, is delivered here; it outlives the job.
    QObject receiver;
    BackgroundJob job(&receiver, [work = std::move(work), failure, &progress](BackgroundJob::State& state) {
        try {
            work(&state.cancel);
        } catch (...) {
            *failure = std::current_exception();
        }
        return std::function<void()>([&progress] {
            if (progress)
                progress->hide();
        });
    });
    bool cancelled = false;
    // A quick search shows nothing.
    if (!job.waitFor(std::chrono::milliseconds(kShowAfterMs))) {
        // Held by the window, which may go while the search runs: deleted here only if still there.
        progress = new QProgressDialog(kText, kCancelCaption, 0, 0, owner->window());
        progress->setObjectName(objectName);
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        QObject::connect(progress, &QProgressDialog::canceled, &receiver, [&] {
            cancelled = true;
            job.cancel();
            if (progress)
                progress->hide();
        });
        // The job may have ended while the window was made.
        if (job.isRunning())
            ModalService::instance().showModal(progress);
        delete progress.data();
    }
    // A cancelled search that cannot stop at once (one long match PCRE2 cannot cut) ends on its
    // own; its outcome is never read.
    if (!self || cancelled)
        return false;
    job.wait();
    if (*failure)
        std::rethrow_exception(*failure);
    return true;
}
