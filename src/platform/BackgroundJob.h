#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>

// One piece of whole-file work on its own thread, with a cancel flag and a progress counter.
// The work never touches a widget; its result is handed to the UI thread through the finish
// callback, which runs there only while the receiver still exists and the job was not cancelled.
// Destroying the job cancels it and gives the work a moment to notice; a work stuck in a blocking
// call is left to end on its own, so no wait of the UI thread depends on it (the program's exit
// does not wait for it either, see runningJobs).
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

    void cancel();
    bool isRunning() const;
    // Waits until the work has ended (tests, and callers that need the result at once).
    void wait();
    // Waits at most timeout for the work to end; true when it has.
    bool waitFor(std::chrono::milliseconds timeout);
    // Waits, then runs the finish step here at once (on the receiver's thread) rather than on a
    // later turn of the event loop; a finish step already run does not run again.
    void finishNow();
    const State& state() const;
    double progress() const;

    // Jobs whose work has not ended yet, in the whole process.
    static int runningJobs();

    // What the job's thread and its courier share; defined with them.
    struct Shared;

private:
    std::shared_ptr<Shared> mShared;
    QPointer<QObject> mCourier;
};
