#pragma once

#include <QWidget>
#include <functional>
#include <memory>

class AnalysisRun;
class ProgressMsgDesc;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTimer;
class RunHost;

// The modal progress window of one run, "Processing Search...": a progress text, an animated bar
// and Cancel (also the Escape key). Its timer first ticks one second after the window opens, then
// every ten seconds: while the run goes on a tick shows the statistics line; the first tick that
// finds "Done" stops the run's clock, gives the final statistics to the analysis window, shows the
// error lines, if any, in the error dialog and closes the window. Cancel stops only the work
// running at that moment (AnalysisRun::setKillSearch); the run goes on to "Done". The window has
// no close button, and a close from elsewhere is refused: only the tick that finds "Done" closes it
// (at once where the whole run was stopped: its analysis window closing, memory running low).
class ResultsProgress : public QWidget
{
public:
    static inline const QString kTitle = QStringLiteral("Processing Search...");
    static inline const QString kCancelCaption = QStringLiteral("Cancel");
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 128;
    static constexpr int kFirstPollMs = 1000;
    static constexpr int kPollPeriodMs = 10000;
    // Free memory is watched at its own, quicker pace: a run can take the rest in far less than a
    // poll period.
    static constexpr int kMemoryCheckMs = 100;
    static constexpr qint64 kShownErrors = 5;

    // The timer's pace: the first tick this long after the window opens, then one every laterMs.
    struct PollPeriods
    {
        int firstMs = kFirstPollMs;
        int laterMs = kPollPeriodMs;
    };
    // The pace of the windows created from now on. The app keeps the defaults; a test sets short
    // ones, so that a run does not wait seconds for its window, and puts the defaults back.
    static void setPollPeriods(PollPeriods periods);
    static PollPeriods pollPeriods();
    class ScopedPollPeriods
    {
    public:
        explicit ScopedPollPeriods(PollPeriods periods) : mPrevious(pollPeriods())
        {
            setPollPeriods(periods);
        }
        ~ScopedPollPeriods() { setPollPeriods(mPrevious); }
        ScopedPollPeriods(const ScopedPollPeriods&) = delete;
        ScopedPollPeriods& operator=(const ScopedPollPeriods&) = delete;

    private:
        PollPeriods mPrevious;
    };

    ResultsProgress(std::shared_ptr<ProgressMsgDesc> msgDesc, AnalysisRun* owner, RunHost* host = nullptr);
    ~ResultsProgress() override;

    QPushButton* cancelButton() const { return mCancelButton; }
    QLineEdit* msgTextField() const { return mMsgTextField; }
    QProgressBar* searchProgressBar() const { return mSearchProgressBar; }
    QTimer* Timer1() const { return mTimer1; }

    // Cancel: stops the work running at that moment; the window stays until a tick finds "Done".
    void cancelButton_Pressed();
    // One tick: the next tick a poll period later; the progress text while the run goes on; on
    // "Done", the finish and the close.
    void Timer1_Action();
    // The worker thread has ended. A run that was stopped whole (its analysis window closing, memory
    // running low) finishes at once; any other at the tick that finds "Done".
    void workerFinished();
    bool isFinished() const { return mFinished; }

    // "Showing 5 Of m Mapping Errors": the five is the most that are listed, also where fewer are.
    static QString errorSummary(qint64 errorCount);

    // Where each tick reads the bytes still free (MemoryLimit::availableBytes unless a test sets it);
    // the run is stopped once they fall below MemoryLimit::stopBelow of what was free at the start.
    void setMemorySource(std::function<qint64()> source);

    std::shared_ptr<ProgressMsgDesc> msgDesc;
    AnalysisRun* owner;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void finish();
    void checkMemory();

    RunHost* mHost;
    QPushButton* mCancelButton;
    QLineEdit* mMsgTextField;
    QProgressBar* mSearchProgressBar;
    QTimer* mTimer1;
    QTimer* mMemoryWatch;
    PollPeriods mPeriods;
    bool mOpened = false;
    bool mFinished = false;
    std::function<qint64()> mFreeMemory;
    qint64 mStopBelow = 0;
    bool mStoppedForMemory = false;
};
