#include "results/widgets/ResultsSummarySearchContainer.h"

#include "SelectionPixels.h"
#include "platform/widgets/TestModalService.h"
#include "results/ResultFixtures.h"
#include "results/widgets/ResultsView.h"

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace ResultFixtures;

namespace {

// Lines whose positions 2, 5 and 9 hold "needle"; the others are long enough to wrap when asked.
LineList haystack()
{
    LineList lines;
    for (int i = 0; i < 12; ++i) {
        const bool hit = i == 2 || i == 5 || i == 9;
        lines.append(makeLine(100 + i * 10, QStringLiteral("line %1 ").arg(i) +
                                                QString(70, QLatin1Char('.')) +
                                                (hit ? QStringLiteral(" needle") : QStringLiteral(" hay"))));
    }
    return lines;
}

struct Bar
{
    explicit Bar(bool wrap = false, const LineList& shown = haystack()) : lines(shown)
    {
        view.resize(wrap ? 320 : 560, 200);
        view.show();
        view.setResultLines(lines);
        view.setWrap(wrap);
        QApplication::processEvents();
        view.doResize();
    }
    ResultsSummarySearchContainer& bar() const { return *view.findBar(); }
    QString summary() const { return bar().resultsSummaryTextArea()->toPlainText(); }
    bool enter() { return bar().resultsSearchField_KeyDown(QStringLiteral("\r")); }
    qint64 shownPosition() const { return bar().currentShowLine; }

    ScopedModalService modal;
    LineList lines;
    ResultsView view;
};

} // namespace

TEST(ResultsSummarySearchContainer, StartsEmptyWithItsControlsInPlace)
{
    ResultsSummarySearchContainer bar;
    bar.show();
    EXPECT_TRUE(bar.searchResults.isEmpty());
    EXPECT_EQ(bar.currentSearchIdx, -1);
    EXPECT_EQ(bar.currentShowLine, 0);
    EXPECT_TRUE(bar.resultsSearchField()->text().isEmpty());
    EXPECT_TRUE(bar.resultsSummaryTextArea()->toPlainText().isEmpty());
    EXPECT_EQ(bar.nextButton()->text(), "Next");
    EXPECT_EQ(bar.resultsSearchField()->geometry(), QRect(0, 0, 446, 20));
    EXPECT_EQ(bar.nextButton()->geometry(), QRect(460, 0, 80, 20));
    EXPECT_EQ(bar.resultsSummaryTextArea()->geometry(), QRect(0, 20, 540, 21));
    // Wider and taller: the field and the area grow, the button moves, the row keeps its height.
    bar.resize(640, 70);
    EXPECT_EQ(bar.resultsSearchField()->geometry(), QRect(0, 0, 546, 20));
    EXPECT_EQ(bar.nextButton()->geometry(), QRect(560, 0, 80, 20));
    EXPECT_EQ(bar.resultsSummaryTextArea()->geometry(), QRect(0, 20, 640, 51));
}

TEST(ResultsSummarySearchContainer, TheSummaryAreaDrawsItsSelectionOnlyWhileItHasTheFocus)
{
    Bar bar;
    QTextEdit* area = bar.bar().resultsSummaryTextArea();
    const auto drawnSelection = [area] { return drawnSelectionPixels(area); };
    bar.view.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar.view));
    area->setPlainText(QStringLiteral("selected text"));
    area->setFocus(Qt::MouseFocusReason);
    area->selectAll();
    ASSERT_TRUE(area->hasFocus());
    EXPECT_GT(drawnSelection(), 0) << "drawn while focused";

    bar.bar().resultsSearchField()->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(area->hasFocus());
    EXPECT_EQ(drawnSelection(), 0) << "hidden without the focus";
    EXPECT_TRUE(area->textCursor().hasSelection()) << "hidden, not dropped";

    area->setFocus(Qt::TabFocusReason);
    EXPECT_GT(drawnSelection(), 0) << "drawn again with the focus back";
}

TEST(ResultsSummarySearchContainer, WalksHitsForwardAndFromTheLastToTheFirst)
{
    for (bool wrap : {false, true}) {
        Bar bar(wrap);
        const LineManager& manager = *bar.view.viewer()->lineMngr;
        if (wrap) {
            ASSERT_GT(manager.getNumVScrollLines(), qint64(bar.lines.size())) << "the lines should wrap";
        }
        bar.bar().resultsSearchField()->setText(QStringLiteral("needle"));
        for (const qint64 position : {2, 5, 9, 2, 5, 9, 2}) {
            EXPECT_TRUE(bar.enter());
            EXPECT_EQ(bar.shownPosition(), position) << "wrap " << wrap;
            EXPECT_EQ(bar.summary(), bar.lines[position]->lineText);
            // The scroll bar counts rows: the hit's first row, or the last page when it lies there.
            const int row = int(manager.firstSubLineOfLine(position));
            EXPECT_EQ(bar.view.vertScrollBar()->value(), std::min(row, bar.view.vertScrollBar()->maximum()));
            bar.view.viewer()->relayout();
            const auto& frame = bar.view.viewer()->frame();
            EXPECT_LE(frame.first, row);
            EXPECT_GE(frame.last, row);
        }
        ASSERT_EQ(bar.bar().searchResults.size(), 3);
        EXPECT_EQ(bar.bar().searchResults[1], std::make_pair(qint64(5), qint64(0)));
    }
}

TEST(ResultsSummarySearchContainer, NextStepsOnlyAfterASearch)
{
    Bar bar;
    bar.bar().resultsSearchField()->setText(QStringLiteral("needle"));
    bar.bar().nextButton_Pressed();
    EXPECT_TRUE(bar.summary().isEmpty());
    EXPECT_EQ(bar.bar().currentSearchIdx, -1);
    bar.enter();
    bar.bar().nextButton_Pressed();
    EXPECT_EQ(bar.shownPosition(), 5);
    // A new search text drops the hits and empties the summary; the view stays where it is.
    const int value = bar.view.vertScrollBar()->value();
    bar.bar().resultsSearchField()->setText(QStringLiteral("hay"));
    EXPECT_TRUE(bar.bar().searchResults.isEmpty());
    EXPECT_EQ(bar.bar().currentSearchIdx, -1);
    EXPECT_TRUE(bar.summary().isEmpty());
    EXPECT_EQ(bar.view.vertScrollBar()->value(), value);
    bar.bar().nextButton_Pressed();
    EXPECT_TRUE(bar.summary().isEmpty());
}

TEST(ResultsSummarySearchContainer, SearchTextCases)
{
    struct Case
    {
        const char* pattern;
        qsizetype hits;
    } cases[] = {{"", 12}, {"needle", 3}, {"NEEDLE", 0}, {"e", 12}, {"^line 1[01]? ", 3}};
    for (const auto& c : cases) {
        Bar bar;
        bar.bar().resultsSearchField()->setText(QString::fromLatin1(c.pattern));
        bar.enter();
        EXPECT_EQ(bar.bar().searchResults.size(), c.hits) << c.pattern;
        if (c.hits == 0) {
            EXPECT_TRUE(bar.summary().isEmpty());
            EXPECT_EQ(bar.view.vertScrollBar()->value(), 0);
        }
    }
}

TEST(ResultsSummarySearchContainer, BadPatternIsReportedAndSearchedAgain)
{
    Bar bar;
    bar.bar().resultsSearchField()->setText(QStringLiteral("needle("));
    EXPECT_TRUE(bar.enter());
    ASSERT_EQ(bar.modal->messages.size(), 1);
    EXPECT_EQ(bar.modal->messages[0].title, "Uh-oh!");
    EXPECT_TRUE(bar.modal->messages[0].message.contains(QStringLiteral("offset")))
        << bar.modal->messages[0].message.toStdString();
    EXPECT_TRUE(bar.summary().isEmpty());
    bar.enter();
    EXPECT_EQ(bar.modal->messages.size(), 2);
}

TEST(ResultsSummarySearchContainer, LinesTheEngineCannotFinishAreToldAndTheOthersSearched)
{
    // PCRE2 gives up on (a+)+$ over forty letters a and a b at its match limit, on the result lines
    // of file lines 141 and 171; the hits of the others are stepped through as ever.
    LineList lines = haystack();
    const QString runaway = QString(40, QLatin1Char('a')) + QStringLiteral("b");
    lines[4] = makeLine(140, runaway);
    lines[7] = makeLine(170, runaway);
    Bar bar(false, lines);
    bar.bar().resultsSearchField()->setText(QStringLiteral("(a+)+$|needle"));
    EXPECT_TRUE(bar.enter());
    ASSERT_EQ(bar.modal->messages.size(), 1);
    EXPECT_EQ(bar.modal->messages[0].message,
              QStringLiteral("2 lines could not be searched: match limit exceeded (first at line 141)"));
    EXPECT_EQ(bar.shownPosition(), 2);
    EXPECT_EQ(bar.summary(), lines[2]->lineText);
    bar.enter();
    EXPECT_EQ(bar.shownPosition(), 5);
    ASSERT_EQ(bar.bar().searchResults.size(), 3);
    EXPECT_EQ(bar.modal->messages.size(), 1);
}

// A pattern whose every start reads to the end of a long line would keep the search for hours: the
// window shows the search going on and its Cancel ends it, with nothing moved and no hits held.
TEST(ResultsSummarySearchContainer, ALongSearchCanBeCancelled)
{
    LineList lines = haystack();
    lines[4] = makeLine(140, QString(1024 * 1024, QLatin1Char('a')));
    Bar bar(false, lines);
    const int top = bar.view.vertScrollBar()->value();
    bar.bar().resultsSearchField()->setText(QStringLiteral(R"((?=\w+\d))"));
    int progressShown = 0;
    bar.modal->onShowModal = [&](QWidget* window) {
        auto* progress = qobject_cast<QProgressDialog*>(window);
        ASSERT_TRUE(progress);
        ++progressShown;
        EXPECT_EQ(progress->objectName(), ResultsSummarySearchContainer::kProgressObjectName);
        EXPECT_EQ(progress->labelText(), ResultsSummarySearchContainer::kProgressText);
        // As the user does: the window's own Cancel button.
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), ResultsSummarySearchContainer::kCancelCaption);
        cancel->click();
    };
    EXPECT_TRUE(bar.enter());
    EXPECT_EQ(progressShown, 1);
    EXPECT_TRUE(bar.modal->messages.isEmpty());
    EXPECT_TRUE(bar.bar().searchResults.isEmpty());
    EXPECT_TRUE(bar.summary().isEmpty());
    EXPECT_EQ(bar.view.vertScrollBar()->value(), top);
    // The next Return searches again, and a pattern that finds its lines fast shows no progress.
    bar.bar().resultsSearchField()->setText(QStringLiteral("needle"));
    EXPECT_TRUE(bar.enter());
    EXPECT_EQ(bar.shownPosition(), 2);
    EXPECT_EQ(progressShown, 1);
}

TEST(ResultsSummarySearchContainer, ReturnInTheFieldStepsOnce)
{
    Bar bar;
    QLineEdit* field = bar.bar().resultsSearchField();
    field->setText(QStringLiteral("needle"));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(bar.bar().currentSearchIdx, 0);
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(bar.bar().currentSearchIdx, 1);
    // Return with Shift held is Return all the same: the next hit, from the last to the first.
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar.bar().currentSearchIdx, 2);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(bar.bar().currentSearchIdx, 0);
    EXPECT_FALSE(bar.bar().resultsSearchField_KeyDown(QStringLiteral("a")));
}

// New results drop the hits of the old ones; the summary and the position of the line it showed stay
// until a line is shown again, and the arrow steps go on from that position in the new lines.
TEST(ResultsSummarySearchContainer, NewResultsDropTheHitsAndLeaveTheShownLine)
{
    Bar bar;
    bar.bar().resultsSearchField()->setText(QStringLiteral("needle"));
    bar.enter();
    bar.enter();
    ASSERT_EQ(bar.shownPosition(), 5);
    const QString shown = bar.summary();
    LineList others;
    for (int i = 0; i < 8; ++i)
        others.append(makeLine(i, QStringLiteral("other %1").arg(i)));
    bar.view.setResultLines(others);
    EXPECT_TRUE(bar.bar().searchResults.isEmpty());
    EXPECT_EQ(bar.bar().currentSearchIdx, -1);
    EXPECT_EQ(bar.summary(), shown);
    EXPECT_EQ(bar.shownPosition(), 5);
    bar.bar().addShowLine();
    EXPECT_EQ(bar.shownPosition(), 6);
    EXPECT_EQ(bar.summary(), others[6]->lineText);
    // The same search text searches the new lines at the next Return.
    bar.enter();
    EXPECT_TRUE(bar.bar().searchResults.isEmpty());
}

TEST(ResultsSummarySearchContainer, ShowLineClampsToTheLines)
{
    Bar bar;
    struct Case
    {
        qint64 asked;
        qint64 shown;
    } cases[] = {{-5, 0}, {3, 3}, {11, 11}, {12, 11}, {999, 11}};
    for (const auto& c : cases) {
        bar.bar().showLine(c.asked);
        EXPECT_EQ(bar.shownPosition(), c.shown) << c.asked;
        EXPECT_EQ(bar.summary(), bar.lines[c.shown]->lineText);
    }
    bar.bar().addShowLine();
    EXPECT_EQ(bar.shownPosition(), 11);
    bar.bar().showLine(0);
    bar.bar().subShowLine();
    EXPECT_EQ(bar.shownPosition(), 0);
}

TEST(ResultsSummarySearchContainer, ArrowKeysShowTheLineOfTheTopRow)
{
    Bar bar(true);
    const LineManager& manager = *bar.view.viewer()->lineMngr;
    QScrollBar* vertical = bar.view.vertScrollBar();
    ASSERT_GT(vertical->maximum(), 3);
    for (int step = 1; step <= 3; ++step) {
        EXPECT_TRUE(bar.view.viewerKeyDown(Qt::Key_Down));
        EXPECT_EQ(vertical->value(), step);
        EXPECT_EQ(bar.shownPosition(), manager.lineOfSubLine(step));
    }
    vertical->setValue(0);
    bar.bar().showLine(4);
    // At the top the view stands still and the shown line steps up.
    EXPECT_TRUE(bar.view.viewerKeyDown(Qt::Key_Up));
    EXPECT_EQ(vertical->value(), 0);
    EXPECT_EQ(bar.shownPosition(), 3);
    EXPECT_TRUE(bar.view.viewerKeyDown(Qt::Key_Right));
    EXPECT_EQ(bar.view.horzScrollBar()->value(), 1);
    EXPECT_TRUE(bar.view.viewerKeyDown(Qt::Key_Left));
    EXPECT_TRUE(bar.view.viewerKeyDown(Qt::Key_Left));
    EXPECT_EQ(bar.view.horzScrollBar()->value(), 0);
    EXPECT_FALSE(bar.view.viewerKeyDown(Qt::Key_A));
}

// Wrap on or off lays the lines out again at the wrap width they have and shows them from the top.
TEST(ResultsSummarySearchContainer, TheWrapToggleShowsTheLinesFromTheTop)
{
    Bar bar;
    bar.bar().resultsSearchField()->setText(QStringLiteral("needle"));
    bar.enter();
    bar.enter(); // line 5 on top
    ASSERT_EQ(bar.view.vertScrollBar()->value(), 5);
    const LineManager& manager = *bar.view.viewer()->lineMngr;
    const qint64 width = manager.wrappedMaxLineWidth;
    // Narrower, with the layout the resize asks for still to come: the toggle does not measure.
    bar.view.resize(320, 200);
    bar.view.setWrap(true);
    EXPECT_EQ(manager.wrappedMaxLineWidth, width);
    EXPECT_TRUE(manager.wrappedEnabled);
    EXPECT_EQ(bar.view.vertScrollBar()->value(), 0);
    QApplication::processEvents();
    ASSERT_LT(manager.wrappedMaxLineWidth, width);
    ASSERT_GT(manager.getNumVScrollLines(), qint64(bar.lines.size()));
    bar.view.vertScrollBar()->setValue(7);
    bar.view.setWrap(false);
    EXPECT_EQ(bar.view.vertScrollBar()->value(), 0);
    EXPECT_EQ(manager.getNumVScrollLines(), qint64(bar.lines.size()));
}

// A resize lays the lines out again for the new width and leaves the scroll value where it was:
// the same row number, whichever line now stands there.
TEST(ResultsSummarySearchContainer, AResizeLeavesTheScrollValueAsItWas)
{
    Bar bar(true);
    const LineManager& manager = *bar.view.viewer()->lineMngr;
    QScrollBar* vertical = bar.view.vertScrollBar();
    vertical->setValue(7);
    const qint64 topLine = manager.lineOfSubLine(7);
    const qint64 rows = manager.getNumVScrollLines();
    bar.view.resize(250, 300);
    QApplication::processEvents();
    ASSERT_GT(manager.getNumVScrollLines(), rows);
    ASSERT_NE(manager.lineOfSubLine(7), topLine);
    EXPECT_EQ(vertical->value(), 7);
    EXPECT_EQ(bar.view.viewer()->currentVScrollValue, 7);
}

TEST(ResultsSummarySearchContainer, ANewFontWrapsTheLinesAgain)
{
    Bar bar(true);
    const LineManager& manager = *bar.view.viewer()->lineMngr;
    const qint64 rows = manager.getNumVScrollLines();
    const qint64 width = manager.wrappedMaxLineWidth;
    // What a saved preference does: the viewer takes the font; the view lays out on the next turn.
    const double before = bar.view.viewer()->textWidth;
    bar.view.viewer()->setFont(bar.view.viewer()->getFontName(), 30);
    ASSERT_GT(bar.view.viewer()->textWidth, before);
    QApplication::processEvents();
    EXPECT_LT(manager.wrappedMaxLineWidth, width);
    EXPECT_GT(manager.getNumVScrollLines(), rows);
}

TEST(ResultsSummarySearchContainer, ALineTooLongToLayOutIsShownCutWithANote)
{
    // A text edit takes minutes over a line of megabytes without a space: the summary shows its start.
    constexpr qsizetype max = ResultsSummarySearchContainer::kSummaryMaxChars;
    const QString& note = ResultsSummarySearchContainer::kCutNote;
    const QString pair = QString::fromUtf8("\U0001F600");
    const LineList lines{makeLine(0, QString(max, QLatin1Char('a'))),
                         makeLine(1, QString(3 * max, QLatin1Char('b')) + QStringLiteral("needle")),
                         makeLine(2, QString(max - 1, QLatin1Char('c')) + pair + QStringLiteral("tail"))};
    const QString expected[] = {lines[0]->lineText, QString(max, QLatin1Char('b')) + note.arg(2 * max + 6),
                                // The cut never splits a surrogate pair.
                                QString(max - 1, QLatin1Char('c')) + note.arg(6)};
    Bar bar(false, lines);
    for (int k = 0; k < 3; ++k) {
        bar.bar().showLine(k);
        EXPECT_EQ(bar.summary(), expected[k]) << k;
    }
    bar.bar().resultsSearchField()->setText(QStringLiteral("needle"));
    bar.enter();
    EXPECT_EQ(bar.summary(), expected[1]);
    bar.bar().showLine(0);
    DynamicResultsViewer& viewer = *bar.view.viewer();
    viewer.relayout();
    ASSERT_GE(viewer.frame().bounds.size(), 3);
    const auto& box = viewer.frame().bounds.at(2);
    bar.view.viewerMouseDown(qint64(box.topLeftX) + 5, qint64(box.topLeftY) + 2);
    EXPECT_EQ(bar.summary(), expected[2]);
}
