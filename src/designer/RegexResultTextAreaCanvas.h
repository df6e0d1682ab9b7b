#pragma once

#include "designer/MatchLayout.h"
#include "designer/RegexCaptureMarker.h"
#include "designer/RegexMatchMarker.h"
#include "platform/Color.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <memory>

class Pcre2Regex;
class QPlainTextEdit;
class QScrollBar;

// The designer's match view: draws the first match of the pattern in the example text as wrapped
// lines, each capture group in its colour inside a rounded box with its label ("$" and its number,
// or its name) under it. Each evaluation rebuilds the segments and their layout at once; the paint
// only draws what the layout placed, shifted up by the scroll offset.
class RegexResultTextAreaCanvas : public QWidget
{
    Q_OBJECT
public:
    // Capture group n takes entry (n - 1) modulo ten.
    static inline const QList<Color> kGroupColors = {
        Color(0xFF, 0x00, 0x00), Color(0x00, 0x00, 0xFF), Color(0x00, 0xFF, 0xFF), Color(0x00, 0xFF, 0x00),
        Color(0xFF, 0x80, 0x00), Color(0x80, 0x00, 0x80), Color(0x99, 0x66, 0x33), Color(0x00, 0x80, 0x80),
        Color(0xFF, 0xFF, 0x00), Color(0xFF, 0x00, 0xFF)};

    explicit RegexResultTextAreaCanvas(QWidget* parent = nullptr);

    ~RegexResultTextAreaCanvas() override;

    // The designer's pattern area, whose text colour each evaluation sets, and the scroll bar whose
    // range follows the content. Either may be missing; the canvas then leaves it alone.
    void setPatternArea(QPlainTextEdit* area);
    void setScrollBar(QScrollBar* scrollBar);

    // Compiles the pattern, matches it once against the example text and rebuilds the drawing.
    // errorText is emptied first, then set to "<offset> --  <message>" when the pattern does not
    // compile or the match fails with an error; the drawing is then empty. Without a match the
    // drawing keeps the segments it had, and errorText stays empty.
    void regexTextChanged(const QString& pattern, const QString& example, QString& errorText);

    void addMark(RegexMatchMarkerPtr marker) { marks.append(std::move(marker)); }
    void clearMarks() { marks.clear(); }
    // Gives every run of the pattern text the system's text colour, keeping its other attributes.
    void clearRegexMarkup();
    // Colours the span of each capture group in the pattern text with the colour its drawn segment has.
    void doRegexMarkup();
    qint64 currentScrollValue() const { return mCurrentScrollValue; }
    void setCurrentScrollValue(qint64 value) { mCurrentScrollValue = value; }
    void recalcWidth(double width) { maxWidth = width; }

    const MatchLayout& matchLayout() const { return mLayout; }
    // How many evaluations ran, so callers can tell that one edit made one evaluation.
    qint64 evaluationCount() const { return mEvaluationCount; }
    // The pattern area's coloured spans: start, length and colour, in the order applied.
    struct ColouredSpan
    {
        qsizetype start = 0;
        qsizetype length = 0;
        Color color;
    };
    const QList<ColouredSpan>& colouredSpans() const { return mColouredSpans; }

    double borderHeight = 30.0;
    double borderWidth = 10.0;
    std::unique_ptr<ListOfCaptureMarkers> captureMarkers;
    QList<RegexMatchMarkerPtr> drawnMarkers;
    QList<Color> groupColors;
    qint64 lineSeparation = 0;
    QList<RegexMatchMarkerPtr> marks;
    qint64 markSeperation = 5;
    double maxWidth = 0.0;
    std::shared_ptr<const Pcre2Regex> rgxComp;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lays marks out for the current width, records the drawn group segments and fits the scroll
    // bar's range to the content. With no marks the previous layout's groups and range stay.
    void relayout();
    void applyColouredSpans();
    void paintContent(QPainter& painter);

    MatchLayout mLayout;
    qint64 mCurrentScrollValue = 0;
    qint64 mEvaluationCount = 0;
    QList<ColouredSpan> mColouredSpans;
    QPointer<QPlainTextEdit> mPatternArea;
    QPointer<QScrollBar> mScrollBar;
};
