/*
 * Draws the lines from minZoomLine to maxZoomLine of the owner's file on a black ground. Refresh()
 * requests a relayout and a resize runs one directly; relayout() reads the lines, has
 * LogViewLayout place them and keeps the result in mFrame. paintEvent draws from mFrame alone, so
 * a new range, file or search result shows only after a relayout.
 */
#include "logview/ZoomCanvas.h"

#include "logview/LogViewFramePainter.h"
#include "logview/mainWindow.h"
#include "platform/Exceptions.h"
#include "platform/widgets/GuardedConnect.h"

#include <QCheckBox>
#include <QFontMetricsF>
#include <QPainter>

namespace {

const QColor kText(255, 255, 255);
const QColor kFirstLine(255, 0, 0);
const QColor kBackground(0, 0, 0);

} // namespace

ZoomCanvas::ZoomCanvas(mainWindow* owner, QWidget* parent) : QWidget(parent), mOwner(owner)
{
    setObjectName(QStringLiteral("zoomCanvas"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ZoomCanvas::Refresh()
{
    mRelayout.request(this, [this]() { relayout(); });
}

void ZoomCanvas::relayout()
{
    mRelayout.settle();
    const QFontMetricsF metrics(font());
    LogViewLayout::ZoomInput input;
    input.width = width();
    input.height = height();
    input.textHeight = metrics.height();
    input.textWidth = metrics.horizontalAdvance(QStringLiteral("A"));
    input.wrap = mOwner->wrapCheckBox() && mOwner->wrapCheckBox()->isChecked();
    if (const std::shared_ptr<LogLineSource> source = mOwner->fileSource) {
        // Sized for the file's highest line number, not the range shown, so the text does not
        // shift sideways as the range moves.
        input.numberColumnWidth = metrics.horizontalAdvance(QString::number(source->lineCount()));
        try {
            // A range whose start lies above its end reads nothing and leaves the frame without
            // lines.
            if (minZoomLine <= maxZoomLine)
                input.lines = source->peekLines(minZoomLine, maxZoomLine);
        } catch (const RuntimeException&) {
            input.lines.clear(); // the log view reports the read failure
        }
    }
    input.hasHits = !mOwner->searchResultList.empty();
    input.isHit = [this](qint64 line) { return mOwner->isSearchHit(line); };
    // The budget is still 0 here; the layout sets it from the width it has for text.
    input.measure = WrapMeasure::forFont(font(), QStringLiteral("    "));
    input.elide = [metrics](const QString& text, double maxWidth) {
        return metrics.elidedText(text, Qt::ElideRight, maxWidth);
    };
    mFrame = LogViewLayout::layoutZoom(input);
}

void ZoomCanvas::resizeEvent(QResizeEvent* event)
{
    guardedEvent("ZoomCanvas::resizeEvent", [&] {
        QWidget::resizeEvent(event);
        // Wrapping depends on the width, so the frame is rebuilt at once and the next paint
        // already fits the new size.
        relayout();
    });
}

void ZoomCanvas::paintEvent(QPaintEvent*)
{
    guardedPaint(this, "ZoomCanvas::paintEvent", [&] {
        QPainter painter(this);
        painter.fillRect(rect(), kBackground);
        LogViewFramePainter::paint(painter, mFrame, kText, kFirstLine);
    });
}
