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
#include <QTimer>

namespace {
const QString kTimePrefix = QStringLiteral("Time:  ");
const QString kRegexOpsPrefix = QStringLiteral("#Rgx Ops: ");
const QString kActionOpsPrefix = QStringLiteral("#Actions: ");
const QString kProgressDot = QStringLiteral(".");
} // namespace

ResultsProgress::ResultsProgress(std::shared_ptr<ProgressMsgDesc> record, AnalysisRun* run, RunHost* host)
    : QWidget(nullptr, Qt::Window), msgDesc(std::move(record)), owner(run), mHost(host)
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
    mTimer1->setInterval(kPollPeriodMs);
    guardedConnect(mTimer1, &QTimer::timeout, this, QStringLiteral("ResultsProgress::Timer1_Action"),
                   [this] { Timer1_Action(); });
    mTimer1->start();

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
    return QStringLiteral("Showing ") + QString::number(std::min(errorCount, kShownErrors)) +
           QStringLiteral(" Of ") + QString::number(errorCount) + QStringLiteral(" Mapping Errors");
}

void ResultsProgress::setMemorySource(std::function<qint64()> source)
{
    mFreeMemory = std::move(source);
    mStopBelow = MemoryLimit::stopBelow(mFreeMemory ? mFreeMemory() : -1);
}

void ResultsProgress::Timer1_Action()
{
    if (mFinished || !msgDesc)
        return;
    if (msgDesc->isDone()) {
        finish();
        return;
    }
    // The kernel kills a program that runs out of memory without a word; a run that would take the
    // rest is stopped while its results can still be shown.
    if (!mStoppedForMemory && owner && mFreeMemory) {
        const qint64 free = mFreeMemory();
        if (free >= 0 && free < mStopBelow) {
            mStoppedForMemory = true;
            owner->stopForLowMemory(free);
        }
    }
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
    const std::shared_ptr<searchStats> stats = msgDesc->stats();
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
        // Only the finished run closes the window; any other close is taken as Cancel.
        event->ignore();
        cancelButton_Pressed();
    });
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
