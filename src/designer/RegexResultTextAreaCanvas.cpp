#include "designer/RegexResultTextAreaCanvas.h"

#include "designer/RegexEvaluation.h"
#include "designer/TextMeasurer.h"
#include "platform/Exceptions.h"
#include "platform/MsgReport.h"
#include "platform/widgets/DarkAppearance.h"
#include "platform/widgets/GuardedConnect.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <cmath>

namespace {

constexpr double kBoxArc = 5.0; // arcs 10 wide and high
constexpr Color kOutlineLight{0x00, 0x00, 0x00};
constexpr Color kOutlineDark{0xFF, 0xFF, 0xFF};

} // namespace

RegexResultTextAreaCanvas::RegexResultTextAreaCanvas(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    captureMarkers = std::make_unique<ListOfCaptureMarkers>();
    groupColors.append(kGroupColors);
    recalcWidth(width());
    update();
}

RegexResultTextAreaCanvas::~RegexResultTextAreaCanvas() = default;

void RegexResultTextAreaCanvas::setPatternArea(QPlainTextEdit* area)
{
    mPatternArea = area;
}

void RegexResultTextAreaCanvas::setScrollBar(QScrollBar* scrollBar)
{
    mScrollBar = scrollBar;
}

void RegexResultTextAreaCanvas::regexTextChanged(const QString& pattern, const QString& example,
                                                 QString& errorText)
{
    errorText.clear();
    if (!captureMarkers)
        throw NilObjectException(QStringLiteral("RegexResultTextAreaCanvas::regexTextChanged: not opened"));
    captureMarkers->markers.clear();
    clearRegexMarkup();
    ++mEvaluationCount;

    RegexEvaluation::Options options;
    options.darkAppearance = DarkAppearance::isDarkMode();
    options.groupColors = groupColors;
    RegexEvaluation::Result result = RegexEvaluation::evaluate(pattern, example, options);
    rgxComp = result.regex;
    // A pattern that compiles and matches nothing is no error and gives no segments to replace the
    // last ones: the canvas goes on showing the last match found. An error shows nothing.
    if (result.matched || !result.errorText.isEmpty()) {
        clearMarks();
        for (const RegexMatchMarkerPtr& mark : result.marks)
            addMark(mark);
    }

    if (!result.errorText.isEmpty()) {
        errorText = result.errorText;
        clearRegexMarkup();
        relayout();
        update();
        return;
    }
    relayout();
    doRegexMarkup();
    update();
}

void RegexResultTextAreaCanvas::clearRegexMarkup()
{
    mColouredSpans.clear();
    applyColouredSpans();
    if (!mPatternArea)
        return;
    // Every run of the pattern takes the system's text colour of the moment: the area's own text
    // colour becomes it, and a run that brought a colour of its own (pasted) loses that colour
    // and keeps every other attribute.
    const QColor systemText = QGuiApplication::palette().color(QPalette::Text);
    QPalette palette = mPatternArea->palette();
    if (palette.color(QPalette::Active, QPalette::Text) != systemText ||
        palette.color(QPalette::Inactive, QPalette::Text) != systemText) {
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            palette.setColor(group, QPalette::Text, systemText);
        mPatternArea->setPalette(palette);
    }
    struct Run
    {
        int start;
        int length;
        QTextCharFormat format;
    };
    QList<Run> coloured;
    QTextDocument* document = mPatternArea->document();
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().hasProperty(QTextFormat::ForegroundBrush))
                coloured.append({fragment.position(), fragment.length(), fragment.charFormat()});
        }
    if (coloured.isEmpty())
        return;
    // A change of colour is no change of text: the area tells nobody, and the change joins the
    // edit that brought the colours in, so one undo takes both back.
    const QSignalBlocker quiet(mPatternArea);
    QTextCursor cursor(document);
    if (document->isUndoAvailable())
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    for (Run& run : coloured) {
        run.format.clearForeground();
        cursor.setPosition(run.start);
        cursor.setPosition(run.start + run.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(run.format);
    }
    cursor.endEditBlock();
}

void RegexResultTextAreaCanvas::doRegexMarkup()
{
    if (drawnMarkers.isEmpty())
        return;
    if (!captureMarkers)
        throw NilObjectException(
            QStringLiteral("RegexResultTextAreaCanvas::doRegexMarkup: no capture markers"));
    mColouredSpans.clear();
    // The pieces of one wrapped group follow each other and carry the same colour: one pass each.
    qint64 lastGroup = -1;
    for (const RegexMatchMarkerPtr& drawn : drawnMarkers) {
        if (drawn->matchGroupNum() == lastGroup)
            continue;
        lastGroup = drawn->matchGroupNum();
        for (const auto& capture : captureMarkers->markers) {
            if (!capture)
                throw NilObjectException(
                    QStringLiteral("RegexResultTextAreaCanvas::doRegexMarkup: empty entry"));
            if (capture->matchGroupNum != drawn->matchGroupNum())
                continue;
            const qint64 length = capture->matchPatternEndPos - capture->matchPatternStartPos;
            if (length > 0 && capture->matchPatternStartPos >= 0)
                mColouredSpans.append(
                    {qsizetype(capture->matchPatternStartPos), qsizetype(length), drawn->matchGroupColor()});
        }
    }
    applyColouredSpans();
}

void RegexResultTextAreaCanvas::applyColouredSpans()
{
    if (!mPatternArea)
        return;
    // Extra selections colour the view, not the document: no undo step, no text-changed signal,
    // so colouring can never start another evaluation.
    QList<QTextEdit::ExtraSelection> selections;
    const int documentEnd = mPatternArea->document()->characterCount() - 1;
    for (const ColouredSpan& span : mColouredSpans) {
        const int start = int(std::min<qsizetype>(span.start, documentEnd));
        const int end = int(std::min<qsizetype>(span.start + span.length, documentEnd));
        if (end <= start)
            continue;
        QTextEdit::ExtraSelection selection;
        selection.cursor = QTextCursor(mPatternArea->document());
        selection.cursor.setPosition(start);
        selection.cursor.setPosition(end, QTextCursor::KeepAnchor);
        selection.format.setForeground(span.color.toQColor());
        selections.append(selection);
    }
    mPatternArea->setExtraSelections(selections);
}

void RegexResultTextAreaCanvas::relayout()
{
    if (marks.isEmpty()) {
        // Only the outline is drawn; the groups drawn last and the scroll range stay.
        mLayout.build({}, 0.0, borderWidth, FontTextMeasurer(font()));
        return;
    }
    maxWidth = width() - 2.0 * borderWidth;
    mLayout.build(marks, maxWidth, borderWidth, FontTextMeasurer(font()));
    drawnMarkers = mLayout.drawnMarkers();
    if (mScrollBar) {
        const double content = mLayout.contentHeight();
        mScrollBar->setMaximum(content > height() ? int(std::trunc(content - height())) : 0);
    }
}

void RegexResultTextAreaCanvas::resizeEvent(QResizeEvent* event)
{
    guardedEvent("RegexResultTextAreaCanvas::resizeEvent", [&] {
        QWidget::resizeEvent(event);
        relayout();
    });
}

void RegexResultTextAreaCanvas::changeEvent(QEvent* event)
{
    guardedEvent("RegexResultTextAreaCanvas::changeEvent", [&] {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::FontChange)
            relayout();
    });
}

void RegexResultTextAreaCanvas::paintEvent(QPaintEvent*)
{
    guardedPaint(this, "RegexResultTextAreaCanvas::paintEvent", [&] {
        QPainter painter(this);
        try {
            paintContent(painter);
        } catch (const std::exception& e) {
            // A paint must never take the event loop down; what went wrong goes to the log.
            MsgReport::note(QStringLiteral("RegexResultTextAreaCanvas"), QStringLiteral("Event_Paint"),
                            QString::fromUtf8(e.what()));
        }
    });
}

void RegexResultTextAreaCanvas::paintContent(QPainter& painter)
{
    const bool dark = DarkAppearance::isDarkMode();
    painter.setPen((dark ? kOutlineDark : kOutlineLight).toQColor());
    painter.drawRect(QRectF(0.5, 0.5, width() - 1.0, height() - 1.0));
    if (mLayout.isEmpty())
        return;

    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double offset = double(mCurrentScrollValue);
    const double textHeight = FontTextMeasurer(font()).textHeight();
    // Only lines that reach into view are drawn; the boxes of the others keep their last place.
    const double top = offset - 2.0 * textHeight;
    const double bottom = offset + height() + 2.0 * textHeight;
    for (const MatchLayout::Item& item : mLayout.items()) {
        if (item.baseline < top || item.baseline - textHeight > bottom)
            continue;
        const RegexMatchMarkerPtr& marker = item.marker;
        // Text, box and label of a segment are all drawn in its colour.
        painter.setPen(marker->matchGroupColor().toQColor());
        painter.drawText(QPointF(item.x, item.baseline - offset), marker->matchText());
        if (!marker->isGroup())
            continue;
        const QRectF box = item.box.translated(0.0, -offset);
        painter.drawRoundedRect(box, kBoxArc, kBoxArc);
        painter.drawText(item.labelSpot - QPointF(0.0, offset), item.label);
        marker->setTextAreaTopLeftX(box.left());
        marker->setTextAreaTopLeftY(box.top());
        marker->setTextAreaBottomRightX(box.right());
        marker->setTextAreaBottomRightY(box.bottom());
    }
}
