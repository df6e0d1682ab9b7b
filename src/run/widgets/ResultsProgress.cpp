#include "run/widgets/ResultsProgress.h"

#include "app/widgets/ErrorMsgDialog.h"
#include "logfile/searchStats.h"
#include "platform/MemoryLimit.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/WindowPlacement.h"
#include "run/AnalysisRun.h"
#include "run/ProgressMsgDesc.h"
#include "run/RunHost.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {
const QString kTimePrefix = QStringLiteral("Time:  ");
const QString kRegexOpsPrefix = QStringLiteral("#Rgx Ops: ");
const QString kActionOpsPrefix = QStringLiteral("#Actions: ");
const QString kProgressDot = QStringLiteral(".");

ResultsProgress::PollPeriods& currentPollPeriods()
{
    static ResultsProgress::PollPeriods periods;
    return periods;
}
} // namespace

void ResultsProgress::setPollPeriods(PollPeriods periods)
{
    currentPollPeriods() = periods;
}

ResultsProgress::PollPeriods ResultsProgress::pollPeriods()
{
    return currentPollPeriods();
}

ResultsProgress::ResultsProgress(std::shared_ptr<ProgressMsgDesc> record, AnalysisRun* run, RunHost* host)
    : QWidget(nullptr, Qt::Window), msgDesc(std::move(record)), owner(run), mHost(host),
      mPeriods(pollPeriods())
{
    UIThread::check(QStringLiteral("ResultsProgress"));
    setObjectName(QStringLiteral("ResultsProgress"));
    setWindowTitle(kTitle);
    // No close, minimise, maximise or full-screen button; a fixed size.
    WindowPlacement::setUpFrame(this, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint,
                                QSize(kWidth, kHeight));
    setFixedSize(kWidth, kHeight);
    auto* layout = new AnchorLayout(this, QSize(kWidth, kHeight));

    mCancelButton = new QPushButton(kCancelCaption, this);
    mCancelButton->setObjectName(QStringLiteral("cancelButton"));
    mCancelButton->setAutoDefault(false);
    mCancelButton->setDefault(false);
    layout->place(mCancelButton, 350, 86, 80, 22, AnchorLayout::kLeftTop);
    guardedConnect(mCancelButton, &QPushButton::clicked, this,
                   QStringLiteral("ResultsProgress::cancelButton_Pressed"),
                   [this] { cancelButton_Pressed(); });

    mMsgTextField = new QLineEdit(this);
    mMsgTextField->setObjectName(QStringLiteral("msgTextField"));
    // White with black text in either appearance.
    QPalette fieldPalette = mMsgTextField->palette();
    fieldPalette.setColor(QPalette::Base, Qt::white);
    fieldPalette.setColor(QPalette::Text, Qt::black);
    mMsgTextField->setPalette(fieldPalette);
    layout->place(mMsgTextField, 20, 20, 410, 22, AnchorLayout::kLeftTop);

    mSearchProgressBar = new QProgressBar(this);
    mSearchProgressBar->setObjectName(QStringLiteral("searchProgressBar"));
    // An equal minimum and maximum makes the bar animate without an amount.
    mSearchProgressBar->setRange(0, 0);
    mSearchProgressBar->setTextVisible(false);
    mSearchProgressBar->setFocusPolicy(Qt::NoFocus);
    layout->place(mSearchProgressBar, 20, 54, 410, 20, AnchorLayout::kLeftTop);

    setTabOrder(mCancelButton, mMsgTextField);

    setMemorySource([] { return MemoryLimit::availableBytes(); });

    mTimer1 = new QTimer(this);
    mTimer1->setObjectName(QStringLiteral("Timer1"));
    // A coarse timer may fire half a second early on a ten-second period.
    mTimer1->setTimerType(Qt::PreciseTimer);
    mTimer1->setInterval(mPeriods.firstMs);
    guardedConnect(mTimer1, &QTimer::timeout, this, QStringLiteral("ResultsProgress::Timer1_Action"),
                   [this] { Timer1_Action(); });
    mTimer1->start();

    mMemoryWatch = new QTimer(this);
    mMemoryWatch->setInterval(kMemoryCheckMs);
    guardedConnect(mMemoryWatch, &QTimer::timeout, this, QStringLiteral("ResultsProgress::checkMemory"),
                   [this] { checkMemory(); });
    mMemoryWatch->start();

    WindowPlacement::centerOnMainScreen(this);
}

ResultsProgress::~ResultsProgress() = default;

void ResultsProgress::cancelButton_Pressed()
{
    if (owner)
        owner->setKillSearch(1);
}

QString ResultsProgress::errorSummary(qint64 errorCount)
{
    return QStringLiteral("Showing ") + QString::number(kShownErrors) +
           QStringLiteral(" Of ") + QString::number(errorCount) + QStringLiteral(" Mapping Errors");
}

void ResultsProgress::setMemorySource(std::function<qint64()> source)
{
    mFreeMemory = std::move(source);
    mStopBelow = MemoryLimit::stopBelow(mFreeMemory ? mFreeMemory() : -1);
}

void ResultsProgress::workerFinished()
{
    if (owner && owner->runStopped())
        Timer1_Action();
}

void ResultsProgress::checkMemory()
{
    // The kernel kills a program that runs out of memory without a word; a run that would take the
    // rest is stopped while its results can still be shown.
    if (mFinished || mStoppedForMemory || !owner || !mFreeMemory)
        return;
    const qint64 free = mFreeMemory();
    if (free >= 0 && free < mStopBelow) {
        mStoppedForMemory = true;
        owner->stopForLowMemory(free);
    }
}

void ResultsProgress::Timer1_Action()
{
    if (mFinished || !msgDesc)
        return;
    // Every tick, the finishing one too, puts the next a poll period after it.
    mTimer1->setInterval(mPeriods.laterMs);
    if (msgDesc->isDone()) {
        finish();
        return;
    }
    checkMemory();
    const std::shared_ptr<searchStats> stats = msgDesc->stats();
    if (stats && stats->enabled && stats->startTime.isValid())
        mMsgTextField->setText(msgDesc->getMsg() + kProgressDot);
    else
        mMsgTextField->setText(kProgressDot);
    // A line longer than the field shows its start, the run's time.
    mMsgTextField->setCursorPosition(0);
}

void ResultsProgress::finish()
{
    mFinished = true;
    mTimer1->stop();
    mMemoryWatch->stop();
    const std::shared_ptr<searchStats> stats = msgDesc->stats();
    // The run's clock stops at this tick, so its time includes the wait for the tick.
    if (stats && stats->enabled && stats->startTime.isValid())
        stats->setEndTime();
    if (stats && stats->enabled && mHost)
        mHost->showRunStatistics(kTimePrefix + QString::number(stats->deltaMinutes()) + QStringLiteral(":") +
                                     QString::number(stats->deltaSeconds()),
                                 kRegexOpsPrefix + QString::number(stats->totalRegexOps.load()),
                                 kActionOpsPrefix + QString::number(stats->totalActionOps.load()));
    const QStringList errors = msgDesc->errs();
    if (!errors.isEmpty()) {
        ErrorMsgDialog dialog;
        dialog.setSummary(errorSummary(errors.size()));
        dialog.setDetails(errors);
        dialog.init(kShownErrors);
        dialog.ShowModal();
    }
    close();
}

void ResultsProgress::closeEvent(QCloseEvent* event)
{
    guardedEvent("ResultsProgress::closeEvent", [&] {
        if (mFinished) {
            mTimer1->stop();
            event->accept();
            return;
        }
        // Only the tick that finds "Done" closes the window: a close from elsewhere (the window
        // manager's, Alt+F4) is refused and the run goes on. Cancel is how a user stops.
        event->ignore();
    });
}

void ResultsProgress::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first tick comes a first period after the window opens.
    if (!mOpened && !mFinished) {
        mOpened = true;
        mTimer1->start(mPeriods.firstMs);
    }
}

void ResultsProgress::keyPressEvent(QKeyEvent* event)
{
    guardedEvent("ResultsProgress::keyPressEvent", [&] {
        // Escape presses Cancel, wherever the focus is; Return presses nothing.
        if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
            mCancelButton->click();
            event->accept();
            return;
        }
        QWidget::keyPressEvent(event);
    });
}
