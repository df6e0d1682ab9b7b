#pragma once

#include <QObject>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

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

    BackgroundJob(QObject* receiver, Work work);
    ~BackgroundJob();
    BackgroundJob(const BackgroundJob&) = delete;
    BackgroundJob& operator=(const BackgroundJob&) = delete;

    void cancel() { mShared->state.cancel.store(true); }
    bool isRunning() const;
    // Waits until the work has ended (tests, and callers that need the result at once).
    void wait();
    const State& state() const { return mShared->state; }
    double progress() const;

    // Jobs whose work has not ended yet, in the whole process.
    static int runningJobs();

private:
    struct Shared
    {
        State state;
        std::mutex mutex;
        std::condition_variable ended;
        bool finished = false;
    };
    std::shared_ptr<Shared> mShared;
};
