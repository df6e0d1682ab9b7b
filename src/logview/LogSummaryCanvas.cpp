/*
 * Shows the longest line of each pixel row as a bar. A background job measures the rows, its
 * closing step turns them into summaryPicture through buildPicture, and painting copies that
 * picture. Refresh decides whether a build is due, and mResult identifies the build whose outcome
 * is still wanted.
 */
#include "logview/LogSummaryCanvas.h"

#include "logview/SummaryRows.h"
#include "logview/mainWindow.h"
#include "platform/widgets/GuardedConnect.h"

#include <QPainter>

namespace {

const QColor kBarColour(0, 255, 0);

} // namespace

LogSummaryCanvas::LogSummaryCanvas(mainWindow* owner, QWidget* parent) : QWidget(parent), mOwner(owner)
{
    setObjectName(QStringLiteral("LogSummaryCanvas1"));
    setFocusPolicy(Qt::NoFocus);
}

LogSummaryCanvas::~LogSummaryCanvas() = default;

void LogSummaryCanvas::setDynamicBuffer(std::shared_ptr<LogLineSource> buffer)
{
    dynamicBuffer = std::move(buffer);
}

QImage LogSummaryCanvas::buildPicture(const QList<qint64>& rowMax, int width, int height,
                                      qint64 maxLineLength)
{
    // At least 1 by 1, because a QImage without area is null and a null picture counts as not
    // built yet.
    QImage picture(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    const double scale = SummaryRows::lengthScale(double(width), maxLineLength);
    if (scale <= 0)
        return picture;
    QPainter painter(&picture);
    for (qsizetype row = 0; row < rowMax.size() && row < height; ++row) {
        if (rowMax[row] <= 0)
            continue;
        const double length = std::min(double(width), double(rowMax[row]) * scale);
        painter.fillRect(QRectF(0, double(row), length, 1.0), kBarColour);
    }
    return picture;
}

void LogSummaryCanvas::Refresh()
{
    // A missing picture does not restart a build that is running, but the redraw flag does. A
    // hidden strip waits for showEvent to call this again.
    if (mOwner->fileSource && isVisible() &&
        ((summaryPicture.isNull() && !isBuilding()) || logSummaryRedrawNeeded))
        startBuild();
    update();
}

void LogSummaryCanvas::startBuild()
{
    const std::shared_ptr<LogLineSource> source = mOwner->fileSource;
    if (!source)
        return;
    // The request is taken: a flagged picture is built once, not at every paint.
    logSummaryRedrawNeeded = false;
    auto result = std::make_shared<Result>();
    // The size is taken before the job starts, so the worker does not touch the widget and the
    // bars fit the size the rows were measured for.
    result->width = width();
    result->height = height();
    mResult = result;
    mJob = std::make_unique<BackgroundJob>(this, [source, result, this](BackgroundJob::State& state) {
        const qint64 lines = source->lineCount();
        state.total.store(lines);
        result->maxLineLength = source->maxLineLength();
        result->rows = SummaryRows::rowMaxLengths(
            lines, result->height, [&source](qint64 k) { return source->lineLength(k); }, &state.cancel);
        // A cancelled measurement may have left rows out, so it stays not ready and applyResult
        // ignores it.
        result->ready = !state.cancel.load();
        return std::function<void()>([this, result]() {
            // A step left over from a replaced or cancelled build no longer matches mResult and
            // does nothing.
            if (result == mResult)
                applyResult();
        });
    });
}

void LogSummaryCanvas::applyResult()
{
    if (!mResult || !mResult->ready)
        return;
    summaryPicture = buildPicture(mResult->rows, mResult->width, mResult->height, mResult->maxLineLength);
    mResult.reset();
    update();
}

void LogSummaryCanvas::waitForPicture()
{
    if (mJob)
        mJob->wait();
    // Applied here without waiting for the job's own step; that step later finds mResult empty and
    // does nothing.
    applyResult();
}

void LogSummaryCanvas::showEvent(QShowEvent* event)
{
    guardedEvent("LogSummaryCanvas::showEvent", [&] {
        QWidget::showEvent(event);
        Refresh();
    });
}

void LogSummaryCanvas::paintEvent(QPaintEvent*)
{
    guardedPaint(this, "LogSummaryCanvas::paintEvent", [&] {
        if (!mOwner->fileSource || mOwner->currentlyResizing || summaryPicture.isNull())
            return;
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), summaryPicture);
    });
}
