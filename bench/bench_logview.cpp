// Times the log viewer on a large file: index build against the first screen, repaints of each
// canvas at many positions, jumps, the summary strip, the whole-file search (ripgrep's count as
// the reference) and the memory the open file takes.
#include "BenchSupport.h"
#include "platform/Disposal.h"
#include "logfile/DynamicBuffer.h"
#include "logview/LogSummaryCanvas.h"
#include "logview/LogSummaryCanvasOverlay.h"
#include "logview/LogViewCanvas.h"
#include "logview/ZoomCanvas.h"
#include "logview/mainWindow.h"
#include "platform/widgets/TestModalService.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <random>

namespace {

// Runs the event loop until done() holds; returns how many 5 ms ticks the UI thread served.
int serveUntil(const std::function<bool()>& done)
{
    // The condition is polled from a timer on this same thread, so a tick is counted only when the
    // event loop gets control. A free thread serves about 20 ticks in 100 ms; a blocked one serves
    // fewer, as missed timeouts are not made up. There is no time limit, so a condition that never
    // holds keeps the loop running.
    QEventLoop loop;
    QTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &QTimer::timeout, &loop, [&]() {
        ++ticks;
        if (done())
            loop.quit();
    });
    tick.start(5);
    loop.exec();
    return ticks;
}

} // namespace

// An empty folder turns this into a no-op, so callers need no check of their own. The folder has
// to exist already, since saving a picture does not create it.
void saveShot(QWidget* window, const QString& folder, const QString& name)
{
    if (!folder.isEmpty())
        window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

int main(int argc, char** argv)
{
    // The allocator as the app sets it.
    Disposal::returnFreedMemoryPromptly();
    // Has to come before the QApplication, which picks its platform plugin when constructed. It
    // replaces any value already in the environment.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("/tmp/big.log");
    // With a folder as second argument, pictures of the window at each stage are saved there.
    const QString shots = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (!QFileInfo::exists(path)) {
        std::fprintf(stderr, "no file %s; make one with skelvane_loggen %s --bytes=1073741824\n",
                     qPrintable(path), qPrintable(path));
        return 1;
    }
    ScopedModalService modal;
    // Taken before the window exists, so the growth printed later includes the window as well as
    // the open file.
    const qint64 rssBefore = residentKiB();

    mainWindow window;
    window.resize(1400, 900);
    window.show();

    QElapsedTimer timer;
    timer.start();
    window.openFile(path);
    // The UI thread stays free while the index is built: count the event-loop turns it serves.
    const int turns = serveUntil([&]() { return !window.isOpening(); });
    window.waitForBackgroundWork();
    // The end of the opening is noticed at a 5 ms tick, so this figure can run a few milliseconds
    // over.
    const double openMs = msSince(timer);
    LogViewCanvas* view = window.LogViewCanvas1();
    const double firstFrame = frameMs(view, [view]() { view->relayout(); });
    const double firstScreenMs = openMs + firstFrame;
    // Without a file source the count is 0, which ends the run at the check below.
    const qint64 lines = window.fileSource ? window.fileSource->lineCount() : 0;
    const qint64 rssOpen = residentKiB();

    std::printf("file            %s, %.1f MiB, %lld lines\n", qPrintable(path),
                double(QFileInfo(path).size()) / 1048576.0, static_cast<long long>(lines));
    std::printf("open (index)    %.1f ms, UI served %d event-loop turns meanwhile\n", openMs, turns);
    // The divisor is at least 1 ms, so a tiny file gives no huge ratio: 200 ms and a 10 ms frame
    // print 1.05x.
    std::printf("first screen    %.1f ms after the open began (%.2fx the index build)\n", firstScreenMs,
                firstScreenMs / std::max(1.0, openMs));
    std::printf(
        "memory          %.1f MiB resident with the file open (%.1f MiB before); line index %.1f MiB\n",
        double(rssOpen) / 1024.0, double(rssBefore) / 1024.0,
        window.fileBuffer ? double(window.fileBuffer->lineIndex()->indexBytes()) / 1048576.0 : 0.0);
    // The passes below take a random number modulo the line count, which would divide by zero for
    // an empty file.
    if (lines == 0)
        return 1;

    // The fixed seed repeats the same places on each run over the same file. All passes draw from
    // this one generator, so a changed round count shifts the places of every later pass.
    std::mt19937_64 random(42);
    // Only the milliseconds the callback returns are counted, so whatever it does outside its own
    // measurement stays out of the figures. The mean needs at least one round.
    auto worst = [&](const char* what, int rounds, const std::function<double(int)>& one) {
        double max = 0, sum = 0;
        for (int i = 0; i < rounds; ++i) {
            const double ms = one(i);
            max = std::max(max, ms);
            sum += ms;
        }
        std::printf("%-15s worst %.2f ms, mean %.2f ms over %d\n", what, max, sum / rounds, rounds);
    };

    // Jumps: a far line (a page load) and then the repaint at that place.
    worst("jump", 40, [&](int) {
        const qint64 line = qint64(random() % quint64(lines));
        return frameMs(view, [&]() {
            window.gotoLine(line);
            view->relayout();
        });
    });
    // Repaints where the view stands (a jump first to a new place every ten), and one-line steps.
    worst("repaint view", 200, [&](int i) {
        // The jump stands outside the measured part. Rounds 0, 10, 20 and so on move, so 200
        // rounds cover 20 places.
        if (i % 10 == 0) {
            window.gotoLine(qint64(random() % quint64(lines)));
            view->relayout();
        }
        return frameMs(view, [view]() { view->relayout(); });
    });
    worst("scroll step", 200, [&](int i) {
        if (i % 20 == 0) {
            window.gotoLine(qint64(random() % quint64(lines)));
            view->relayout();
        }
        return frameMs(view, [&]() {
            window.scrollDownOne();
            view->relayout();
        });
    });
    window.wrapCheckBox()->setChecked(true);
    worst("repaint wrap", 100, [&](int i) {
        if (i % 10 == 0) {
            window.gotoLine(qint64(random() % quint64(lines)));
            view->relayout();
        }
        return frameMs(view, [&]() {
            window.stepDownButton_Pressed();
            view->relayout();
        });
    });
    saveShot(&window, shots, QStringLiteral("wrap"));
    // Wrapping goes off again so that the later passes run on unwrapped lines.
    window.wrapCheckBox()->setChecked(false);

    window.lineOverviewCheckBox()->setChecked(true);
    LogSummaryCanvas* strip = window.LogSummaryCanvas1();
    timer.restart();
    strip->Refresh();
    strip->waitForPicture();
    std::printf("strip rows      %.1f ms on a worker for %d rows\n", msSince(timer), strip->height());
    worst("repaint strip", 50, [&](int) { return frameMs(strip, nullptr); });

    ZoomCanvas* zoom = window.zoomCanvas();
    window.LogSummaryCanvasOverlay1()->Event_MouseEnter();
    // Remembered before the zoom pass and compared after it, to show whether drawing the zoom made
    // the file source move its page.
    const qint64 pageStart = window.fileSource->pageStartLine();
    worst("repaint zoom", 100, [&](int) {
        // The modulus keeps the pointer within rows 0 to height - 1. The move itself is not timed.
        window.LogSummaryCanvasOverlay1()->Event_MouseMove(0, qint64(random() % quint64(strip->height())));
        return frameMs(zoom, [zoom]() { zoom->relayout(); });
    });
    saveShot(&window, shots, QStringLiteral("overview-zoom"));
    std::printf("zoom keeps page %s\n", window.fileSource->pageStartLine() == pageStart ? "yes" : "no");

    window.searchCheckBox()->setChecked(true);
    const QString pattern = QStringLiteral("ERROR.*checksum");
    window.logSearchField()->setText(pattern);
    timer.restart();
    window.searchApplyButton_Pressed();
    const int searchTurns = serveUntil([&]() { return !window.isSearching(); });
    window.waitForBackgroundWork();
    const double searchMs = msSince(timer);
    std::printf("search          %.1f ms, %zu hits, UI served %d turns meanwhile\n", searchMs,
                window.searchResultList.size(), searchTurns);
    QProcess rg;
    timer.restart();
    rg.start(QStringLiteral("rg"), {QStringLiteral("-c"), pattern, path});
    // If rg cannot be started or takes over ten minutes, the reference line is left out. Its time
    // includes starting the process, and -c counts matching lines, not single matches.
    if (rg.waitForFinished(600000))
        std::printf("rg -c reference %.1f ms, %s hits\n", msSince(timer),
                    rg.readAllStandardOutput().trimmed().constData());
    LogSummaryCanvasOverlay* overlay = window.LogSummaryCanvasOverlay1();
    timer.restart();
    overlay->Refresh();
    overlay->waitForPicture();
    std::printf("overlay rows    %.1f ms\n", msSince(timer));
    view->relayout();
    saveShot(&window, shots, QStringLiteral("search"));
    worst("repaint overlay", 100, [&](int) {
        window.scrollDownOne();
        return frameMs(overlay, nullptr);
    });
    // Here the step to the next hit is inside the measurement, unlike the scroll in the overlay
    // pass above.
    worst("search next", 50, [&](int) {
        return frameMs(view, [&]() {
            window.searchNxtButton_Pressed();
            view->relayout();
        });
    });
    std::printf("memory          %.1f MiB resident at the end\n", double(residentKiB()) / 1024.0);
    return 0;
}
