/*
 * Drives the progress window by calling its timer action directly instead of waiting for real
 * ticks. Each tick reads the shared record: while the run goes on it refreshes the text and checks
 * free memory, and once it finds "Done" it shows statistics and errors and closes the window. The
 * tests play the worker themselves by calling publishDone and then workerFinished. Results are
 * read from the window, the run's stop flags, the calls noted by the host and the dialogs caught
 * by the modal service.
 */
#include "RunWidgetsTestSupport.h"

#include "app/widgets/ErrorMsgDialog.h"
#include "logfile/searchStats.h"
#include "platform/widgets/TestModalService.h"
#include "run/AnalysisRun.h"
#include "run/ProgressMsgDesc.h"
#include "run/widgets/ResultsProgress.h"

#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWindow>

namespace {

// Supplies a host with a one-line log, a run on that log's buffer, and a record whose statistics
// have started. The run gets no tree and is never executed; the tests use it only for its kill and
// stop state. The host comes first among the members because the run is set up with its buffer.
class ResultsProgressTest : public ::testing::Test
{
protected:
    ResultsProgressTest() : host({"one line"})
    {
        AnalysisRun::Setup setup;
        setup.fileBuffer = host.log.buffer;
        run = std::make_unique<AnalysisRun>(std::move(setup));
        stats->setStartTime();
        record->setStats(stats);
    }

    TestHost host;
    std::unique_ptr<AnalysisRun> run;
    std::shared_ptr<searchStats> stats = std::make_shared<searchStats>();
    std::shared_ptr<ProgressMsgDesc> record = std::make_shared<ProgressMsgDesc>();
    ScopedModalService modal;
};

TEST_F(ResultsProgressTest, TheWindowHasItsFixedFrameAndControls)
{
    ResultsProgress window(record, run.get(), &host);
    EXPECT_EQ(window.windowTitle(), "Processing Search...");
    EXPECT_EQ(window.size(), QSize(450, 128));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(window.cancelButton()->geometry(), QRect(350, 86, 80, 22));
    EXPECT_EQ(window.cancelButton()->text(), "Cancel");
    EXPECT_EQ(window.msgTextField()->geometry(), QRect(20, 20, 410, 22));
    EXPECT_EQ(window.msgTextField()->text(), "");
    EXPECT_EQ(window.msgTextField()->palette().color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(window.msgTextField()->palette().color(QPalette::Text), QColor(Qt::black));
    EXPECT_EQ(window.searchProgressBar()->geometry(), QRect(20, 54, 410, 20));
    EXPECT_EQ(window.searchProgressBar()->maximum(), window.searchProgressBar()->minimum());
    // The timer already runs before the window is shown.
    EXPECT_TRUE(window.Timer1()->isActive());
    EXPECT_EQ(window.Timer1()->interval(), 1000);
}

// The app's pace: the first tick one second after the window opens, every later one ten seconds
// after the one before, whatever the tick found.
TEST_F(ResultsProgressTest, TheFirstTickComesASecondAfterTheWindowOpensAndEveryLaterOneTenSecondsOn)
{
    ResultsProgress window(record, run.get(), &host);
    window.show();
    EXPECT_TRUE(window.Timer1()->isActive());
    EXPECT_EQ(window.Timer1()->interval(), 1000);
    // A coarse timer may come half a second early on a ten-second period.
    EXPECT_EQ(window.Timer1()->timerType(), Qt::PreciseTimer);
    EXPECT_EQ(window.msgTextField()->text(), "") << "nothing before the first tick";
    for (int tick = 1; tick <= 3; ++tick) {
        // Called by hand, so the test checks the period set for the next tick without waiting for
        // it. The first call already moves the period from 1000 to 10000 ms.
        window.Timer1_Action();
        EXPECT_TRUE(window.Timer1()->isActive()) << tick;
        EXPECT_EQ(window.Timer1()->interval(), 10000) << tick;
        EXPECT_EQ(window.msgTextField()->text(), ".") << tick;
        EXPECT_TRUE(window.isVisible()) << tick;
    }
}

// Stands for the run's statistics with a clock the test moves: an end time is the clock's time.
class SteppedClockStats : public searchStats
{
public:
    // Replaces the real clock: the elapsed time becomes nowMs itself, in milliseconds, whatever
    // the start time was. The counter shows whether an end time was taken, and how often.
    void setEndTime() override
    {
        ++endTimesTaken;
        deltaTime = nowMs;
    }
    qint64 nowMs = 0;
    int endTimesTaken = 0;
};

// "Done" closes the window only at the tick that finds it, and the run's clock stops at that tick:
// the time shown includes the wait for it. With statistics off no end time is taken at all.
TEST_F(ResultsProgressTest, TheTickThatFindsDoneStopsTheClockAndClosesTheWindow)
{
    for (const bool statsOn : {true, false}) {
        SCOPED_TRACE(statsOn ? "statistics on" : "statistics off");
        host.calls.clear();
        // No tick comes by itself: the test gives them.
        const ResultsProgress::ScopedPollPeriods untimed({3600000, 3600000});
        auto clock = std::make_shared<SteppedClockStats>();
        clock->enabled = statsOn;
        clock->setStartTime();
        auto done = std::make_shared<ProgressMsgDesc>();
        done->setStats(clock);
        ResultsProgress window(done, run.get(), &host);
        window.show();
        window.Timer1_Action();
        EXPECT_TRUE(window.isVisible());
        // The worker ends three seconds in; the window stays until its next tick, eight seconds on.
        clock->nowMs = 3000;
        // The record says "Done" before the window hears that the worker has ended, the order used
        // throughout these tests.
        done->publishDone(clock, {});
        window.workerFinished();
        // Lets pending events run, so that a close queued by workerFinished would show up here.
        QCoreApplication::processEvents();
        EXPECT_TRUE(window.isVisible()) << "no tick has found \"Done\" yet";
        EXPECT_FALSE(window.isFinished());
        clock->nowMs = 11000;
        window.Timer1_Action();
        EXPECT_TRUE(window.isFinished());
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.Timer1()->isActive());
        EXPECT_EQ(clock->endTimesTaken, statsOn ? 1 : 0);
        if (statsOn) {
            ASSERT_EQ(host.statistics.size(), 3);
            // 11000 ms is the time of the tick; the worker's own end at 3000 ms would have read
            // 0:3.
            EXPECT_EQ(host.statistics[0], "Time:  0:11");
        } else {
            // The host's statistics are not cleared between the passes, so the list of calls is
            // what tells that nothing was shown this time.
            EXPECT_FALSE(host.calls.contains("showRunStatistics"));
        }
    }
}

TEST_F(ResultsProgressTest, CancelAndEscapeStopTheRunAndLeaveTheWindowOpen)
{
    ResultsProgress window(record, run.get(), &host);
    window.show();
    // Return must not press Cancel, as it would if the button acted as the dialog's default.
    QTest::keyClick(&window, Qt::Key_Return);
    EXPECT_EQ(run->killSearch(), 0);
    window.cancelButton()->click();
    EXPECT_EQ(run->killSearch(), 1);
    // The request must also reach the log buffer, which has a kill flag of its own.
    EXPECT_EQ(host.log.buffer->getKillSearch(), 1);
    // Cleared so that the next check can only pass through Escape.
    run->setKillSearch(0);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(run->killSearch(), 1);
    EXPECT_FALSE(run->runStopped()) << "Cancel stops only the search running";
}

// Only the tick that finds "Done" closes the window: a close from elsewhere, before "Done" or after
// it, is refused and touches neither the run nor the window.
TEST_F(ResultsProgressTest, ACloseFromElsewhereIsRefusedAndOnlyTheTickThatFindsDoneClosesTheWindow)
{
    // An hour for both periods: no tick comes during the test unless it calls one.
    const ResultsProgress::ScopedPollPeriods untimed({3600000, 3600000});
    ResultsProgress window(record, run.get(), &host);
    window.show();
    // The native window handle exists only once the window has been created, which show() does.
    ASSERT_TRUE(window.windowHandle());
    // Closing is tried by two routes, through the native window and through the widget, and both
    // must be refused.
    EXPECT_FALSE(window.windowHandle()->close());
    EXPECT_FALSE(window.close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(run->killSearch(), 0);
    EXPECT_EQ(host.log.buffer->getKillSearch(), 0);
    EXPECT_FALSE(run->runStopped());
    EXPECT_TRUE(window.cancelButton()->isEnabled());
    EXPECT_TRUE(window.Timer1()->isActive());

    record->publishDone(stats, {});
    window.workerFinished();
    // "Done" alone does not lift the refusal; the tick below has to find it first.
    EXPECT_FALSE(window.windowHandle()->close());
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible()) << "no tick has found \"Done\" yet";
    EXPECT_FALSE(window.isFinished());
    window.Timer1_Action();
    EXPECT_TRUE(window.isFinished());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ResultsProgressTest, AStoppedRunClosesTheWindowAsSoonAsTheWorkerHasEnded)
{
    const ResultsProgress::ScopedPollPeriods untimed({3600000, 3600000});
    ResultsProgress window(record, run.get(), &host);
    window.show();
    // As when its analysis window closes.
    run->stopRun();
    record->publishDone(stats, {});
    window.workerFinished();
    // No tick was given: with the run stopped beforehand, workerFinished closes the window itself.
    // Without the stop, the same call leaves it open until the next tick.
    EXPECT_TRUE(window.isFinished());
    EXPECT_FALSE(window.isVisible());
}

TEST_F(ResultsProgressTest, ATickStopsTheRunOnceFreeMemoryFallsBelowTheFloor)
{
    struct Case
    {
        const char* name;
        qint64 atStart;
        qint64 later;
        bool stops;
    };
    const qint64 mb = qint64(1) << 20;
    // The floor is a gigabyte, or a quarter of the memory free at the start if that is less. From
    // 8192 MB the quarter would be 2048 MB, so 1024 MB counts: 1100 goes on, 900 stops. From 2000
    // MB the floor is 500 MB: 600 goes on, 400 stops. A reading of -1 must not be taken for very
    // little memory.
    const Case cases[] = {
        {"plenty left", 8192 * mb, 1100 * mb, false},
        {"below a gigabyte", 8192 * mb, 900 * mb, true},
        {"little free from the start: a quarter of it", 2000 * mb, 600 * mb, false},
        {"little free from the start, then below a quarter", 2000 * mb, 400 * mb, true},
        {"unknown", -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalysisRun::Setup setup;
        // A run for each case, since a stop in one would otherwise carry over into the next.
        AnalysisRun own(std::move(setup));
        ResultsProgress window(record, &own, &host);
        bool started = false;
        // The first reading gives the amount at the start, later ones the changed amount. One tick
        // can therefore stop the run only if the starting amount was read before the comparison.
        window.setMemorySource([&] {
            const qint64 free = started ? c.later : c.atStart;
            started = true;
            return free;
        });
        window.Timer1_Action();
        EXPECT_EQ(own.stoppedForLowMemory(), c.stops);
        EXPECT_EQ(own.killSearch(), c.stops ? 1 : 0);
        // Running low only asks the run to stop; the window stays until the run has ended.
        EXPECT_FALSE(window.isFinished());
    }
}

TEST_F(ResultsProgressTest, WhileTheRunGoesOnTheTextFollowsTheStatistics)
{
    ResultsProgress window(record, run.get(), &host);
    window.Timer1_Action();
    EXPECT_EQ(window.msgTextField()->text(), ".");
    // Until statistics are enabled a tick shows just the dot; from here on the statistics line
    // stands before it.
    stats->enabled = true;
    stats->incLineCnt(7);
    window.Timer1_Action();
    EXPECT_EQ(window.msgTextField()->text(), "Time: 0:0, #Lines: 7, #Rgx Ops: 0, #Actions: 0.");
    window.Timer1_Action();
    EXPECT_TRUE(window.msgTextField()->text().endsWith("#Actions: 0.")) << "one dot, not one more per tick";
    // The host is not called while the run goes on.
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(ResultsProgressTest, OnDoneItShowsTheStatisticsAndTheErrorsThenCloses)
{
    struct Case
    {
        int errorCount;
        bool statsOn;
        QString summary; // empty: no dialog
        // How many errors the dialog's text holds: the first five at most, so 12 errors list error
        // 0 to error 4.
        int listed;
    };
    const Case cases[] = {
        {0, false, {}, 0},
        {3, true, "Showing 5 Of 3 Mapping Errors", 3},
        {12, false, "Showing 5 Of 12 Mapping Errors", 5},
    };
    for (const Case& c : cases) {
        host.calls.clear();
        modal->modalWindows.clear();
        QString shownText;
        // Copies the text while the dialog is being shown, so that the checks below need no
        // pointer to it.
        modal->onShowModal = [&shownText](QWidget* window) {
            if (auto* dialog = qobject_cast<ErrorMsgDialog*>(window))
                shownText = dialog->DetailsTextArea()->toPlainText();
        };
        auto statistics = std::make_shared<searchStats>();
        statistics->enabled = c.statsOn;
        statistics->setStartTime();
        statistics->incRgxOps(3);
        statistics->incActionOps(2);
        statistics->setEndTime();
        QStringList errors;
        for (int i = 0; i < c.errorCount; ++i)
            errors.append(QStringLiteral("error %1").arg(i));
        auto done = std::make_shared<ProgressMsgDesc>();
        done->publishDone(statistics, errors);

        ResultsProgress window(done, run.get(), &host);
        window.show();
        // The very first tick finds "Done", so showing the statistics, listing the errors and
        // closing all happen within this call.
        window.Timer1_Action();
        EXPECT_TRUE(window.isFinished());
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.Timer1()->isActive());
        EXPECT_EQ(host.calls.contains("showRunStatistics"), c.statsOn);
        if (c.statsOn) {
            EXPECT_EQ(host.statistics, QStringList({"Time:  0:0", "#Rgx Ops: 3", "#Actions: 2"}));
        }
        // The dialog depends on the errors alone: the last case has statistics off and still
        // expects one.
        ASSERT_EQ(modal->modalWindows.size(), c.summary.isEmpty() ? 0 : 1) << c.errorCount;
        if (c.summary.isEmpty())
            continue;
        EXPECT_EQ(modal->modalWindows[0].title, "Oh-oh...!!!");
        EXPECT_TRUE(shownText.startsWith(c.summary)) << shownText.toStdString();
        // The line break after the number keeps "error 1" from also matching "error 10" or "error
        // 11".
        for (int i = 0; i < c.errorCount; ++i)
            EXPECT_EQ(shownText.contains(QStringLiteral("error %1\n").arg(i)), i < c.listed) << i;
    }
}

} // namespace
