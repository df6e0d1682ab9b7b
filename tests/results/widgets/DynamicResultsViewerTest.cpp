#include "results/widgets/DynamicResultsViewer.h"

#include "app/MainWindowPreferencesState.h"
#include "app/widgets/ErrorMsgDialog.h"
#include "app/widgets/HtmlExperiment.h"
#include "logfile/DynamicBuffer.h"
#include "logfile/LineIndex.h"
#include "platform/Exceptions.h"
#include "platform/widgets/DarkAppearance.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/TestModalService.h"
#include "results/ResultFixtures.h"
#include "results/widgets/ResultsSummarySearchContainer.h"
#include "results/widgets/ResultsView.h"
#include "run/AnalysisRun.h"
#include "run/RunTestSupport.h"
#include "vars/VariableTable.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <functional>
#include <future>
#include <gtest/gtest.h>

using namespace ResultFixtures;

namespace {

// A results view as an analysis window shows it, on fixture lines, laid out now.
struct Host
{
    explicit Host(const LineList& lines = fixtureLines(), bool wrap = false,
                  QSize size = {ResultsView::kDesignWidth, ResultsView::kDesignHeight})
    {
        view.resize(size);
        view.show();
        view.setResultLines(lines);
        view.setWrap(wrap);
        settle();
    }
    void settle()
    {
        QApplication::processEvents();
        view.doResize();
        viewer()->relayout();
    }
    DynamicResultsViewer* viewer() const { return view.viewer(); }
    // A point inside the text area of drawn row k.
    QPoint rowPoint(int k) const
    {
        const auto& box = viewer()->frame().bounds.at(k);
        return QPoint(int(box.topLeftX) + 5, int(box.topLeftY) + 2);
    }
    QAction* action(QMenu& menu, const QString& caption) const
    {
        for (QAction* item : menu.actions())
            if (item->text() == caption)
                return item;
        return nullptr;
    }
    // Opens the contextual menu at row k and chooses caption.
    void choose(int k, const QString& caption)
    {
        QMenu menu;
        const QPoint at = rowPoint(k);
        ASSERT_TRUE(viewer()->Event_ConstructContextualMenu(&menu, at.x(), at.y()));
        QAction* item = action(menu, caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        EXPECT_FALSE(viewer()->Event_ContextualMenuItemSelected(item));
    }

    ScopedModalService modal;
    QList<qint64> gotoCalls;
    ResultsView view;
};

void openFile(Host& host, bool open = true)
{
    host.view.setFileViewLink({[open] { return open; },
                               [&host](qint64 line) {
                                   host.gotoCalls.append(line);
                                   return true;
                               }});
}

} // namespace

TEST(DynamicResultsViewer, MeasuresRowsAndCharacters)
{
    Host host;
    DynamicResultsViewer* viewer = host.viewer();
    const QFontMetricsF metrics(viewer->viewFont());
    EXPECT_DOUBLE_EQ(viewer->lineHeight, metrics.height() + 5);
    EXPECT_GT(viewer->textWidth, 0);
    // Rows that fit over the horizontal scroll bar.
    EXPECT_EQ(viewer->getPossibleDisplayableLines(), qint64((428 - 20 - 4) / viewer->lineHeight));
    EXPECT_NEAR(viewer->getPossibleDisplayWidth(20), (540 - 60) / viewer->textWidth, 1e-9);
    // Unwrapped, the vertical range is the lines less the rows that fit, never below 0.
    EXPECT_EQ(host.view.vertScrollBar()->maximum(), 0);
    EXPECT_EQ(host.view.horzScrollBar()->maximum(), host.view.longestLine());
}

TEST(DynamicResultsViewer, NarrowViewerStillLaysOut)
{
    Host host(fixtureLines(), true, {40, 200});
    // Narrower than three scroll bars: no characters fit, so nothing wraps and nothing hangs.
    EXPECT_LE(host.viewer()->getPossibleDisplayWidth(20), 0);
    EXPECT_EQ(host.viewer()->lineMngr->getNumVScrollLines(), qint64(fixtureLines().size()));
}

// With wrap on every character of a line can be read without scrolling: no wrapped row reaches
// past the right edge of the text area, however wide the line-number column is.
TEST(DynamicResultsViewer, WrappedRowsFitBesideTheLineNumbers)
{
    struct Case
    {
        qint64 lastLine;
        int width;
    };
    const Case cases[] = {{5, 560}, {12345, 560}, {1234567, 560}, {123456789, 560}, {1234567, 300}};
    for (const Case& c : cases) {
        const QString text = QString(QStringLiteral("0123456789")).repeated(40);
        Host host(LineList{makeLine(c.lastLine, text)}, true, {c.width, 500});
        const DynamicResultsViewer* viewer = host.viewer();
        const double textArea = double(viewer->width() - viewer->frame().lineNumberWidth);
        QString shown;
        for (const ResultsFrameRow& row : viewer->frame().rows) {
            ASSERT_FALSE(row.parts.isEmpty());
            const ResultsFramePart& end = row.parts.last();
            EXPECT_LE(end.x + end.width, textArea) << c.lastLine << " " << c.width;
            for (const ResultsFramePart& part : row.parts)
                shown += part.text;
        }
        EXPECT_GE(viewer->frame().rows.size(), 2) << c.lastLine;
        EXPECT_EQ(shown, text) << c.lastLine;
    }
}

// A tab takes the place of one character, as the wrap width and the horizontal scroll count it: a
// colour on the line moves none of its text, and a wrapped row with tabs fits the text area.
TEST(DynamicResultsViewer, TabsTakeOneCharacterWhereverTheColoursAre)
{
    struct Case
    {
        QString text;
        qint64 start;
        qint64 end;
    };
    const Case cases[] = {
        {QStringLiteral("ab\tcd\tERROR\tx"), 6, 10},
        {QStringLiteral("\t\tcoloured after tabs"), 2, 9},
        {QStringLiteral("2024-01-05\t10:00:01\tERROR\tdisk\t/dev/sda1\tfull\tof\tdata\tnow"), 20, 24},
    };
    for (const Case& c : cases) {
        const auto rowWidth = [](const ResultsFrameRow& row) {
            return row.parts.last().x + row.parts.last().width;
        };
        auto coloured = makeLine(0, c.text);
        colour(*coloured, c.start, c.end, kFore, kRed);
        Host plain(LineList{makeLine(0, c.text)});
        Host host(LineList{coloured});
        ASSERT_EQ(host.viewer()->frame().rows.size(), 1);
        // Each part starts on a whole pixel: they may differ by a pixel a part, not by a tab stop.
        EXPECT_NEAR(rowWidth(host.viewer()->frame().rows.at(0)), rowWidth(plain.viewer()->frame().rows.at(0)),
                    3.0)
            << c.text.toStdString();
        const double cell = host.viewer()->textWidth;
        EXPECT_NEAR(rowWidth(host.viewer()->frame().rows.at(0)), double(c.text.size()) * cell,
                    double(c.text.size()))
            << c.text.toStdString();

        Host wrapped(LineList{coloured}, true, {200, 500});
        const DynamicResultsViewer* viewer = wrapped.viewer();
        const double textArea = double(viewer->width() - viewer->frame().lineNumberWidth);
        for (const ResultsFrameRow& row : viewer->frame().rows)
            EXPECT_LE(rowWidth(row), textArea) << c.text.toStdString();
    }
}

// Parts of printable ASCII may be measured without shaping them; in any font each part is as wide
// as its text shaped, and a change of font measures anew.
TEST(DynamicResultsViewer, PartsAreAsWideAsTheirShapedText)
{
    auto coloured = makeLine(1, QStringLiteral("2024-01-05 10:00:01 ERROR AVAWAY To fi ffi -> == www"));
    colour(*coloured, 20, 25, kFore, kRed);
    const LineList lines{
        makeLine(0, QStringLiteral("GET /index.html HTTP/1.1\" 200 5123 \"Mozilla/5.0\"")),
        coloured,
        makeLine(2, QStringLiteral("caf\u00e9 na\u00efve \u65e5\u672c\u8a9e e\u0301 AV")),
        makeLine(3, QStringLiteral("tab\there and\tthere")),
    };
    Host host(lines);
    DynamicResultsViewer* viewer = host.viewer();
    for (const QString& family : {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                                  QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Serif")}) {
        host.view.applyFormat(family, 12, kBlue, kYellow);
        host.settle();
        const QFontMetricsF metrics(viewer->viewFont());
        int parts = 0;
        for (const ResultsFrameRow& row : viewer->frame().rows)
            for (const ResultsFramePart& part : row.parts) {
                EXPECT_EQ(part.width, metrics.horizontalAdvance(part.text))
                    << family.toStdString() << ": " << part.text.toStdString();
                ++parts;
            }
        EXPECT_GE(parts, 6) << family.toStdString();
    }
}

TEST(DynamicResultsViewer, HitTestOnWrappedLines)
{
    const LineList lines = fixtureLines();
    Host host(lines, true, {300, 500});
    DynamicResultsViewer* viewer = host.viewer();
    const LineManager& manager = *viewer->lineMngr;
    // The long line (position 4) spans several rows; every row finds that one line.
    const qint64 first = manager.firstSubLineOfLine(4);
    const qint64 rows = manager.subLinesOfLine(4);
    ASSERT_GE(rows, 3);
    host.view.vertScrollBar()->setValue(int(first));
    host.settle();
    // The row of the frame that shows the long line's first sub-line.
    const int top = int(first - viewer->frame().first);
    ASSERT_GE(top, 0);
    for (int k = top; k < top + rows; ++k) {
        const QPoint at = host.rowPoint(k);
        EXPECT_EQ(viewer->getLineForXY(at.x(), at.y()), lines[4]) << k;
    }
    const QPoint next = host.rowPoint(int(top + rows));
    EXPECT_EQ(viewer->getLineForXY(next.x(), next.y()), lines[5]);
    const auto& box = viewer->frame().bounds.at(top);
    // Edges belong to the box; the number column, the top pixel row and the space below do not.
    EXPECT_EQ(viewer->getLineForXY(box.topLeftX, box.topLeftY), lines[4]);
    EXPECT_EQ(viewer->getLineForXY(box.bottomRightX, double(box.bottomRightY)), lines[4]);
    EXPECT_EQ(viewer->getLineForXY(box.topLeftX - 1, box.topLeftY + 2), nullptr);
    EXPECT_EQ(viewer->getLineForXY(box.topLeftX + 5, 0), nullptr);
    EXPECT_EQ(viewer->getLineForXY(box.topLeftX + 5, 10000), nullptr);
    // A click shows the whole line in the find bar.
    host.view.viewerMouseDown(host.rowPoint(top + 1).x(), host.rowPoint(top + 1).y());
    EXPECT_EQ(host.view.findBar()->resultsSummaryTextArea()->toPlainText(), lines[4]->lineText);
}

TEST(DynamicResultsViewer, WheelStepsOneRow)
{
    LineList lines;
    for (int i = 0; i < 100; ++i)
        lines.append(makeLine(i, QStringLiteral("line %1").arg(i)));
    Host host(lines);
    QScrollBar* bar = host.view.vertScrollBar();
    ASSERT_GT(bar->maximum(), 3);
    struct Case
    {
        qint64 delta;
        int expected;
    } cases[] = {{1, 1}, {3, 2}, {120, 3}, {0, 3}, {-1, 2}, {-120, 1}, {-3, 0}, {-1, 0}};
    for (const auto& c : cases) {
        EXPECT_FALSE(host.viewer()->Event_MouseWheel(10, 10, 5, c.delta));
        EXPECT_EQ(bar->value(), c.expected) << c.delta;
        EXPECT_EQ(host.viewer()->currentVScrollValue, c.expected);
        EXPECT_EQ(host.viewer()->getMicroStart(), 0);
    }
    bar->setValue(bar->maximum());
    host.viewer()->Event_MouseWheel(0, 0, 0, 1);
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST(DynamicResultsViewer, PaintsColoursAndBackgrounds)
{
    auto line = makeLine(0, QStringLiteral("MMMMMMMMMM MMMMMMMMMM MMMMMMMMMM"));
    colour(*line, 0, 9, kFore, kRed);
    colourBoth(*line, 11, 20, kBlue, kYellow);
    Host host(LineList{line});
    DynamicResultsViewer* viewer = host.viewer();
    QImage image(viewer->size(), QImage::Format_ARGB32);
    viewer->render(&image);
    const ResultsFrame& frame = viewer->frame();
    ASSERT_EQ(frame.rows.size(), 1);
    const auto& parts = frame.rows[0].parts;
    ASSERT_EQ(parts.size(), 4);
    const int left = int(frame.lineNumberWidth);
    const int baseline = frame.rows[0].baseline;
    const auto countIn = [&](double x0, double x1, QRgb rgb) {
        int n = 0;
        for (int x = left + int(x0); x < left + int(x1); ++x)
            for (int y = baseline - int(viewer->lineHeight) + 5; y <= baseline; ++y)
                n += (image.pixel(x, y) & 0xFFFFFF) == (rgb & 0xFFFFFF);
        return n;
    };
    EXPECT_GT(countIn(parts[0].x, parts[0].x + parts[0].width, qRgb(255, 0, 0)), 0);
    EXPECT_GT(countIn(parts[2].x, parts[2].x + parts[2].width, qRgb(0, 0, 255)), 0);
    // The background covers its part and nothing of the plain part before it.
    EXPECT_GT(countIn(parts[2].x, parts[2].x + parts[2].width, qRgb(255, 255, 0)), 20);
    EXPECT_EQ(countIn(parts[1].x, parts[1].x + parts[1].width - 1, qRgb(255, 255, 0)), 0);
}

// A group with a text colour and a background that wraps onto the next row: that row goes on in
// the text colour alone, drawn with no background.
TEST(DynamicResultsViewer, AWrappedGroupKeepsItsTextColourAndLeavesItsBackgroundOnItsFirstRow)
{
    auto line = makeLine(0, QString(30, QLatin1Char('M')) + QString(80, QLatin1Char('W')));
    colourBoth(*line, 20, 59, kBlue, kYellow);
    Host host(LineList{line}, true, {300, 300});
    DynamicResultsViewer* viewer = host.viewer();
    const ResultsFrame& frame = viewer->frame();
    ASSERT_GE(frame.rows.size(), 2);
    const qint64 firstRowEnd = viewer->lineMngr->getLineBreakdowns(0, 0).first()->subLineEndIdx;
    ASSERT_GT(firstRowEnd, 20);
    ASSERT_LT(firstRowEnd, 59);
    // The coloured part at the end of the first row, and the one that begins the second.
    const ResultsFramePart& started = frame.rows[0].parts.last();
    EXPECT_EQ(started.fore, kBlue);
    EXPECT_EQ(started.back, kYellow);
    const ResultsFramePart& continued = frame.rows[1].parts.first();
    EXPECT_EQ(continued.fore, kBlue);
    EXPECT_FALSE(continued.back.has_value());
    QImage image(viewer->size(), QImage::Format_ARGB32);
    viewer->render(&image);
    const auto yellowIn = [&](int row) {
        int n = 0;
        for (int x = int(frame.lineNumberWidth); x < image.width(); ++x)
            for (int y = frame.rows[row].baseline - int(viewer->lineHeight) + 5;
                 y <= frame.rows[row].baseline; ++y)
                n += (image.pixel(x, y) & 0xFFFFFF) == (qRgb(255, 255, 0) & 0xFFFFFF);
        return n;
    };
    EXPECT_GT(yellowIn(0), 20);
    EXPECT_EQ(yellowIn(1), 0);
}

TEST(DynamicResultsViewer, ColoursChosenInTheFontDialogHoldUntilThePreferencesChange)
{
    Host host;
    DynamicResultsViewer* viewer = host.viewer();
    const Color preferred = viewer->getForeColor();
    host.view.applyFormat(viewer->getFontName(), 15, kGreen, kBlue);
    EXPECT_EQ(viewer->getForeColor(), kGreen);
    EXPECT_EQ(viewer->getBackColor(), kBlue);
    EXPECT_EQ(viewer->getFontSize(), 15);
    host.settle();
    QImage image(viewer->size(), QImage::Format_ARGB32);
    viewer->render(&image);
    EXPECT_EQ(image.pixelColor(viewer->width() - 2, viewer->height() - 2), kBlue.toQColor());
    viewer->processChange();
    EXPECT_EQ(viewer->getForeColor(), preferred);
    EXPECT_FALSE(viewer->colorsChosen());
}

TEST(DynamicResultsViewer, ClosedViewerLeavesThePreferenceListeners)
{
    MainWindowPreferencesState* prefs = MainWindowPreferencesState::getInstance();
    const qsizetype before = prefs->listenerCount();
    {
        QWidget window;
        auto* view = new ResultsView(&window);
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(prefs->listenerCount(), before + 1);
        EXPECT_TRUE(view->viewer()->isListening());
        window.close();
        EXPECT_EQ(prefs->listenerCount(), before);
        // Shown again, it follows the preferences again.
        window.show();
        QApplication::processEvents();
        EXPECT_EQ(prefs->listenerCount(), before + 1);
    }
    EXPECT_EQ(prefs->listenerCount(), before);
    // A preference change after the viewer is gone reaches no one and fails nothing.
    prefs->triggerChange();
}

TEST(DynamicResultsViewer, NewResultsDropOldHitBoxesAndHits)
{
    Host host;
    ResultsSummarySearchContainer* bar = host.view.findBar();
    bar->resultsSearchField()->setText(QStringLiteral("INFO"));
    bar->resultsSearchField_KeyDown(QStringLiteral("\r"));
    ASSERT_FALSE(bar->searchResults.isEmpty());
    ASSERT_FALSE(host.viewer()->displayedLineBounds.isEmpty());
    host.view.setResultLines(LineList());
    EXPECT_TRUE(host.viewer()->displayedLineBounds.isEmpty());
    EXPECT_TRUE(bar->searchResults.isEmpty());
    EXPECT_EQ(bar->currentSearchIdx, -1);
    // Nothing to step to or show, and nothing read out of range.
    bar->nextSearch();
    bar->addShowLine();
    bar->subShowLine();
    bar->showLine(3);
    EXPECT_EQ(bar->currentShowLine, 0);
    host.settle();
    EXPECT_EQ(host.viewer()->getLineForXY(100, 10), nullptr);
}

// The find bar moves the view and shows a hit in its summary; the lines drawn stay as they are.
TEST(DynamicResultsViewer, FindBarHitsLeaveTheDrawnLinesAsTheyAre)
{
    Host host;
    DynamicResultsViewer* viewer = host.viewer();
    // All the lines fit: the search moves nothing.
    ASSERT_EQ(host.view.vertScrollBar()->maximum(), 0);
    QImage before(viewer->size(), QImage::Format_ARGB32);
    viewer->render(&before);
    ResultsSummarySearchContainer* bar = host.view.findBar();
    bar->resultsSearchField()->setText(QStringLiteral("INFO"));
    bar->resultsSearchField_KeyDown(QStringLiteral("\r"));
    ASSERT_EQ(bar->searchResults.size(), 8);
    host.settle();
    QImage after(viewer->size(), QImage::Format_ARGB32);
    viewer->render(&after);
    EXPECT_TRUE(before == after);
}

// Until the frame of new results is laid out, the viewer still shows the rows of the old ones, and
// a click finds the line drawn where it lands; the new frame's boxes then find the new lines.
TEST(DynamicResultsViewer, NewResultsTakeTheHitBoxesOfTheirFirstFrame)
{
    const LineList before = fixtureLines();
    Host host(before);
    DynamicResultsViewer* viewer = host.viewer();
    const QPoint first = host.rowPoint(0);
    ASSERT_EQ(viewer->getLineForXY(first.x(), first.y()), before[0]);
    const LineList after{makeLine(900, QStringLiteral("a new line")),
                         makeLine(901, QStringLiteral("another"))};
    host.view.setResultLines(after);
    EXPECT_EQ(viewer->getLineForXY(first.x(), first.y()), before[0]);
    host.settle();
    EXPECT_EQ(viewer->getLineForXY(first.x(), first.y()), after[0]);
    const QPoint third = host.rowPoint(1) + QPoint(0, host.rowPoint(1).y() - first.y());
    EXPECT_EQ(viewer->getLineForXY(third.x(), third.y()), nullptr);
}

// With no lines the viewer draws nothing of its own, neither its background nor its column, and
// keeps the figures of the last frame that drew rows.
TEST(DynamicResultsViewer, NoLinesDrawNothingAndKeepTheFiguresOfTheLastRows)
{
    Host host;
    DynamicResultsViewer* viewer = host.viewer();
    host.view.applyFormat(viewer->getFontName(), viewer->getFontSize(), kGreen, kBlue);
    host.settle();
    const qint64 numberWidth = viewer->lineNumberWidth;
    const qint64 lineWidth = viewer->possibleDisplayLineWidth;
    ASSERT_GT(numberWidth, 0);
    QImage image(viewer->size(), QImage::Format_ARGB32);
    viewer->render(&image);
    ASSERT_EQ(image.pixelColor(viewer->width() - 2, viewer->height() - 2), kBlue.toQColor());
    host.view.clearResultLines();
    host.settle();
    EXPECT_TRUE(viewer->frame().rows.isEmpty());
    EXPECT_EQ(viewer->lineNumberWidth, numberWidth);
    EXPECT_EQ(viewer->possibleDisplayLineWidth, lineWidth);
    image.fill(Qt::magenta);
    viewer->render(&image);
    // What shows is what lies behind the viewer: the window's own background.
    EXPECT_EQ(image.pixelColor(viewer->width() - 2, viewer->height() - 2),
              viewer->palette().color(QPalette::Window));
    EXPECT_EQ(image.pixelColor(2, 2), viewer->palette().color(QPalette::Window));
}

TEST(DynamicResultsViewer, ContextMenuNeedsAnOpenFile)
{
    Host host;
    QMenu menu;
    host.viewer()->contextualMenuX = 7;
    EXPECT_FALSE(host.viewer()->Event_ConstructContextualMenu(&menu, 50, 10));
    EXPECT_TRUE(menu.actions().isEmpty());
    EXPECT_EQ(host.viewer()->contextualMenuX, 7);
    openFile(host);
    ASSERT_TRUE(host.viewer()->Event_ConstructContextualMenu(&menu, 50, 10));
    QStringList captions;
    for (QAction* item : menu.actions())
        captions.append(item->isSeparator() ? QStringLiteral("-") : item->text());
    EXPECT_EQ(captions, DynamicResultsViewer::contextualMenuCaptions());
    EXPECT_EQ(host.viewer()->contextualMenuX, 50);
    EXPECT_EQ(host.viewer()->contextualMenuY, 10);
}

TEST(DynamicResultsViewer, ContextMenuCopiesAndGoesToLines)
{
    const LineList lines = fixtureLines();
    Host host(lines, true, {300, 500});
    openFile(host);
    const qint64 wrappedRow = host.viewer()->lineMngr->firstSubLineOfLine(1) + 1;
    host.choose(int(wrappedRow), DynamicResultsViewer::kCopyLine);
    EXPECT_EQ(host.modal->clipboard, lines[1]->lineText);
    host.choose(0, DynamicResultsViewer::kGotoLine);
    EXPECT_EQ(host.gotoCalls, QList<qint64>{4});
    host.choose(0, DynamicResultsViewer::kCopyAll);
    QString expected;
    for (const auto& line : lines)
        expected += line->lineText + QLatin1Char('\n');
    EXPECT_EQ(host.modal->clipboard, expected);
    // Letter case of the caption does not matter.
    QAction upper(DynamicResultsViewer::kCopyLine.toUpper());
    host.viewer()->Event_ContextualMenuItemSelected(&upper);
    EXPECT_EQ(host.modal->clipboard, lines[0]->lineText);
}

// Copying all lines builds one text as large as the results: where the memory free would not hold it
// and leave what a run leaves, the copy says so and leaves the clipboard as it was, rather than take
// the last memory and have the program killed.
TEST(DynamicResultsViewer, CopyingAllLinesThatMemoryCannotHoldSaysSo)
{
    const LineList lines = fixtureLines();
    qint64 characters = 0;
    for (const auto& line : lines)
        characters += line->lineText.size() + 1;
    const qint64 textBytes = characters * qint64(sizeof(QChar));
    struct Case
    {
        qint64 freeBytes;
        bool copied;
    };
    const Case cases[] = {
        {-1, true}, {qint64(1) << 40, true}, {textBytes * 2, true}, {textBytes, false}, {0, false},
    };
    for (const Case& c : cases) {
        Host host(lines);
        openFile(host);
        host.modal->clipboard = QStringLiteral("kept");
        host.viewer()->setMemorySource([&c] { return c.freeBytes; });
        host.choose(0, DynamicResultsViewer::kCopyAll);
        if (c.copied) {
            EXPECT_EQ(host.modal->clipboard.size(), characters) << c.freeBytes;
            EXPECT_TRUE(host.modal->messages.isEmpty()) << c.freeBytes;
        } else {
            EXPECT_EQ(host.modal->clipboard, "kept") << c.freeBytes;
            ASSERT_EQ(host.modal->messages.size(), 1) << c.freeBytes;
            EXPECT_EQ(host.modal->messages[0].message,
                      DynamicResultsViewer::kCopyAllTooLarge.arg(lines.size())
                          .arg((textBytes + (1 << 20) - 1) >> 20))
                << c.freeBytes;
        }
    }
}

TEST(DynamicResultsViewer, ContextMenuBelowTheLinesOnlySaves)
{
    QTemporaryDir dir;
    Host host(LineList{makeLine(0, "a"), makeLine(1, "b"), makeLine(2, "c")});
    openFile(host);
    host.modal->clipboard = QStringLiteral("kept");
    QMenu menu;
    ASSERT_TRUE(host.viewer()->Event_ConstructContextualMenu(&menu, 100, 400));
    for (const QString& caption :
         {DynamicResultsViewer::kCopyLine, DynamicResultsViewer::kCopyAll, DynamicResultsViewer::kGotoLine}) {
        QAction item(caption);
        host.viewer()->Event_ContextualMenuItemSelected(&item);
    }
    EXPECT_EQ(host.modal->clipboard, "kept");
    EXPECT_TRUE(host.gotoCalls.isEmpty());
    const QString path = dir.filePath(QStringLiteral("out.txt"));
    host.modal->saveFileAnswers.push_back(path);
    QAction save(DynamicResultsViewer::kSaveAll);
    host.viewer()->Event_ContextualMenuItemSelected(&save);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("a\nb\nc\n"));
    ASSERT_EQ(host.modal->saveFileRequests.size(), 1);
    EXPECT_EQ(host.modal->saveFileRequests[0].initialPath, "searchResults.txt");
}

TEST(DynamicResultsViewer, SavingWritesAWholeFileOrReportsTheFailure)
{
    QTemporaryDir dir;
    const LineList lines = {makeLine(0, QStringLiteral("caf\u00e9 \u2019quoted\u2019")),
                            makeLine(1, QString())};
    Host host(lines);
    openFile(host);
    const QString path = dir.filePath(QStringLiteral("searchResults.txt"));
    host.modal->saveFileAnswers.push_back(path);
    host.choose(0, DynamicResultsViewer::kSaveAll);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), lines[0]->lineText + QStringLiteral("\n\n"));
    file.close();

    // Cancelled: nothing written, nothing shown.
    host.choose(0, DynamicResultsViewer::kSaveAll);
    EXPECT_TRUE(host.modal->modalWindows.isEmpty());

    // A folder that does not exist: the error dialog, and no file.
    QString shown;
    host.modal->onShowModal = [&shown](QWidget* window) {
        if (auto* dialog = qobject_cast<ErrorMsgDialog*>(window))
            shown = dialog->DetailsTextArea()->toPlainText();
    };
    const QString bad = dir.filePath(QStringLiteral("missing/folder/out.txt"));
    host.modal->saveFileAnswers.push_back(bad);
    host.choose(0, DynamicResultsViewer::kSaveAll);
    ASSERT_EQ(host.modal->modalWindows.size(), 1);
    EXPECT_EQ(host.modal->modalWindows[0].title, ErrorMsgDialog::kTitle);
    EXPECT_TRUE(shown.startsWith(DynamicResultsViewer::kSaveErrorPrefix)) << shown.toStdString();
    EXPECT_GT(shown.size(), DynamicResultsViewer::kSaveErrorPrefix.size());
    EXPECT_FALSE(QFile::exists(bad));
}

// The hits of a file search, handed over after the file was written over in place with the same
// size: saving or copying all lines gives one line per result, the message of what happened in
// place of each line the file no longer holds, never the pieces of other lines (and their line
// ends) that now stand at the old places.
TEST(DynamicResultsViewer, SavingAndCopyingTheHitsOfAFileWrittenOverGiveOneLinePerResult)
{
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("app.log"));
    QByteArray original;
    for (int i = 0; i < 3000; ++i)
        original += "2026-01-01 INFO n=" + QByteArray::number(i) + (i % 2 ? " user=alice\n" : " user=bob\n");
    const auto write = [&log](const QByteArray& bytes) {
        QFile file(log);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(original);
    DynamicBuffer buffer{QFileInfo(log)};
    const SearchResults hits = buffer.doSearch(0, buffer.getMaxFileLine(), QStringLiteral("user=(\\w+)"), {});
    ASSERT_EQ(hits.size(), 3000);
    write(original.mid(9) + original.left(9));
    Host host;
    openFile(host);
    host.view.setResultLines(ResultLines::fromHits(hits));
    const ManagedLines& shown = host.viewer()->lineMngr->managedLines;
    const QString saved = dir.filePath(QStringLiteral("saved.txt"));
    ASSERT_TRUE(DynamicResultsViewer::saveLines(shown, saved).isEmpty());
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString expected = QString(LineIndex::kWrittenOverReadMessage + QLatin1Char('\n')).repeated(3000);
    EXPECT_EQ(QString::fromUtf8(file.readAll()), expected);
    EXPECT_EQ(DynamicResultsViewer::allLinesText(shown), expected);
}

TEST(DynamicResultsViewer, HtmlViewShowsLinesAsText)
{
    const LineList lines = fixtureLines();
    Host host(lines);
    openFile(host);
    // Windows on screen: an HTML window's Edit menu is a hidden top-level widget of its own.
    auto shownWindows = [] {
        int shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            shown += widget->isVisible() ? 1 : 0;
        return shown;
    };
    const int before = shownWindows();
    host.choose(2, DynamicResultsViewer::kShowLineHtml);
    host.choose(0, DynamicResultsViewer::kShowAllHtml);
    QList<HtmlExperiment*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<HtmlExperiment*>(widget); window && window->isVisible())
            windows.append(window);
    ASSERT_EQ(shownWindows(), before + 2);
    ASSERT_EQ(windows.size(), 2);
    bool sawOne = false;
    bool sawAll = false;
    for (HtmlExperiment* window : windows) {
        EXPECT_EQ(window->windowTitle(), "HTML View of Results");
        const QString text = window->HTMLViewer1()->toPlainText();
        // The markup in the line is shown, not obeyed.
        EXPECT_TRUE(text.contains(QStringLiteral("<script>alert('x')</script> & friends")));
        sawOne = sawOne || !text.contains(QStringLiteral("disk /dev/sda1"));
        sawAll = sawAll || text.contains(QStringLiteral("disk /dev/sda1"));
        window->close();
    }
    EXPECT_TRUE(sawOne);
    EXPECT_TRUE(sawAll);
}

// The page writes each line's blanks and tabs as they are; shown as HTML, a run of them is one blank.
TEST(DynamicResultsViewer, HtmlViewShowsTheLinesAsHtmlShowsTheirText)
{
    const LineList lines = {std::make_shared<LineDescriptor>(0, 0, QStringLiteral("id    took=  5ms\tok")),
                            std::make_shared<LineDescriptor>(1, 20, QStringLiteral("  indented   twice ")),
                            std::make_shared<LineDescriptor>(2, 40, QStringLiteral("plain"))};
    Host host(lines);
    openFile(host);
    host.choose(0, DynamicResultsViewer::kShowAllHtml);
    HtmlExperiment* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<HtmlExperiment*>(widget); window && window->isVisible())
            shown = window;
    ASSERT_NE(shown, nullptr);
    QStringList texts;
    for (const QString& text : shown->HTMLViewer1()->toPlainText().split(QLatin1Char('\n')))
        texts.append(text.trimmed());
    EXPECT_TRUE(texts.contains(QStringLiteral("id took= 5ms ok"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("indented twice"))) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("plain")));
    shown->close();
}

// The window is on screen, still without a page, while its page is built.
TEST(DynamicResultsViewer, TheHtmlWindowIsShownBeforeItsPageIsBuilt)
{
    for (const QString& choice : {DynamicResultsViewer::kShowLineHtml, DynamicResultsViewer::kShowAllHtml}) {
        Host host(fixtureLines());
        openFile(host);
        QStringList seen;
        host.viewer()->setMemorySource([&seen] {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* window = qobject_cast<HtmlExperiment*>(widget); window && window->isVisible())
                    seen.append(window->windowTitle() + "|" + window->HTMLViewer1()->toPlainText());
            return qint64(-1);
        });
        host.choose(0, choice);
        EXPECT_EQ(seen, QStringList{"HTML View of Results|"}) << choice.toStdString();
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<HtmlExperiment*>(widget))
                window->close();
    }
}

// Every line is on the page unless memory would run short; then the page ends with a note.
TEST(DynamicResultsViewer, HtmlViewOfAllLinesStopsOnlyWhereMemoryWouldRunShort)
{
    const LineList lines = fixtureLines();
    const qint64 total = lines.size();
    struct Case
    {
        qint64 freeBytes;
        qint64 shown;
    } cases[] = {{-1, total}, {qint64(8) << 30, total}, {0, 1}};
    for (const Case& c : cases) {
        Host host(lines);
        openFile(host);
        host.viewer()->setMemorySource([&c] { return c.freeBytes; });
        host.choose(0, DynamicResultsViewer::kShowAllHtml);
        HtmlExperiment* shown = nullptr;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* window = qobject_cast<HtmlExperiment*>(widget); window && window->isVisible())
                shown = window;
        ASSERT_NE(shown, nullptr) << c.freeBytes;
        const QString text = shown->HTMLViewer1()->toPlainText();
        EXPECT_EQ(text.contains(QStringLiteral("Showing the first %1 of %2 lines.").arg(c.shown).arg(total)),
                  c.shown < total)
            << c.freeBytes;
        EXPECT_EQ(text.contains(lines.back()->lineText), c.shown == total) << c.freeBytes;
        EXPECT_TRUE(text.contains(lines.front()->lineText)) << c.freeBytes;
        shown->close();
    }
}

TEST(DynamicResultsViewer, SearchFindsEachMatchingLineOnce)
{
    LineList lines;
    for (int i = 0; i < 50000; ++i)
        lines.append(makeLine(i, i % 7 == 0 ? QStringLiteral("job %1 ERROR ERROR ERROR").arg(i)
                                            : QStringLiteral("job %1 error in lower case").arg(i)));
    Host host(lines);
    DynamicResultsViewer::SearchHits hits = {{99, 99}};
    host.viewer()->populateSearchResults(QStringLiteral("ERROR"), hits);
    ASSERT_EQ(hits.size(), (50000 + 6) / 7);
    for (qsizetype k = 0; k < hits.size(); ++k) {
        ASSERT_EQ(hits[k].first, k * 7);
        ASSERT_EQ(hits[k].second, 0);
    }
    host.viewer()->populateSearchResults(QString(), hits);
    EXPECT_EQ(hits.size(), 50000);
    EXPECT_THROW(host.viewer()->populateSearchResults(QStringLiteral("(unclosed"), hits), RegexException);
    EXPECT_TRUE(hits.isEmpty());
}

TEST(DynamicResultsViewer, SearchRightAfterAHandOverFindsWhatALaterSearchFinds)
{
    // Enough lines that the signatures are still being made on several threads when the first
    // searches run.
    LineList lines;
    for (int i = 0; i < 120000; ++i)
        lines.append(makeLine(
            i, QStringLiteral("job %1 took=%2ms %3").arg(i).arg(i % 997).arg(i % 5 ? "ok" : "ERROR")));
    const QStringList patterns = {"ERROR", "took=4\\d\\dms", "job 1\\d*7 ", "no such line"};
    Host host(lines);
    QList<DynamicResultsViewer::SearchHits> early;
    for (const QString& pattern : patterns) {
        DynamicResultsViewer::SearchHits hits;
        host.viewer()->populateSearchResults(pattern, hits);
        early.append(hits);
    }
    host.viewer()->waitForSearchIndex();
    QApplication::processEvents();
    ASSERT_TRUE(host.viewer()->hasSearchIndex());
    for (qsizetype p = 0; p < patterns.size(); ++p) {
        DynamicResultsViewer::SearchHits hits;
        host.viewer()->populateSearchResults(patterns[p], hits);
        EXPECT_EQ(hits, early[p]) << patterns[p].toStdString();
    }
    EXPECT_EQ(early[0].size(), 120000 / 5);
    EXPECT_TRUE(early[3].isEmpty());
}

TEST(DynamicResultsViewer, ColoursFollowTheAppearanceAtEveryFrame)
{
    MainWindowPreferencesState* prefs = MainWindowPreferencesState::getInstance();
    const Color lightFore = prefs->logViewFontLMFColor;
    const Color darkFore = prefs->logViewFontDMFColor;
    prefs->logViewFontLMFColor = kRed;
    prefs->logViewFontDMFColor = kGreen;
    Host host;
    DarkAppearance::setOverride(true);
    EXPECT_EQ(host.viewer()->getForeColor(), kGreen);
    host.settle();
    EXPECT_EQ(host.viewer()->frame().rows.at(2).parts.first().fore, kGreen);
    DarkAppearance::setOverride(false);
    EXPECT_EQ(host.viewer()->getForeColor(), kRed);
    DarkAppearance::setOverride(std::nullopt);
    prefs->logViewFontLMFColor = lightFore;
    prefs->logViewFontDMFColor = darkFore;
}

TEST(DynamicResultsViewer, TakesTheRunsHandOver)
{
    Host host;
    const LineList lines = fixtureLines();
    host.view.setResultLines(ResultLines::fromHits(hitsOf(lines)));
    EXPECT_EQ(host.view.resultCount(), qint64(lines.size()));
    EXPECT_EQ(host.viewer()->lineMngr->managedLines.lineAt(3).get(), lines[3].get());
    // The longest line the run found is the horizontal range, as if the view had found it.
    qint64 longest = 0;
    for (const auto& line : lines)
        longest = std::max<qint64>(longest, line->lineText.size());
    EXPECT_EQ(host.view.longestLine(), longest);
    EXPECT_EQ(host.view.horzScrollBar()->maximum(), longest);
    host.view.setResultLines(ResultLines::none());
    EXPECT_EQ(host.view.resultCount(), 0);
}

namespace {

// A log of numbered lines that each begin with a time stamp, whose file is written over in place
// (as a shell's ">" or a rotation's copy-and-truncate does) while its buffer keeps reading it.
struct ChangingLog
{
    explicit ChangingLog(int count)
    {
        for (int i = 0; i < count; ++i)
            original += "2026-01-01T10:" + QByteArray::number(10 + i % 50) + ":00.000 [worker-" +
                        QByteArray::number(i % 7) + "] INFO user=<" + (i % 2 ? "peggy.s" : "alice.b") +
                        "> ip=::1 bytes=" + QByteArray::number(0xdbd9d74 + i, 16) + '\n';
        write(original);
        buffer = std::make_shared<DynamicBuffer>(QFileInfo(path), 1000);
    }
    void write(const QByteArray& bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The same size, every line at another place: no block of the file holds what it held.
    void writeOver() const { write(original.mid(9) + original.left(9)); }

    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("app.log"));
    QByteArray original;
    std::shared_ptr<DynamicBuffer> buffer;
};

// Runs the whole tree over the log on a thread of its own, as the Run command does; the error lines.
QStringList runOver(const std::shared_ptr<MyTreeViewNode>& root, const ChangingLog& log,
                    const ActionTreeNode::List& kinds)
{
    AnalysisRun::Setup setup;
    setup.tree = RunSnapshot::take(root);
    setup.variables = std::make_shared<VariableTable>();
    setup.commandHandlers = kinds;
    setup.fileBuffer = log.buffer;
    AnalysisRun run(std::move(setup));
    const QStringList errors = std::async(std::launch::async, [&run] {
                                   searchStats stats;
                                   return run.execute(stats);
                               }).get();
    run.commit({});
    return errors;
}

// The texts the last frame drew, row by row.
QStringList rowTexts(const Host& host)
{
    QStringList rows;
    for (const ResultsFrameRow& row : host.viewer()->frame().rows) {
        QString text;
        for (const ResultsFramePart& part : row.parts)
            text += part.text;
        rows.append(text);
    }
    return rows;
}

// Every row shows the start of the message and nothing else; as many rows as fit are drawn.
void expectOnlyMessages(const Host& host, qsizetype lines, const std::string& what)
{
    const QStringList rows = rowTexts(host);
    EXPECT_EQ(rows.size(), std::min<qsizetype>(lines, host.viewer()->getPossibleDisplayableLines() + 1))
        << what;
    for (const QString& row : rows) {
        EXPECT_TRUE(row.size() >= 20 && LineIndex::kWrittenOverReadMessage.startsWith(row))
            << what << ": " << row.toStdString();
    }
    for (qint64 i = 0; i < std::min<qint64>(lines, 10); ++i) {
        EXPECT_EQ(host.viewer()->lineMngr->layoutLineAt(i)->lineText, LineIndex::kWrittenOverReadMessage)
            << what;
    }
}

QString messages(qsizetype lines)
{
    return QString(LineIndex::kWrittenOverReadMessage + QLatin1Char('\n')).repeated(lines);
}

HtmlExperiment* shownHtmlWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<HtmlExperiment*>(widget); window && window->isVisible())
            return window;
    return nullptr;
}

// The find bar's search of the viewer's lines: the positions it found.
QList<qint64> findBarHits(Host& host, const QString& pattern)
{
    ResultsSummarySearchContainer& bar = *host.view.findBar();
    bar.resultsSearchField()->setText(pattern);
    bar.resultsSearchField_KeyDown(QStringLiteral("\r"));
    QList<qint64> found;
    for (const auto& hit : bar.searchResults)
        found.append(hit.first);
    return found;
}

QList<qint64> allPositions(qsizetype lines)
{
    QList<qint64> positions;
    for (qsizetype i = 0; i < lines; ++i)
        positions.append(i);
    return positions;
}

} // namespace

// A child search whose mapping writes its match in upper case keeps of each line only what the
// mapping changed, between a start and an end it shares with its parent's line. Once the file is
// written over in place, every way of reading those lines shows the message of what happened, as
// the viewer does: never the mapping's edits spliced into it.
TEST(DynamicResultsViewerChangedFile, AChildSearchsMappedLinesOfAFileWrittenOverShowOnlyTheMessage)
{
    constexpr qsizetype kLines = 300;
    ChangingLog log(kLines);
    const ActionTreeNode::List kinds = allPrototypes();
    auto root = treeNode("Root File");
    auto users = addChild(root, searchNode("user="));
    auto ips = addChild(users, searchNode("ip=", mapping({group("$0", {item("upp")})}, kinds)));
    ASSERT_TRUE(runOver(root, log, kinds).isEmpty());
    const SearchResults hits = ips->getSearchDescriptor()->getResults();
    ASSERT_EQ(hits.size(), kLines);
    QString text;
    ASSERT_EQ(hits.text(1, text), QString::fromLatin1(log.original.split('\n')[1]).toUpper());
    ASSERT_EQ(hits.runsWithRecords(), 0);

    log.writeOver();
    Host host(LineList(), false, {1400, 500});
    openFile(host);
    host.view.setResultLines(ResultLines::fromHits(hits));
    host.settle();
    expectOnlyMessages(host, kLines, "the view");
    const ManagedLines& shown = host.viewer()->lineMngr->managedLines;
    EXPECT_EQ(DynamicResultsViewer::allLinesText(shown), messages(kLines));
    host.choose(0, DynamicResultsViewer::kCopyAll);
    EXPECT_EQ(host.modal->clipboard, messages(kLines));
    const QString saved = log.dir.filePath(QStringLiteral("saved.txt"));
    host.modal->saveFileAnswers.push_back(saved);
    host.choose(0, DynamicResultsViewer::kSaveAll);
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), messages(kLines));
    host.choose(0, DynamicResultsViewer::kShowAllHtml);
    HtmlExperiment* html = shownHtmlWindow();
    ASSERT_NE(html, nullptr);
    EXPECT_EQ(html->HTMLViewer1()->toPlainText().trimmed() + QLatin1Char('\n'), messages(kLines));
    html->close();
    EXPECT_EQ(findBarHits(host, QStringLiteral("USER=|IP=")), QList<qint64>());
    EXPECT_EQ(findBarHits(host, QStringLiteral("reload it to see")), allPositions(kLines));
    EXPECT_EQ(host.view.findBar()->resultsSummaryTextArea()->toPlainText(),
              LineIndex::kWrittenOverReadMessage);
    expectOnlyMessages(host, kLines, "the view at the end");
}

// The view has drawn the hits of a run; then the file is written over in place. Once a read of the
// lines finds that (Copy all, Save all, the find bar), the view's next frame shows the message on
// its rows too, without laying the lines out again, as the read itself does.
TEST(DynamicResultsViewerChangedFile, TheViewShowsTheMessageAsSoonAsAReadFindsTheChange)
{
    constexpr qsizetype kLines = 400;
    struct Case
    {
        const char* finder;
        std::function<void(Host&, const ChangingLog&)> find;
    };
    const Case cases[] = {
        {"Copy all lines",
         [](Host& host, const ChangingLog&) {
             host.choose(0, DynamicResultsViewer::kCopyAll);
             EXPECT_EQ(host.modal->clipboard, messages(kLines));
         }},
        {"Save all lines",
         [](Host& host, const ChangingLog& log) {
             const QString saved = log.dir.filePath(QStringLiteral("saved.txt"));
             host.modal->saveFileAnswers.push_back(saved);
             host.choose(0, DynamicResultsViewer::kSaveAll);
             QFile file(saved);
             ASSERT_TRUE(file.open(QIODevice::ReadOnly));
             EXPECT_EQ(QString::fromUtf8(file.readAll()), messages(kLines));
         }},
        {"the find bar",
         [](Host& host, const ChangingLog&) {
             EXPECT_EQ(findBarHits(host, QStringLiteral("user=<peggy")), QList<qint64>());
             EXPECT_EQ(findBarHits(host, QStringLiteral("has changed since")), allPositions(kLines));
         }},
    };
    for (const Case& c : cases) {
        ChangingLog log(kLines);
        const SearchResults hits =
            log.buffer->doSearch(0, log.buffer->getMaxFileLine(), QStringLiteral("user=<(\\w+)"), {});
        ASSERT_EQ(hits.size(), kLines);
        Host host(LineList(), false, {1400, 500});
        openFile(host);
        host.view.setResultLines(ResultLines::fromHits(hits));
        host.settle();
        host.viewer()->waitForSearchIndex();
        QApplication::processEvents();
        const QStringList before = rowTexts(host);
        ASSERT_FALSE(before.isEmpty());
        ASSERT_TRUE(before[0].startsWith(QLatin1String("2026-01-01T10:10:00.000 [worker-0] INFO")))
            << before[0].toStdString();

        log.writeOver();
        c.find(host, log);
        QApplication::processEvents();
        expectOnlyMessages(host, kLines, c.finder);
    }
}

// A second run without Reload over a file written over with lines of the same lengths: its search
// matches the new bytes, and the lines it found are not the ones the file was indexed with. The
// run says so, and the view shows the message for each line, never the text the file had when the
// lines of the first run were shown.
TEST(DynamicResultsViewerChangedFile, ASecondRunOverAFileWrittenOverSaysSoInsteadOfShowingTheOldLines)
{
    constexpr qsizetype kLines = 200;
    ChangingLog log(kLines);
    const ActionTreeNode::List kinds = allPrototypes();
    auto root = treeNode("Root File");
    auto peggy = addChild(root, searchNode("user=<peggy"));
    ASSERT_TRUE(runOver(root, log, kinds).isEmpty());
    Host host(LineList(), false, {1400, 500});
    openFile(host);
    host.view.setResultLines(ResultLines::fromHits(peggy->getSearchDescriptor()->getResults()));
    host.settle();
    ASSERT_TRUE(rowTexts(host).value(0).contains(QLatin1String("user=<peggy.s>")));

    // Every line keeps its length: the search finds no line that starts elsewhere.
    QByteArray swapped = log.original;
    swapped.replace("peggy.s", "-------").replace("alice.b", "peggy.s");
    log.write(swapped);
    const QStringList errors = runOver(root, log, kinds);
    EXPECT_TRUE(errors.contains(LineIndex::kWrittenOverMessage)) << errors.join(" | ").toStdString();
    const SearchResults hits = peggy->getSearchDescriptor()->getResults();
    ASSERT_EQ(hits.size(), kLines / 2);
    host.view.setResultLines(ResultLines::fromHits(hits));
    host.settle();
    expectOnlyMessages(host, kLines / 2, "the view");
    EXPECT_EQ(DynamicResultsViewer::allLinesText(host.viewer()->lineMngr->managedLines),
              messages(kLines / 2));
}
