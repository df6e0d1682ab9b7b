#include "platform/BackgroundJob.h"

#include "platform/MsgReport.h"

#include <QMetaObject>

BackgroundJob::BackgroundJob(QObject* receiver, Work work) : mState(std::make_shared<State>())
{
    QPointer<QObject> target(receiver);
    auto state = mState;
    mThread.reset(QThread::create([target, state, work = std::move(work)]() {
        std::function<void()> finish;
        try {
            finish = work(*state);
        } catch (const std::exception& e) {
            MsgReport::note(QStringLiteral("BackgroundJob"), QStringLiteral("run"),
                            QString::fromUtf8(e.what()));
        } catch (...) {
            MsgReport::note(QStringLiteral("BackgroundJob"), QStringLiteral("run"),
                            QStringLiteral("unknown failure"));
        }
        if (!finish || state->cancel.load() || !target)
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [target, state, finish]() {
                if (!target || state->cancel.load())
                    return;
                try {
                    finish();
                } catch (const std::exception& e) {
                    MsgReport::note(QStringLiteral("BackgroundJob"), QStringLiteral("finish"),
                                    QString::fromUtf8(e.what()));
                }
            },
            Qt::QueuedConnection);
    }));
    mThread->start();
}

BackgroundJob::~BackgroundJob()
{
    cancel();
    wait();
}

bool BackgroundJob::isRunning() const
{
    return mThread && mThread->isRunning();
}

void BackgroundJob::wait()
{
    if (mThread)
        mThread->wait();
}

double BackgroundJob::progress() const
{
    const qint64 total = mState->total.load();
    if (total <= 0)
        return 0;
    return std::min(1.0, double(mState->done.load()) / double(total));
}
