/*
 * Drives the regex designer through its own widgets: a test puts text into the pattern or example
 * area, the edit triggers an evaluation, and the outcome is read from the canvas, the error label
 * and the scroll bar. The designer is a single instance that outlives a test body unless it is
 * closed, so the fixture closes it around each test. Closing only schedules deletion, so the
 * deferred deletes have to be sent by hand before a test can see that a window is gone. Pixel
 * checks grab a widget into an image, which paints it at once.
 */
#include "designer/RegexDesignerWindow.h"
#include "designer/CheatSheetWindow.h"
#include "designer/ExampleTextArea.h"
#include "designer/RegexResultTextAreaCanvas.h"
#include "platform/widgets/DarkAppearance.h"
#include "platform/widgets/WindowPlacement.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QWheelEvent>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Closes whatever a test left open and lets the deferred deletes run, so every test starts
// without a designer.
void closeAll()
{
    // The loop below picks up top-level widgets that are still visible after this call.
    QApplication::closeAllWindows();
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible())
            widget->close();
    // Closing a window that deletes itself only posts a DeferredDelete event, and no event loop
    // runs between tests to deliver it. Without this line the old designer would still exist when
    // the next test asks for one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Cleans up on both sides of a test: before it, for windows opened elsewhere in the process, and
// after it, so nothing stays open once a test has failed halfway.
class RegexDesignerWindowTest : public ::testing::Test
{
protected:
    void SetUp() override { closeAll(); }
    void TearDown() override
    {
        closeAll();
        // Drops a forced light or dark appearance; otherwise the choice of one test would decide
        // the colours in the next.
        DarkAppearance::setOverride(std::nullopt);
    }

    // Replaces the whole text in one step, so a call counts as one edit and one evaluation however
    // long the text is. It also counts when the new text equals the old one, which several tests
    // use to force an evaluation.
    static void type(QPlainTextEdit* area, const QString& text) { area->setPlainText(text); }
};

} // namespace

TEST_F(RegexDesignerWindowTest, OneDesignerForTheWholeApplicationAndAFreshOneAfterClosing)
{
    // The first call creates the designer and shows it; the second, below, must hand back the same
    // object.
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    ASSERT_TRUE(designer);
    EXPECT_TRUE(designer->isVisible());
    EXPECT_EQ(RegexDesignerWindow::instance(), designer);
    // An unclosed group leaves text in the pattern area and in the error label, so the empty
    // checks on the fresh designer prove that nothing was carried over.
    type(designer->inputTextArea(), QStringLiteral("(a"));
    EXPECT_FALSE(designer->compErrorLabel()->text().isEmpty());

    // A QPointer turns null when its object is destroyed, so it can be asked after the deletion,
    // when the raw pointer would dangle.
    QPointer<RegexDesignerWindow> closed = designer;
    designer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    // Asks through existingInstance() because instance() would create a new designer and hide
    // whether the old one was forgotten.
    EXPECT_EQ(RegexDesignerWindow::existingInstance(), nullptr);

    RegexDesignerWindow* fresh = RegexDesignerWindow::instance();
    EXPECT_TRUE(fresh->inputTextArea()->toPlainText().isEmpty());
    EXPECT_TRUE(fresh->exampleTextArea()->toPlainText().isEmpty());
    EXPECT_TRUE(fresh->compErrorLabel()->text().isEmpty());
    EXPECT_EQ(fresh->cheatSheetWindow(), nullptr);
}

// Pins the layout at the opening size of 600 by 529; the resizing test works from these same
// numbers.
TEST_F(RegexDesignerWindowTest, OpensWithItsControlsInPlaceAndNothingEvaluated)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    EXPECT_EQ(designer->windowTitle(), QStringLiteral("Regex Designer"));
    EXPECT_EQ(designer->size(), QSize(600, 529));
    EXPECT_EQ(designer->minimumSize(), QSize(64, 64));
    EXPECT_EQ(designer->Label1()->text(), QStringLiteral("Example Text"));
    EXPECT_EQ(designer->Label2()->text(), QStringLiteral("Matched Result"));
    EXPECT_EQ(designer->Label3()->text(), QStringLiteral("Regex"));
    EXPECT_EQ(designer->cheatSheetButton()->text(), QStringLiteral("Cheat Sheet"));
    EXPECT_EQ(designer->inputTextArea()->geometry(), QRect(20, 385, 560, 98));
    EXPECT_EQ(designer->exampleTextArea()->geometry(), QRect(20, 33, 560, 110));
    EXPECT_EQ(designer->compErrorLabel()->geometry(), QRect(20, 322, 560, 32));
    EXPECT_EQ(designer->RegexResultTextAreaCanvas1()->geometry(), QRect(20, 177, 560, 133));
    // The bar lies over the right edge of the canvas: both end at x = 580, from 565 + 15 and from
    // 20 + 560.
    EXPECT_EQ(designer->RegexResultCanvasScrollbar()->geometry(), QRect(565, 177, 15, 133));
    EXPECT_EQ(designer->cheatSheetButton()->geometry(), QRect(490, 495, 90, 20));
    // This range holds only until the first evaluation, which replaces the maximum with the height
    // the content lacks.
    EXPECT_EQ(designer->RegexResultCanvasScrollbar()->maximum(), 100);
    EXPECT_EQ(designer->RegexResultCanvasScrollbar()->pageStep(), 20);
    // Building the window must not count as an edit; the tests that count evaluations start from
    // this zero.
    EXPECT_EQ(designer->RegexResultTextAreaCanvas1()->evaluationCount(), 0);
    EXPECT_EQ(designer->RegexResultTextAreaCanvas1()->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(designer->compErrorLabel()->text().isEmpty());
}

// The error line is locked to every edge: in a tall window its box reaches over the pattern
// area, whose clicks still reach the area.
TEST_F(RegexDesignerWindowTest, ResizingStretchesTheAreasAndTheErrorLineGrowsWithoutTakingThePatternsClicks)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    // This adds 200 pixels each way. Widths go from 560 to 760, only the pattern area and the
    // error label grow in height (98 to 298 and 32 to 232), and the button moves by 200 in both
    // directions at a fixed size.
    designer->resize(800, 729);
    EXPECT_EQ(designer->exampleTextArea()->geometry(), QRect(20, 33, 760, 110));
    EXPECT_EQ(designer->RegexResultTextAreaCanvas1()->geometry(), QRect(20, 177, 760, 133));
    EXPECT_EQ(designer->RegexResultCanvasScrollbar()->geometry(), QRect(765, 177, 15, 133));
    EXPECT_EQ(designer->inputTextArea()->geometry(), QRect(20, 385, 760, 298));
    EXPECT_EQ(designer->cheatSheetButton()->geometry(), QRect(690, 695, 90, 20));
    const QRect error = designer->compErrorLabel()->geometry();
    EXPECT_EQ(error, QRect(20, 322, 760, 232));
    // At y = 450 the point is inside the label, which covers 322 to 553, and inside the pattern
    // area, which starts at 385.
    const QPoint overBoth(100, 450);
    ASSERT_TRUE(error.contains(overBoth));
    ASSERT_TRUE(designer->inputTextArea()->geometry().contains(overBoth));
    // childAt() skips widgets that are transparent for mouse events, so it tells who gets the
    // click. A text area's inner viewport may be the widget found, hence the ancestor check.
    QWidget* clicked = designer->childAt(overBoth);
    EXPECT_TRUE(clicked == designer->inputTextArea() || designer->inputTextArea()->isAncestorOf(clicked));
}

// Follows one designer through a broken pattern, a match, a pattern without a match and a match
// that fails while running. The steps build on each other: the counts and the kept segments depend
// on the edits before them.
TEST_F(RegexDesignerWindowTest, EveryEditEvaluatesOnceAndShowsTheErrorOrClearsIt)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    RegexResultTextAreaCanvas* canvas = designer->RegexResultTextAreaCanvas1();
    type(designer->exampleTextArea(), QStringLiteral("2024-05-17 ERROR"));
    EXPECT_EQ(canvas->evaluationCount(), 1);

    type(designer->inputTextArea(), QStringLiteral("(\\d+"));
    EXPECT_EQ(canvas->evaluationCount(), 2);
    // The number is the offset in the pattern: "(\d+" has four characters, and the parenthesis is
    // missed at its end, at offset 4.
    EXPECT_EQ(designer->compErrorLabel()->text(), QStringLiteral("4 --  missing closing parenthesis"));
    EXPECT_TRUE(canvas->marks.isEmpty());
    // The example changing while the pattern is broken shows the same error again.
    type(designer->exampleTextArea(), QStringLiteral("2024-05-18 ERROR"));
    EXPECT_EQ(designer->compErrorLabel()->text(), QStringLiteral("4 --  missing closing parenthesis"));

    type(designer->inputTextArea(), QStringLiteral("(\\d+)-(\\d+)"));
    EXPECT_TRUE(designer->compErrorLabel()->text().isEmpty());
    // The match "2024-05" is cut into three segments: group 1 "2024", the "-" between the groups,
    // and group 2 "05".
    ASSERT_EQ(canvas->marks.size(), 3);
    EXPECT_EQ(canvas->marks[0]->matchText(), QStringLiteral("2024"));

    // A pattern that compiles and matches nothing leaves the segments of the last match.
    type(designer->inputTextArea(), QStringLiteral("zz"));
    ASSERT_EQ(canvas->marks.size(), 3);
    EXPECT_EQ(canvas->marks[0]->matchText(), QStringLiteral("2024"));
    EXPECT_TRUE(designer->compErrorLabel()->text().isEmpty());

    // A match that fails on a line at the match limit ends the evaluation: the match of another
    // line goes from the canvas, and the label shows the error as a compile error reads.
    type(designer->exampleTextArea(), QString(40, QLatin1Char('a')) + QStringLiteral("b\n2024-05-18 ERROR"));
    type(designer->inputTextArea(), QStringLiteral("(\\d+)-(\\d+)"));
    ASSERT_EQ(canvas->marks.size(), 3);
    // The nested quantifiers can split forty a's in exponentially many ways before the "b" refuses
    // the "$", so the first line runs into the limit. The second alternative would match the date
    // on the next line, and that match must not be shown.
    type(designer->inputTextArea(), QStringLiteral("(a+)+$|(\\d+)-(\\d+)"));
    EXPECT_EQ(designer->compErrorLabel()->text(), QStringLiteral("0 --  match limit exceeded"));
    EXPECT_TRUE(canvas->marks.isEmpty());
}

// A pattern that compiles and matches nothing is no error and takes nothing away: the canvas
// keeps drawing the segments the last evaluation left, whichever text was edited.
TEST_F(RegexDesignerWindowTest, WithoutAMatchTheLastSegmentsStayDrawnAndNoErrorIsShown)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    RegexResultTextAreaCanvas* canvas = designer->RegexResultTextAreaCanvas1();
    // Writes each segment as name=text, so one list comparison checks names, texts and order. Text
    // between groups has an empty name and reads "=-".
    auto segments = [canvas] {
        QStringList texts;
        for (const RegexMatchMarkerPtr& mark : canvas->marks)
            texts.append(mark->matchGrpName() + QLatin1Char('=') + mark->matchText());
        return texts;
    };
    const QStringList found{QStringLiteral("$1=12"), QStringLiteral("=-"), QStringLiteral("$2=ab")};

    // Nothing matched yet: nothing to keep.
    type(designer->exampleTextArea(), QStringLiteral("12-ab"));
    type(designer->inputTextArea(), QStringLiteral("(x+)"));
    EXPECT_TRUE(canvas->marks.isEmpty());
    EXPECT_TRUE(designer->compErrorLabel()->text().isEmpty());

    type(designer->inputTextArea(), QStringLiteral("(\\d+)-(\\w+)"));
    ASSERT_EQ(segments(), found);
    // marks and drawnMarkers are separate lists that need not empty together, as the end of this
    // test shows, so the size of the second is remembered on its own.
    const qsizetype drawn = canvas->drawnMarkers.size();
    ASSERT_GT(drawn, 0);
    struct Case
    {
        const char* name;
        QString pattern;
        QString example;
    };
    const Case cases[] = {
        {"a pattern that matches nothing", QStringLiteral("(\\d+)=(\\w+)"), QStringLiteral("12-ab")},
        {"an example the pattern does not match", QStringLiteral("(\\d+)-(\\w+)"),
         QStringLiteral("no digits")},
        {"an empty example", QStringLiteral("(\\d+)-(\\w+)"), QString()},
        {"a pattern without groups", QStringLiteral("zz"), QStringLiteral("12-ab")},
    };
    // Each case first restores the pair that matches, so the segments expected afterwards are
    // known to come from that match and not from an earlier case.
    for (const Case& c : cases) {
        type(designer->exampleTextArea(), QStringLiteral("12-ab"));
        type(designer->inputTextArea(), QStringLiteral("(\\d+)-(\\w+)"));
        // Counted after the restoring edits, so only the two edits of the case itself are
        // measured. Both must evaluate, even where a case sets the pattern that is already there.
        const int evaluations = canvas->evaluationCount();
        type(designer->inputTextArea(), c.pattern);
        type(designer->exampleTextArea(), c.example);
        EXPECT_EQ(canvas->evaluationCount(), evaluations + 2) << c.name;
        EXPECT_EQ(segments(), found) << c.name;
        EXPECT_EQ(canvas->drawnMarkers.size(), drawn) << c.name;
        EXPECT_TRUE(designer->compErrorLabel()->text().isEmpty()) << c.name;
    }

    // An error empties the view; no match after it leaves it empty.
    type(designer->inputTextArea(), QStringLiteral("(\\d+"));
    EXPECT_EQ(designer->compErrorLabel()->text(), QStringLiteral("4 --  missing closing parenthesis"));
    EXPECT_TRUE(canvas->marks.isEmpty());
    // The example is still "12-ab" from the last case, where no digit is followed by an "x". The
    // pattern compiles, finds nothing, and has no earlier marks to keep because the error cleared
    // them.
    type(designer->inputTextArea(), QStringLiteral("(\\d+)x"));
    EXPECT_TRUE(canvas->marks.isEmpty());
    EXPECT_EQ(canvas->drawnMarkers.size(), drawn) << "the groups drawn last stay";
    EXPECT_TRUE(designer->compErrorLabel()->text().isEmpty());
}

TEST_F(RegexDesignerWindowTest, TheTextsAreEvaluatedAsTypedWithTheirNoBreakSpaces)
{
    // A text area's plain text turns no-break spaces into spaces; a log's "15\u00a0ms" is not
    // found by "15 ms" in a run, so the designer must not show it found either.
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    RegexResultTextAreaCanvas* canvas = designer->RegexResultTextAreaCanvas1();
    type(designer->exampleTextArea(), QStringLiteral("took 15\u00a0ms\nthen 16 ms"));
    // The example holds "15" with a no-break space and "16" with an ordinary one. The first row
    // must pass over 15 and find 16; the next two find 15 through the literal character and
    // through its escape. The last row matches across the line break, so the example is searched
    // as one text.
    const struct
    {
        QString pattern;
        QString found;
    } cases[] = {
        {QStringLiteral("\\d+ ms"), QStringLiteral("16 ms")},
        {QStringLiteral("\\d+\u00a0ms"), QStringLiteral("15\u00a0ms")},
        {QStringLiteral("\\d+\\x{a0}ms"), QStringLiteral("15\u00a0ms")},
        {QStringLiteral("ms\\nthen"), QStringLiteral("ms\nthen")},
    };
    for (const auto& c : cases) {
        type(designer->inputTextArea(), c.pattern);
        EXPECT_TRUE(designer->compErrorLabel()->text().isEmpty()) << qPrintable(c.pattern);
        // A pattern without groups gives a single segment, the whole match.
        ASSERT_EQ(canvas->marks.size(), 1) << qPrintable(c.pattern);
        EXPECT_EQ(canvas->marks[0]->matchText(), c.found) << qPrintable(c.pattern);
    }
}

// A pasted example of a megabyte on one line, with no place to break it, froze the window for
// minutes while the area wrapped it: both areas show such a line unwrapped.
TEST_F(RegexDesignerWindowTest, AHugeLineIsShownUnwrappedInBothAreas)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    designer->show();
    // 1 << 20 is 1,048,576 characters, without a space at which a line could be broken.
    QApplication::clipboard()->setText(QString(1 << 20, u'a'));
    // The casts give both areas the one element type that the braced list needs.
    for (QPlainTextEdit* area : {static_cast<QPlainTextEdit*>(designer->exampleTextArea()),
                                 static_cast<QPlainTextEdit*>(designer->inputTextArea())}) {
        area->clear();
        // Goes through the clipboard, as a user's paste does, and not through setPlainText().
        area->paste();
        EXPECT_EQ(area->lineWrapMode(), QPlainTextEdit::NoWrap) << area->objectName().toStdString();
        // Wrapping is off only while such a line is there; clearing the area has to bring it back.
        area->clear();
        EXPECT_EQ(area->lineWrapMode(), QPlainTextEdit::WidgetWidth) << area->objectName().toStdString();
    }
}

// The pattern keeps one colour: nothing marks its groups, while the match view draws them in
// their colours. Typing makes one evaluation per keystroke and no undo step of its own.
TEST_F(RegexDesignerWindowTest, TypingLeavesThePatternOneColourWithoutAnUndoStepOrASecondEvaluation)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    RegexResultTextAreaCanvas* canvas = designer->RegexResultTextAreaCanvas1();
    QPlainTextEdit* pattern = designer->inputTextArea();
    type(designer->exampleTextArea(), QStringLiteral("ab"));
    // Taken after the example was set, so that edit is not counted among the keystrokes.
    const qint64 before = canvas->evaluationCount();

    pattern->setFocus();
    // Sends six key presses, and each one leaves a pattern that is evaluated, the unfinished ones
    // such as "(" and "(a)(" included.
    QTest::keyClicks(pattern, QStringLiteral("(a)(b)"));
    EXPECT_EQ(canvas->evaluationCount(), before + 6) << "one evaluation per keystroke";
    EXPECT_TRUE(canvas->captureMarkers->markers.isEmpty());
    EXPECT_TRUE(canvas->colouredSpans().isEmpty());
    EXPECT_TRUE(pattern->extraSelections().isEmpty());
    ASSERT_EQ(canvas->drawnMarkers.size(), 2);
    // The colour goes with the group number: red for group 1 and blue for group 2.
    EXPECT_EQ(canvas->drawnMarkers[0]->matchGroupColor(), Color(0xFF, 0x00, 0x00));
    EXPECT_EQ(canvas->drawnMarkers[1]->matchGroupColor(), Color(0x00, 0x00, 0xFF));

    // One undo takes the typing back, and nothing is left to undo.
    const qint64 afterTyping = canvas->evaluationCount();
    // Adjacent typed characters merge into one undo step. Had the evaluation changed the
    // document's formats, an extra step would remain and the check for further undo would fail.
    // The undo is itself an edit, which explains the one evaluation more.
    pattern->undo();
    EXPECT_TRUE(pattern->toPlainText().isEmpty());
    EXPECT_FALSE(pattern->document()->isUndoAvailable());
    EXPECT_EQ(canvas->evaluationCount(), afterTyping + 1);
}

// Both areas take styled text: a paste keeps its font, size, bold, italic and underline. The
// pattern's runs then show in the system's text colour, the example's keep their own.
TEST_F(RegexDesignerWindowTest, PastedTextKeepsItsStyleAndThePatternTakesTheSystemTextColour)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    auto* mime = new QMimeData;
    // The clipboard offers styled and plain text together, so an area that took only the plain
    // form would have the right characters but fail the format checks. The three parts differ in
    // style, which keeps them from merging into one run.
    mime->setHtml(QStringLiteral("<span style=\"font-family:'DejaVu Serif'; font-size:20pt; font-weight:700; "
                                 "color:#00ff00\">(a)</span><i>(b)</i><u>c</u>"));
    mime->setText(QStringLiteral("(a)(b)c"));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);

    // One stretch of text in a single character format, copied out of the document so that it can
    // be compared after the walk.
    struct Run
    {
        QString text;
        QTextCharFormat format;
    };
    // Walks each block and its fragments. A fragment is a stretch of characters with the same
    // format, so the pasted text must give exactly three.
    const auto runs = [](QPlainTextEdit* area) {
        QList<Run> found;
        for (QTextBlock block = area->document()->begin(); block.isValid(); block = block.next())
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it)
                found.append({it.fragment().text(), it.fragment().charFormat()});
        return found;
    };
    const QColor systemText = QGuiApplication::palette().color(QPalette::Text);
    for (QPlainTextEdit* area : {static_cast<QPlainTextEdit*>(designer->exampleTextArea()),
                                 static_cast<QPlainTextEdit*>(designer->inputTextArea())}) {
        const bool pattern = area == designer->inputTextArea();
        const QString name = area->objectName();
        area->setFocus();
        area->paste();
        EXPECT_EQ(area->toPlainText(), QStringLiteral("(a)(b)c")) << qPrintable(name);
        const QList<Run> found = runs(area);
        ASSERT_EQ(found.size(), 3) << qPrintable(name);
        EXPECT_EQ(found[0].text, QStringLiteral("(a)")) << qPrintable(name);
        EXPECT_TRUE(found[0].format.fontFamilies().toStringList().contains(QStringLiteral("DejaVu Serif")))
            << qPrintable(name);
        EXPECT_EQ(found[0].format.fontPointSize(), 20.0) << qPrintable(name);
        EXPECT_EQ(found[0].format.fontWeight(), QFont::Bold) << qPrintable(name);
        EXPECT_TRUE(found[1].format.fontItalic()) << qPrintable(name);
        EXPECT_TRUE(found[2].format.fontUnderline()) << qPrintable(name);
        if (pattern) {
            // A run without a foreground of its own is drawn in the palette's text colour. The
            // missing property and the palette are therefore checked together: either one alone
            // would not settle the colour on screen.
            for (const Run& run : found)
                EXPECT_FALSE(run.format.hasProperty(QTextFormat::ForegroundBrush)) << qPrintable(run.text);
            EXPECT_EQ(area->palette().color(QPalette::Text), systemText);
        } else {
            // The example keeps the green of the pasted span, which shows that the colour did
            // arrive with the paste.
            EXPECT_EQ(found[0].format.foreground().color(), QColor(0x00, 0xFF, 0x00));
        }
    }
    EXPECT_TRUE(designer->compErrorLabel()->text().isEmpty());

    // The colour taken from the pasted runs goes back with the paste, in one undo.
    designer->inputTextArea()->undo();
    // If taking the colour off were a separate undo step, this one undo would leave the text in
    // place.
    EXPECT_TRUE(designer->inputTextArea()->toPlainText().isEmpty());
    EXPECT_FALSE(designer->inputTextArea()->document()->isUndoAvailable());
}

// With "b" as the example only the second alternative matches, so group 1 has no text and only
// group 2 is drawn.
TEST_F(RegexDesignerWindowTest, AGroupThatDidNotTakePartIsNotDrawnAndThePatternStaysPlain)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    RegexResultTextAreaCanvas* canvas = designer->RegexResultTextAreaCanvas1();
    type(designer->exampleTextArea(), QStringLiteral("b"));
    type(designer->inputTextArea(), QStringLiteral("(a)|(b)"));
    EXPECT_TRUE(canvas->colouredSpans().isEmpty());
    ASSERT_EQ(canvas->drawnMarkers.size(), 1);
    // The only drawn marker is group 2 and has that group's blue: number and colour follow the
    // group, not the place in the list.
    EXPECT_EQ(canvas->drawnMarkers[0]->matchGroupNum(), 2);
    EXPECT_EQ(canvas->drawnMarkers[0]->matchGroupColor(), Color(0x00, 0x00, 0xFF));
}

// What the colouring of a capture marker would do, were one listed: its span takes the colour of
// the drawn segment of its group, and a group drawn nowhere colours nothing.
TEST_F(RegexDesignerWindowTest, ACaptureMarkerTakesTheColourOfItsDrawnGroup)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    RegexResultTextAreaCanvas* canvas = designer->RegexResultTextAreaCanvas1();
    type(designer->exampleTextArea(), QStringLiteral("ab"));
    // An evaluation empties the marker list, so the markers are added only after both texts are
    // set.
    type(designer->inputTextArea(), QStringLiteral("(a)(b)x?"));
    ASSERT_EQ(canvas->drawnMarkers.size(), 2);
    // Builds a marker that ties a group number to a range of pattern positions, with the end
    // position excluded.
    const auto marker = [](qint64 group, qint64 start, qint64 end) {
        auto capture = std::make_shared<RegexCaptureMarker>();
        capture->matchGroupNum = group;
        capture->matchPatternStartPos = start;
        capture->matchPatternEndPos = end;
        return capture;
    };
    // Positions 3 to 7 of "(a)(b)x?" give a span of 7 - 3 = 4 characters in the blue of group 2.
    // The second marker names group 5, which this pattern does not have, so it must add no span.
    canvas->captureMarkers->addMarker(marker(2, 3, 7));
    canvas->captureMarkers->addMarker(marker(5, 0, 2));
    // Called directly because another edit would evaluate again and drop the markers just added.
    canvas->doRegexMarkup();
    ASSERT_EQ(canvas->colouredSpans().size(), 1);
    EXPECT_EQ(canvas->colouredSpans()[0].start, 3);
    EXPECT_EQ(canvas->colouredSpans()[0].length, 4);
    EXPECT_EQ(canvas->colouredSpans()[0].color, Color(0x00, 0x00, 0xFF));

    // The next evaluation starts with an empty list and the pattern in one colour again.
    type(designer->exampleTextArea(), QStringLiteral("ab"));
    EXPECT_TRUE(canvas->captureMarkers->markers.isEmpty());
    EXPECT_TRUE(canvas->colouredSpans().isEmpty());
}

// Checks the range first, then the offset, then what an edit and a resize do to both. Drawn
// positions are compared only after a grab, because painting is what records them.
TEST_F(RegexDesignerWindowTest, TheScrollBarFollowsTheContentAndMovesTheDrawing)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    RegexResultTextAreaCanvas* canvas = designer->RegexResultTextAreaCanvas1();
    QScrollBar* bar = designer->RegexResultCanvasScrollbar();
    type(designer->exampleTextArea(), QStringLiteral("short"));
    type(designer->inputTextArea(), QStringLiteral("(\\w+)"));
    EXPECT_EQ(bar->maximum(), 0) << "a result that fits cannot scroll";

    QString words;
    for (int i = 0; i < 200; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    type(designer->exampleTextArea(), words);
    type(designer->inputTextArea(), QStringLiteral("(.+)"));
    const double content = canvas->matchLayout().contentHeight();
    ASSERT_GT(content, canvas->height());
    // The range is the height that does not fit, cut to whole pixels: content 500.5 high in a
    // canvas of 133 would give 367.
    EXPECT_EQ(bar->maximum(), int(content - canvas->height()));

    // Paints the canvas now, which fills in the marker's box; without a paint there would be no
    // unscrolled position to compare with.
    canvas->grab();
    ASSERT_FALSE(canvas->drawnMarkers.isEmpty());
    const double unscrolledTop = canvas->drawnMarkers[0]->textAreaTopLeftY();
    bar->setValue(20);
    EXPECT_EQ(canvas->currentScrollValue(), 20);
    // The next paint draws everything 20 higher; the box it records shows where.
    canvas->grab();
    EXPECT_EQ(canvas->drawnMarkers[0]->textAreaTopLeftY(), unscrolledTop - 20.0);
    // The layout keeps its unscrolled coordinates and the offset is subtracted while painting, so
    // scrolling needs no new layout.
    EXPECT_EQ(canvas->drawnMarkers[0]->textAreaTopLeftY(), canvas->matchLayout().items()[0].box.top() - 20.0);
    // An edit keeps the offset; a narrower window wraps into more lines, a longer range.
    type(designer->inputTextArea(), QStringLiteral("(.+) "));
    EXPECT_EQ(canvas->currentScrollValue(), 20);
    // Read after the edit above, so the comparison measures only the change of width.
    const int wideMaximum = bar->maximum();
    designer->resize(400, 529);
    EXPECT_GT(bar->maximum(), wideMaximum);
    EXPECT_EQ(canvas->currentScrollValue(), 20);
}

// A group's text, box and label are all drawn in the group's colour, cyan on white too; the
// canvas takes no wheel: only its scroll bar scrolls the drawing.
TEST_F(RegexDesignerWindowTest, AGroupIsDrawnInItsColourAndTheWheelOverTheCanvasScrollsNothing)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    RegexResultTextAreaCanvas* canvas = designer->RegexResultTextAreaCanvas1();
    QFont big = canvas->font();
    // Only pixels of exactly cyan are counted. Large bold strokes have solid insides, while thin
    // ones could consist of blended edge pixels alone and count as none.
    big.setPixelSize(40);
    big.setBold(true);
    canvas->setFont(big);
    type(designer->exampleTextArea(), QStringLiteral("a-b-lllll"));
    type(designer->inputTextArea(), QStringLiteral("(a)-(b)-(l+)"));
    // Looks the item up by its group number, because its index also depends on how the match is
    // cut into segments and lines.
    const auto third =
        std::find_if(canvas->matchLayout().items().begin(), canvas->matchLayout().items().end(),
                     [](const MatchLayout::Item& item) { return item.marker->matchGroupNum() == 3; });
    ASSERT_NE(third, canvas->matchLayout().items().end());
    const QColor cyan(0x00, 0xFF, 0xFF);
    const QImage image = canvas->grab().toImage();
    // Counts the cyan pixels in an area. The area is widened to whole pixels and cut to the image,
    // so no pixel outside it is read. The loops include bottom() and right(), since a QRect counts
    // its last row and column as inside.
    const auto cyanIn = [&](const QRectF& area) {
        int count = 0;
        const QRect inside = area.toAlignedRect() & image.rect();
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x)
                count += QColor(image.pixel(x, y)) == cyan ? 1 : 0;
        return count;
    };
    // The outline has the same colour as the text, so 3 pixels are taken off each side to leave it
    // out of the count.
    EXPECT_GT(cyanIn(third->box.adjusted(3, 3, -3, -3)), 0) << "the text";
    // The strip starts 3 pixels below the box to stay clear of its outline. Its height is the
    // distance from the box to the label spot: with the spot 12 below the box, it covers 3 to 15
    // below.
    const QRectF label(third->labelSpot.x(), third->box.bottom() + 3, 60,
                       third->labelSpot.y() - third->box.bottom());
    EXPECT_GT(cyanIn(label), 0) << "the label";

    QString words;
    for (int i = 0; i < 200; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    type(designer->exampleTextArea(), words);
    type(designer->inputTextArea(), QStringLiteral("(.+)"));
    QScrollBar* bar = designer->RegexResultCanvasScrollbar();
    // The bar needs room to move, or a value of 0 after the wheel would prove nothing.
    ASSERT_GT(bar->maximum(), 0);
    const QPointF middle(canvas->width() / 2.0, canvas->height() / 2.0);
    // An angle delta of -120 is one notch of an ordinary wheel towards the user, which would
    // scroll down. The event is sent straight to the canvas, so the real mouse position does not
    // matter.
    QWheelEvent wheel(middle, canvas->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &wheel);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(canvas->currentScrollValue(), 0);
}

// In the smallest window the 200 characters take 200 lines, one on each: the layout must go on
// placing characters however little width there is. The grab checks that such a layout can be
// painted too.
TEST_F(RegexDesignerWindowTest, ANarrowWindowStillLaysTheMatchOut)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    designer->resize(64, 64);
    type(designer->exampleTextArea(), QString(200, QLatin1Char('x')));
    type(designer->inputTextArea(), QStringLiteral("(x+)"));
    designer->RegexResultTextAreaCanvas1()->grab();
    EXPECT_EQ(designer->RegexResultTextAreaCanvas1()->matchLayout().lines().size(), 200);
}

TEST_F(RegexDesignerWindowTest, AreasTakeTheirColoursFromTheAppearanceAtOpening)
{
    for (bool dark : {false, true}) {
        // The colours are read when the window opens and instance() returns a designer that is
        // already open. The old one must therefore be gone, and the override set, before the next
        // is created.
        closeAll();
        DarkAppearance::setOverride(dark);
        RegexDesignerWindow* designer = RegexDesignerWindow::instance();
        for (QPlainTextEdit* area : {static_cast<QPlainTextEdit*>(designer->inputTextArea()),
                                     static_cast<QPlainTextEdit*>(designer->exampleTextArea())}) {
            EXPECT_EQ(area->palette().color(QPalette::Base), dark ? QColor(Qt::black) : QColor(Qt::white));
            EXPECT_EQ(area->palette().color(QPalette::Text), dark ? QColor(Qt::white) : QColor(Qt::black));
        }
        EXPECT_EQ(designer->compErrorLabel()->palette().color(QPalette::WindowText),
                  QColor(0xFF, 0x26, 0x00));
        type(designer->exampleTextArea(), QStringLiteral("a-b"));
        type(designer->inputTextArea(), QStringLiteral("(a)-"));
        const auto& marks = designer->RegexResultTextAreaCanvas1()->marks;
        ASSERT_EQ(marks.size(), 2);
        // marks[1] is the "-" after the group. Text outside a group takes the plain text colour,
        // white on dark and black on light, and not a group colour.
        EXPECT_EQ(marks[1]->matchGroupColor(), dark ? Color(0xFF, 0xFF, 0xFF) : Color(0x00, 0x00, 0x00));
    }
}

// An area draws its selection only while it has the focus; the selection is there again when
// the focus comes back.
TEST_F(RegexDesignerWindowTest, AnAreaHidesItsSelectionWhileTheFocusIsElsewhere)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    designer->activateWindow();
    // Keyboard focus and the active palette colours need an active window, and activation arrives
    // asynchronously from the window system.
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer));
    // Counts the pixels that have exactly the highlight colour of the given palette group. The
    // selection's background fills whole areas with it, so a visible selection gives many.
    const auto pixelsOf = [](QWidget* area, QPalette::ColorGroup group) {
        const QRgb highlight = area->palette().color(group, QPalette::Highlight).rgb();
        const QImage image = area->grab().toImage();
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                count += image.pixel(x, y) == highlight ? 1 : 0;
        return count;
    };
    QPlainTextEdit* pattern = designer->inputTextArea();
    QPlainTextEdit* example = designer->exampleTextArea();
    const struct
    {
        QPlainTextEdit* area;
        QPlainTextEdit* other;
    } cases[] = {{pattern, example}, {example, pattern}};
    for (const auto& c : cases) {
        const QString name = c.area->objectName();
        c.area->setPlainText(QStringLiteral("some selected words"));
        c.area->setFocus();
        c.area->selectAll();
        EXPECT_GT(pixelsOf(c.area, QPalette::Active), 0) << qPrintable(name);

        c.other->setFocus();
        // A selection left visible could be painted in the inactive or in the active highlight
        // colour, so both counts must be zero.
        EXPECT_EQ(pixelsOf(c.area, QPalette::Inactive), 0) << qPrintable(name);
        EXPECT_EQ(pixelsOf(c.area, QPalette::Active), 0) << qPrintable(name);

        c.area->setFocus();
        // The cursor kept its selection while it was not drawn; only the painting depends on the
        // focus.
        EXPECT_EQ(c.area->textCursor().selectedText(), QStringLiteral("some selected words"))
            << qPrintable(name);
        EXPECT_GT(pixelsOf(c.area, QPalette::Active), 0) << qPrintable(name);
    }
}

// Tab has to move the focus and not be typed, so the pattern must still be empty afterwards.
TEST_F(RegexDesignerWindowTest, TabMovesFromThePatternToTheExample)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer));
    designer->inputTextArea()->setFocus();
    QTest::keyClick(designer->inputTextArea(), Qt::Key_Tab);
    EXPECT_TRUE(designer->exampleTextArea()->hasFocus());
    EXPECT_TRUE(designer->inputTextArea()->toPlainText().isEmpty());
}

// "Cheat Sheet" is the window's default button: Return presses it wherever the focused control
// does not take Return itself, as the text areas do.
TEST_F(RegexDesignerWindowTest, ReturnPressesCheatSheetWhereTheFocusedControlTakesNone)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    designer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(designer));
    // Each row gives a control to focus and whether Return there should open the cheat sheet.
    const struct
    {
        QWidget* focused;
        bool opens;
    } cases[] = {
        {designer->inputTextArea(), false},
        {designer->exampleTextArea(), false},
        {designer->RegexResultCanvasScrollbar(), true},
        {designer->cheatSheetButton(), true},
    };
    for (const auto& c : cases) {
        const QString name = c.focused->objectName();
        c.focused->setFocus();
        ASSERT_TRUE(c.focused->hasFocus()) << qPrintable(name);
        QTest::keyClick(c.focused, Qt::Key_Return);
        EXPECT_EQ(designer->cheatSheetWindow() != nullptr, c.opens) << qPrintable(name);
        if (auto* area = qobject_cast<QPlainTextEdit*>(c.focused)) {
            // The area was empty before, so a single line break is exactly the one Return it kept
            // for itself.
            EXPECT_EQ(area->toPlainText(), QStringLiteral("\n")) << qPrintable(name) << " takes the Return";
        }
        // Closed and deleted before the next row, which expects to start without a sheet.
        // Otherwise a row that should open none would find the old one.
        if (CheatSheetWindow* sheet = designer->cheatSheetWindow()) {
            sheet->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        // An opened sheet can take the activation with it, and without an active designer the
        // focus check of the next row would fail.
        designer->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(designer));
    }
}

// Covers the button's three cases: no sheet yet, a sheet already open but minimized, and a sheet
// closed before.
TEST_F(RegexDesignerWindowTest, TheCheatSheetOpensOnceAndIsForgottenWhenItCloses)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    designer->cheatSheetButton()->click();
    QPointer<CheatSheetWindow> sheet = designer->cheatSheetWindow();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWindow, designer);

    // A second click must bring back the same sheet from its minimized state.
    sheet->showMinimized();
    designer->cheatSheetButton()->click();
    EXPECT_EQ(designer->cheatSheetWindow(), sheet) << "no second cheat sheet";
    EXPECT_FALSE(sheet->isMinimized());

    sheet->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(designer->cheatSheetWindow(), nullptr);
    // With the sheet already gone this call has nothing to destroy and must leave the pointer
    // null.
    designer->destroyCheatSheetWindow();
    EXPECT_EQ(designer->cheatSheetWindow(), nullptr);

    designer->cheatSheetButton()->click();
    EXPECT_TRUE(designer->cheatSheetWindow());
    EXPECT_NE(designer->cheatSheetWindow(), sheet.data());
}

// The cheat sheet is placed as every window is, centred on the main screen, and the designer
// stays where it stands, also where the two overlap.
TEST_F(RegexDesignerWindowTest, TheCheatSheetOpensWhereEveryWindowOpensAndTheDesignerStays)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    // A stand-alone widget with the common window flags and the cheat sheet's size, placed by the
    // shared function. Its position is the expected one, so no screen size has to be written into
    // the test.
    QWidget placedAsEveryWindow(nullptr, WindowPlacement::kWindowFlags);
    placedAsEveryWindow.resize(CheatSheetWindow::kWidth, CheatSheetWindow::kHeight);
    WindowPlacement::centerOnMainScreen(&placedAsEveryWindow);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Tries the designer where it opened and then near the top left corner of the screen; the
    // sheet has to appear at the same spot both times.
    for (const QPoint& at : {designer->pos(), area.topLeft() + QPoint(30, 40)}) {
        designer->move(at);
        const QRect before = designer->frameGeometry();
        designer->cheatSheetButton()->click();
        CheatSheetWindow* sheet = designer->cheatSheetWindow();
        ASSERT_TRUE(sheet);
        EXPECT_EQ(designer->frameGeometry(), before);
        EXPECT_EQ(sheet->pos(), placedAsEveryWindow.pos());
        // With the sheet gone, the next round opens a new one, which has to be placed afresh.
        sheet->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Goes through the orders in which the two windows can end. Each part starts with a new designer,
// because the part before has run its deferred deletes.
TEST_F(RegexDesignerWindowTest, ClosingEitherFirstOrBothAtOnceIsSafe)
{
    // The designer first: it closes its cheat sheet.
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    designer->cheatSheetButton()->click();
    QPointer<CheatSheetWindow> sheet = designer->cheatSheetWindow();
    designer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());

    // The cheat sheet first, then the designer.
    designer = RegexDesignerWindow::instance();
    designer->cheatSheetButton()->click();
    // No deferred deletes are sent between the two closes, so both windows are still waiting for
    // deletion when the designer closes.
    designer->cheatSheetWindow()->close();
    designer->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(RegexDesignerWindow::existingInstance(), nullptr);

    // Both at once, as when the application quits.
    designer = RegexDesignerWindow::instance();
    designer->cheatSheetButton()->click();
    sheet = designer->cheatSheetWindow();
    QApplication::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(RegexDesignerWindow::existingInstance(), nullptr);

    // A designer destroyed outright takes its cheat sheet along, and a sheet whose designer is
    // gone closes without calling it.
    designer = RegexDesignerWindow::instance();
    designer->cheatSheetButton()->click();
    sheet = designer->cheatSheetWindow();
    // Deleting a widget sends no close event, so the sheet has to go without the designer ever
    // being closed.
    delete designer;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
}

TEST_F(RegexDesignerWindowTest, ClosingTheDesignerClosesTheSuggestionsPopup)
{
    RegexDesignerWindow* designer = RegexDesignerWindow::instance();
    ExampleTextArea* area = designer->exampleTextArea();
    // The QPointer notices the deletion, while the area's own field, set below, must be cleared by
    // the designer.
    QPointer<regexSuggestionsPopup> popup = new regexSuggestionsPopup();
    popup->show();
    area->regexSuggestionsPopup = popup;
    // Calls the closing handler directly, so the window itself stays and the area can still be
    // looked at afterwards.
    designer->Event_Closing();
    EXPECT_EQ(area->regexSuggestionsPopup, nullptr);
    // The area forgets the popup at once, before this line; the popup object itself must be gone
    // after the deferred deletes at the latest.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(popup.isNull());
    // Without a popup or a cheat sheet closing changes nothing.
    designer->Event_Closing();
    EXPECT_EQ(area->regexSuggestionsPopup, nullptr);
}
