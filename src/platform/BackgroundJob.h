#pragma once

#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <exception>
#include <functional>
#include <memory>

// One piece of whole-file work on its own thread, with a cancel flag and a progress counter.
// The work never touches a widget; its result is handed to the UI thread through the finish
// callback, which runs there only while the receiver still exists. Destroying the job cancels
// it and waits for the thread, so no thread outlives its owner.
class BackgroundJob
{
public:
    struct State
    {
        std::atomic<bool> cancel{false};
        std::atomic<qint64> done{0};
        std::atomic<qint64> total{0};
    };

    // work runs on the worker thread and returns the function to run on the UI thread afterwards.
    using Work = std::function<std::function<void()>(State&)>;

    // How a failure that escapes the work or its finish step reaches the user, always on the UI
    // thread; the default only logs it. The widget layer installs its guard's report.
    using FailureReporter = std::function<void(const QString& where, std::exception_ptr failure)>;
    static void setFailureReporter(FailureReporter reporter);

    BackgroundJob(QObject* receiver, Work work);
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    void cancel() { mState->cancel.store(true); }
    bool isRunning() const;
    void wait();
    // Waits, then runs the finish step here at once (on the receiver's thread) rather than on a
    // later turn of the event loop; a finish step already run does not run again.
    void finishNow();
    const State& state() const { return *mState; }
    double progress() const;

    struct Delivery;

private:
    std::shared_ptr<State> mState;
    std::shared_ptr<Delivery> mDelivery;
    QPointer<QObject> mCourier;
    std::unique_ptr<QThread> mThread;
};
