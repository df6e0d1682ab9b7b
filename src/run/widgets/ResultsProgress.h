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
// and Cancel (also the Escape key). Its timer shows the run's statistics line while the run goes
// on; the window closes as soon as the worker has published "Done", after giving the final
// statistics to the analysis window and showing the error lines, if any, in the error dialog. It
// has no close button; closing it any other way asks the run to stop.
class ResultsProgress : public QWidget
{
public:
    static inline const QString kTitle = QStringLiteral("Processing Search...");
    static inline const QString kCancelCaption = QStringLiteral("Cancel");
    static constexpr int kWidth = 450;
    static constexpr int kHeight = 128;
    // The text follows the run at this pace, well inside a tenth of a second.
    static constexpr int kPollPeriodMs = 100;
    static constexpr qint64 kShownErrors = 5;

    ResultsProgress(std::shared_ptr<ProgressMsgDesc> msgDesc, AnalysisRun* owner, RunHost* host = nullptr);
    ~ResultsProgress() override;

    QPushButton* cancelButton() const { return mCancelButton; }
    QLineEdit* msgTextField() const { return mMsgTextField; }
    QProgressBar* searchProgressBar() const { return mSearchProgressBar; }
    QTimer* Timer1() const { return mTimer1; }

    // Cancel: asks the run to stop; the window stays until the run has finished.
    void cancelButton_Pressed();
    // One tick: the progress text while the run goes on; on "Done", the finish and the close.
    void Timer1_Action();
    // The worker thread has ended: finish at once rather than at the next tick.
    void workerFinished() { Timer1_Action(); }
    bool isFinished() const { return mFinished; }

    // "Showing n Of m Mapping Errors", n the lines listed (at most five).
    static QString errorSummary(qint64 errorCount);

    // Where each tick reads the bytes still free (MemoryLimit::availableBytes unless a test sets it);
    // the run is stopped once they fall below MemoryLimit::stopBelow of what was free at the start.
    void setMemorySource(std::function<qint64()> source);

    std::shared_ptr<ProgressMsgDesc> msgDesc;
    AnalysisRun* owner;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void finish();

    RunHost* mHost;
    QPushButton* mCancelButton;
    QLineEdit* mMsgTextField;
    QProgressBar* mSearchProgressBar;
    QTimer* mTimer1;
    bool mFinished = false;
    std::function<qint64()> mFreeMemory;
    qint64 mStopBelow = 0;
    bool mStoppedForMemory = false;
};
