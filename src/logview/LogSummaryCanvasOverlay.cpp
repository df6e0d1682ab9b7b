/*
 * Paints the search hits, the page held in memory and the scroll position over the summary, and
 * turns mouse input into jumps and zoom ranges. Only the hit marks are cached, in
 * summaryOverlayPicture; the page band and the scroll mark are worked out at each paint. Refresh
 * builds the marks only while that picture is null, at once or on a background job, and mResult
 * stands for the build still awaited. After a change of hits or size, the picture must therefore
 * be set to null and a pending build cancelled before Refresh.
 */
#include "logview/LogSummaryCanvasOverlay.h"

#include "logview/LineScrollBar.h"
#include "logview/LogLineSource.h"
#include "logview/SummaryRows.h"
#include "logview/ZoomCanvas.h"
#include "logview/mainWindow.h"
#include "platform/widgets/GuardedConnect.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

namespace {

// Hit marks: yellow with a transparency of 128; the page band: light grey with 32; the scroll
// position: opaque red.
constexpr double kHitOpacity = 127.0 / 255.0;
const QColor kPageBand(221, 221, 221, 255 - 32);
const QColor kScrollBar(255, 0, 0);

// Below this many hits the rows are counted at once; above it on a worker.
constexpr size_t kHitsCountedInline = 50000;

} // namespace

LogSummaryCanvasOverlay::LogSummaryCanvasOverlay(mainWindow* owner, QWidget* parent)
    : QWidget(parent), mOwner(owner)
{
    setObjectName(QStringLiteral("LogSummaryCanvasOverlay1"));
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held, and the zoom view would not
    // follow a hovering pointer.
    setMouseTracking(true);
}

LogSummaryCanvasOverlay::~LogSummaryCanvasOverlay() = default;

QImage LogSummaryCanvasOverlay::buildPicture(const QList<int>& rowHits, int width, int height)
{
    // Never null, even for a strip without area or a file without hits, so Refresh does not build
    // the same empty picture again and again.
    QImage picture(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    for (qsizetype row = 0; row < rowHits.size() && row < height; ++row) {
        if (rowHits[row] <= 0)
            continue;
        QColor mark(255, 255, 0);
        // The number of hits goes into one alpha value, so a row costs a single fill however many
        // hits fall on it.
        mark.setAlphaF(float(SummaryRows::stackedOpacity(kHitOpacity, rowHits[row])));
        painter.fillRect(QRectF(0, double(row), double(width), 1.0), mark);
    }
    return picture;
}

void LogSummaryCanvasOverlay::Refresh()
{
    // A hidden strip builds nothing; showEvent calls Refresh to catch up.
    if (summaryOverlayPicture.isNull() && mOwner->fileSource && isVisible())
        startBuild();
    update();
}

void LogSummaryCanvasOverlay::startBuild()
{
    const std::shared_ptr<LogLineSource> source = mOwner->fileSource;
    // A build under way is for the hits and size of now: whoever changes them cancels it first.
    if (!source || mResult)
        return;
    const qint64 lines = source->lineCount();
    const int w = width();
    const int h = height();
    // With 49999 hits the picture is ready before Refresh asks for the repaint; with 50000 the
    // work goes to the job. The direct way leaves mResult empty, so no build counts as pending.
    if (mOwner->searchResultList.size() < kHitsCountedInline) {
        summaryOverlayPicture =
            buildPicture(SummaryRows::rowHitCounts(lines, h, mOwner->searchResultList), w, h);
        return;
    }
    auto result = std::make_shared<Result>();
    mResult = result;
    // The worker reads a copy, since the main window's list may change during the count. Holding
    // it by shared pointer spares further copies when the closure is copied.
    auto hits = std::make_shared<std::vector<qint64>>(mOwner->searchResultList);
    mJob =
        std::make_unique<BackgroundJob>(this, [this, hits, lines, w, h, result](BackgroundJob::State& state) {
            // The picture is painted on the worker too, which Qt allows for a QImage but not for a
            // widget.
            result->picture = buildPicture(SummaryRows::rowHitCounts(lines, h, *hits, &state.cancel), w, h);
            // Counts cut short by a cancel must not be shown as the hits of the whole file.
            result->ready = !state.cancel.load();
            return std::function<void()>([this, result]() {
                // After cancelBuild, or once waitForPicture has applied the result, mResult
                // differs and this step does nothing.
                if (result == mResult)
                    applyResult();
            });
        });
}

void LogSummaryCanvasOverlay::applyResult()
{
    if (!mResult || !mResult->ready)
        return;
    summaryOverlayPicture = mResult->picture;
    mResult.reset();
    update();
}

void LogSummaryCanvasOverlay::waitForPicture()
{
    if (mJob)
        mJob->wait();
    // Takes the finished picture now instead of waiting for the event loop to run the job's
    // closing step.
    applyResult();
}

void LogSummaryCanvasOverlay::showEvent(QShowEvent* event)
{
    guardedEvent("LogSummaryCanvasOverlay::showEvent", [&] {
        QWidget::showEvent(event);
        Refresh();
    });
}

void LogSummaryCanvasOverlay::paintEvent(QPaintEvent*)
{
    guardedPaint(this, "LogSummaryCanvasOverlay::paintEvent", [&] {
        const std::shared_ptr<LogLineSource> source = mOwner->fileSource;
        if (!source || mOwner->currentlyResizing)
            return;
        QPainter painter(this);
        if (!summaryOverlayPicture.isNull())
            painter.drawImage(QPointF(0, 0), summaryOverlayPicture);
        const qint64 lines = source->lineCount();
        if (lines <= 0)
            return;
        const double scale = double(height()) / double(lines);
        const qint64 start = source->pageStartLine();
        const qint64 end = source->pageEndLine();
        // A start of -1 means that no page is held, and then there is no band.
        if (start >= 0 && end > start)
            painter.fillRect(QRectF(0, double(start) * scale, width(), double(end - start) * scale),
                             kPageBand);
        // The exact line is asked for, not the bar's value, which in very long files counts steps
        // instead of lines.
        const qint64 top = mOwner->VScrollBar() ? mOwner->VScrollBar()->line() : 0;
        // The mark is 2 pixels high whatever the scale, so it stays visible where one line is far
        // less than a pixel.
        painter.fillRect(QRectF(0, double(top) * scale, width(), 2.0), kScrollBar);
    });
}

bool LogSummaryCanvasOverlay::Event_MouseDown(qint64, qint64 y)
{
    const std::shared_ptr<LogLineSource> source = mOwner->fileSource;
    if (!source)
        return false;
    const qint64 lines = source->lineCount();
    // The row is turned into a line over the full height, the same scale as in paintEvent. The
    // clamp below keeps the target within the file, and an empty file causes no jump.
    const qint64 line = SummaryRows::lineAtY(double(y), double(height()), lines);
    // As Goto Line: the clicked line shows from its start, also when it is the top line already.
    if (lines > 0)
        mOwner->gotoLine(std::clamp<qint64>(line, 0, lines - 1));
    return false;
}

void LogSummaryCanvasOverlay::Event_MouseEnter()
{
    if (ZoomCanvas* zoom = mOwner->zoomCanvas()) {
        zoom->setEnabled(true);
        zoom->setVisible(true);
        // Raised so that sibling widgets do not cover the zoom view while it shows.
        zoom->raise();
    }
}

void LogSummaryCanvasOverlay::Event_MouseExit()
{
    if (ZoomCanvas* zoom = mOwner->zoomCanvas()) {
        zoom->setEnabled(false);
        zoom->setVisible(false);
    }
}

void LogSummaryCanvasOverlay::Event_MouseMove(qint64, qint64 y)
{
    const std::shared_ptr<LogLineSource> source = mOwner->fileSource;
    ZoomCanvas* zoom = mOwner->zoomCanvas();
    if (!source || !zoom)
        return;
    const qint64 lines = source->lineCount();
    const qint64 line = SummaryRows::lineAtY(double(y), double(height()), lines);
    zoom->minZoomLine = std::max<qint64>(0, line);
    zoom->maxZoomLine = lines < line + 10 ? lines : line + 10;
    zoom->Refresh();
}

void LogSummaryCanvasOverlay::mousePressEvent(QMouseEvent* event)
{
    guardedEvent("LogSummaryCanvasOverlay::mousePressEvent",
                 [&] { Event_MouseDown(qint64(event->position().x()), qint64(event->position().y())); });
}

void LogSummaryCanvasOverlay::mouseMoveEvent(QMouseEvent* event)
{
    // The pointer position is fractional and is cut to whole pixels here.
    guardedEvent("LogSummaryCanvasOverlay::mouseMoveEvent",
                 [&] { Event_MouseMove(qint64(event->position().x()), qint64(event->position().y())); });
}

void LogSummaryCanvasOverlay::enterEvent(QEnterEvent* event)
{
    guardedEvent("LogSummaryCanvasOverlay::enterEvent", [&] {
        QWidget::enterEvent(event);
        Event_MouseEnter();
    });
}

void LogSummaryCanvasOverlay::leaveEvent(QEvent* event)
{
    guardedEvent("LogSummaryCanvasOverlay::leaveEvent", [&] {
        QWidget::leaveEvent(event);
        Event_MouseExit();
    });
}
