/*
 * Drives the main window through its controls, canvases, menus and command line, mostly on lines
 * held in memory. The fixture puts its own open function in place, so opens and searches still run
 * as the window's background jobs; a test waits for the job and lays the view out again before it
 * reads frames. Messages, the clipboard and file choices go to the modal service's double, where
 * tests read or preset them. The open function and the analysis hook are shared by the process, so
 * the fixture resets both after each test, once its window is gone.
 */
#include "logview/mainWindow.h"
#include "MemoryLineSource.h"
#include "logview/GotoLineWindow.h"
#include "logview/LogFileOpener.h"
#include "logview/LogSummaryCanvas.h"
#include "logview/LogSummaryCanvasOverlay.h"
#include "logview/LogViewCanvas.h"
#include "logview/MainMenuBar.h"
#include "logview/ZoomCanvas.h"
#include "platform/widgets/TestModalService.h"

#include "platform/Exceptions.h"
#include "platform/widgets/MenuTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QThread>
#include <QToolButton>
#include <gtest/gtest.h>
#include <numeric>

namespace {

QStringList makeLines(int count, const QString& prefix = QStringLiteral("line "))
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(prefix + QString::number(i));
    return lines;
}

// A main window whose files open from memory, answered by the modal service's test double.
class MainWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window runs this function on a worker thread. open() fills the map before it starts
        // the job and waits for the job's end, so the two threads do not use it at once. An
        // unknown path throws, which is how the tests get a file that fails to open.
        LogFileOpener::setOpenFunction([this](const QString& path, BackgroundJob::State&) -> OpenedLogFile {
            if (!files.contains(path))
                throw IOException(QStringLiteral("Cannot open ") + path);
            lastSource = std::make_shared<MemoryLineSource>(files.value(path));
            return {nullptr, lastSource};
        });
        window = std::make_unique<mainWindow>();
        window->show();
    }
    void TearDown() override
    {
        // The window goes first, while the functions its jobs may call are still in place. Both
        // are static: left set, the open function would point to a fixture that is gone, and the
        // hook to a finished test's local variables.
        window.reset();
        LogFileOpener::setOpenFunction({});
        mainWindow::openRegexWindowHook = {};
    }

    void open(const QString& path, QStringList lines)
    {
        files.insert(path, std::move(lines));
        window->openFile(path);
        window->waitForBackgroundWork();
        window->LogViewCanvas1()->relayout();
    }
    void search(const QString& pattern)
    {
        window->logSearchField()->setText(pattern);
        window->searchApplyButton_Pressed();
        window->waitForBackgroundWork();
    }
    qint64 top() const { return window->VScrollBar()->value(); }
    // Presses the step-down button that many times, the view laid out after each.
    // The characters one row of the log view holds, once it is laid out.
    qint64 charactersPerRow()
    {
        // The width comes from the layout, hence the relayout before the read. Tests build lines
        // from this number, such as perRow * 3 for a line of three rows, so they hold for whatever
        // font the machine has.
        LogViewCanvas* view = window->LogViewCanvas1();
        view->relayout();
        return view->possibleDisplayLineWidth;
    }

    void stepDown(qint64 times)
    {
        // A press moves the view by one row of a wrapped top line, and by a line once its rows are
        // used up. The layout in between brings the row count up to date for the next press; zero
        // presses do nothing.
        for (qint64 step = 0; step < times; ++step) {
            window->stepDownButton_Pressed();
            window->LogViewCanvas1()->relayout();
        }
    }

    ScopedModalService modal;
    QHash<QString, QStringList> files;
    std::shared_ptr<MemoryLineSource> lastSource;
    std::unique_ptr<mainWindow> window;
};

} // namespace

TEST_F(MainWindowTest, OpensWithItsStartingLayout)
{
    // The view is 20 pixels narrower than the content area, which leaves the column at x 580 to
    // the vertical scroll bar and the step buttons. An index of -1 stands for no current hit.
    EXPECT_EQ(window->contentArea()->size(), QSize(600, 400));
    EXPECT_EQ(window->LogViewCanvas1()->geometry(), QRect(0, 20, 580, 377));
    EXPECT_EQ(window->VScrollBar()->x(), 580);
    EXPECT_EQ(window->stepUp()->x(), 580);
    EXPECT_TRUE(window->lineNumberCheckBox()->isChecked());
    EXPECT_FALSE(window->wrapCheckBox()->isChecked());
    EXPECT_FALSE(window->lineOverviewCheckBox()->isChecked());
    EXPECT_FALSE(window->searchCheckBox()->isChecked());
    EXPECT_FALSE(window->LogSummaryCanvas1()->isVisible());
    EXPECT_FALSE(window->logSearchField()->isVisible());
    EXPECT_EQ(window->logSearchField()->text(), QStringLiteral("Enter Search Here"));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Skelvane"));
    EXPECT_EQ(window->currentSearchIdx, -1);
    EXPECT_EQ(window->LogViewCanvas1()->tabSpaces, QStringLiteral("    "));
}

// The window opens with the focus on the vertical scroll bar. Tab goes round the log view, its
// horizontal scroll bar, the four boxes and the pattern field; the step buttons take the focus
// from a click only, and the search buttons not at all.
TEST_F(MainWindowTest, FocusStartsOnTheVerticalScrollBarAndTabPassesTheButtonsBy)
{
    EXPECT_EQ(window->focusWidget(), window->VScrollBar());
    // The pattern field is hidden at the start, and a hidden widget takes no focus, so the search
    // box is ticked before the Tab round. The window must be active too, as
    // QApplication::focusWidget() is null while no window of the application is.
    window->searchCheckBox()->setChecked(true);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->LogViewCanvas1()->setFocus();
    QStringList chain;
    // Eight stops for seven controls: the eighth has to be the log view again, which proves that
    // the round closes.
    for (int i = 0; i < 8; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        chain << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(chain,
              (QStringList{"LogViewCanvas1", "HScrollBar", "wrapCheckBox", "lineNumberCheckBox",
                           "lineOverviewCheckBox", "searchCheckBox", "logSearchField", "LogViewCanvas1"}));
    for (QToolButton* button : {window->stepUp(), window->stepDownButton()}) {
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_TRUE(button->hasFocus()) << button->objectName().toStdString();
    }
}

// White with black text, in the light and the dark appearance alike.
TEST_F(MainWindowTest, TheSearchFieldIsWhiteWithBlackTextInEitherAppearance)
{
    // The palette belongs to the whole application, so the old one is kept here and put back at
    // the end, or later tests would run in the dark colours.
    const QPalette before = QApplication::palette();
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xE0, 0xE0, 0xE0));
    dark.setColor(QPalette::Base, QColor(0x30, 0x30, 0x30));
    dark.setColor(QPalette::Text, QColor(0xE0, 0xE0, 0xE0));
    // A palette holds separate colours for each group, so a field that is white while active could
    // still turn dark in an inactive window.
    auto expectWhiteAndBlack = [](const QLineEdit* field, const char* when) {
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            EXPECT_EQ(field->palette().color(group, QPalette::Base), QColor(Qt::white)) << when << group;
            EXPECT_EQ(field->palette().color(group, QPalette::Text), QColor(Qt::black)) << when << group;
        }
    };
    expectWhiteAndBlack(window->logSearchField(), "light");
    QApplication::setPalette(dark);
    // Delivers the events posted by the palette change, so that the field is read after the window
    // has reacted to it.
    QCoreApplication::sendPostedEvents();
    expectWhiteAndBlack(window->logSearchField(), "turned dark");
    {
        mainWindow openedDark;
        expectWhiteAndBlack(openedDark.logSearchField(), "opened dark");
    }
    QApplication::setPalette(before);
    QCoreApplication::sendPostedEvents();
}

TEST_F(MainWindowTest, TheSearchFieldTakesAPatternOfAnyLengthWhole)
{
    // A comment of 40 000 characters before the word: cut at 32 767 characters, the pattern
    // would no longer compile.
    const QString pattern =
        QStringLiteral("(?#") + QString(40000, QLatin1Char('c')) + QStringLiteral(")needle");
    open(QStringLiteral("/logs/long.log"), {QStringLiteral("hay"), QStringLiteral("a needle here")});
    window->searchCheckBox()->setChecked(true);
    QLineEdit* field = window->logSearchField();
    field->clear();
    // insert() takes the text as typing does and cuts it at the field's maximum length, which is
    // 32767 in a QLineEdit left at its default. The pattern is 3 + 40000 + 7 = 40010 characters
    // long, and a cut would drop the closing bracket of the comment and the word.
    field->insert(pattern);
    EXPECT_EQ(field->text(), pattern);
    window->searchApplyButton_Pressed();
    window->waitForBackgroundWork();
    EXPECT_TRUE(modal->messages.isEmpty());
    EXPECT_EQ(window->searchResultList, (std::vector<qint64>{1}));
}

TEST_F(MainWindowTest, TheContentAreaLiesBetween64By64And32000By32000)
{
    window->resize(40000, 40000);
    EXPECT_EQ(window->contentArea()->size(), QSize(32000, 32000));
    window->resize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(window->contentArea()->size(), QSize(64, 64));
}

TEST_F(MainWindowTest, OverviewAndSearchGiveTheirBandsBackExactly)
{
    // Overview takes 62 pixels of width, 580 - 518, and search 26 of height, 377 - 351. The window
    // grows by 100 and 50 while both are on, so what comes back at the end is 580 + 100 and 377 +
    // 50: the bands must be added to the present size, not an earlier size restored.
    window->lineOverviewCheckBox()->setChecked(true);
    EXPECT_EQ(window->LogViewCanvas1()->width(), 518);
    EXPECT_EQ(window->VScrollBar()->x(), 518);
    EXPECT_TRUE(window->LogSummaryCanvas1()->isVisible());
    EXPECT_TRUE(window->LogSummaryCanvasOverlay1()->isEnabled());
    window->searchCheckBox()->setChecked(true);
    EXPECT_EQ(window->LogViewCanvas1()->size(), QSize(518, 351));
    EXPECT_TRUE(window->searchApplyButton()->isVisible());
    window->resize(window->width() + 100, window->height() + 50);
    window->lineOverviewCheckBox()->setChecked(false);
    window->searchCheckBox()->setChecked(false);
    EXPECT_EQ(window->LogViewCanvas1()->size(), QSize(680, 427));
    EXPECT_EQ(window->VScrollBar()->x(), 680);
    EXPECT_FALSE(window->logSearchField()->isVisible());
}

TEST_F(MainWindowTest, WithOverviewTheScrollBarAndStepButtonsLieOverTheStripsLeftPart)
{
    // The strip never moves; the scroll bar and the step buttons go to the log view's right edge,
    // over the strip's left part, and the search bar keeps its places at the window's right edge.
    struct Case
    {
        bool overview;
        bool search;
        int widthChange;
    };
    const Case cases[] = {{true, true, 0}, {true, false, 0}, {false, true, 0}, {true, true, 240}};
    // The end of the loop puts boxes and width back, so the width changes do not add up over the
    // cases. Places are computed from the content size: at 600 wide the strip starts at 518, and
    // the scroll bar's column is at 518 with the overview or 580 without.
    for (const Case& c : cases) {
        window->resize(window->width() + c.widthChange, window->height());
        window->lineOverviewCheckBox()->setChecked(c.overview);
        window->searchCheckBox()->setChecked(c.search);
        QWidget* content = window->contentArea();
        const int width = content->width();
        const int height = content->height();
        ASSERT_EQ(width, 600 + c.widthChange);
        const QRect strip = window->LogSummaryCanvas1()->geometry();
        const QRect view = window->LogViewCanvas1()->geometry();
        EXPECT_EQ(strip, QRect(width - 82, 20, 62, height - 20));
        EXPECT_EQ(window->LogSummaryCanvas1()->isVisible(), c.overview);
        EXPECT_EQ(view.width(), c.overview ? width - 82 : width - 20);
        const int column = view.x() + view.width();
        EXPECT_EQ(window->VScrollBar()->geometry(), QRect(column, 46, 19, height - 100));
        EXPECT_EQ(window->stepUp()->geometry(), QRect(column, 18, 24, 24));
        EXPECT_EQ(window->stepDownButton()->geometry(), QRect(column, height - 51, 24, 24));
        for (QWidget* control :
             {static_cast<QWidget*>(window->VScrollBar()), static_cast<QWidget*>(window->stepUp()),
              static_cast<QWidget*>(window->stepDownButton())}) {
            const std::string name = control->objectName().toStdString();
            // Without the overview the column starts at width - 20, just right of the strip's last
            // pixel at width - 21, so the two touch and do not overlap.
            EXPECT_EQ(control->geometry().intersects(strip), c.overview) << name;
            // Made after the strip, so it lies on top of it.
            EXPECT_EQ(content->childAt(control->geometry().center()), control) << name;
        }
        // The scroll bar lies beside the view, over the strip, so no part of the view is covered
        // and wrapped text may use its whole width.
        EXPECT_EQ(window->logViewCoveredRight(), 0);

        const int bar = height - 27;
        const QList<std::pair<QWidget*, QRect>> searchBar = {
            {window->logSearchField(), QRect(0, bar, width - 197, 27)},
            {window->searchApplyButton(), QRect(width - 185, bar, 32, 27)},
            {window->searchNxtButton(), QRect(width - 141, bar, 32, 27)},
            {window->searchPrvButton(), QRect(width - 97, bar, 32, 27)}};
        for (const auto& [control, place] : searchBar) {
            const std::string name = control->objectName().toStdString();
            EXPECT_EQ(control->isVisible(), c.search) << name;
            EXPECT_EQ(control->geometry(), place) << name;
            if (c.search) {
                EXPECT_EQ(content->childAt(control->geometry().center()), control) << name;
            }
        }
        window->lineOverviewCheckBox()->setChecked(false);
        window->searchCheckBox()->setChecked(false);
        window->resize(window->width() - c.widthChange, window->height());
    }
    // At the window's first size, as laid out.
    window->lineOverviewCheckBox()->setChecked(true);
    window->searchCheckBox()->setChecked(true);
    EXPECT_EQ(window->VScrollBar()->x(), 518);
    EXPECT_EQ(window->stepUp()->x(), 518);
    EXPECT_EQ(window->stepDownButton()->x(), 518);
    // The overlay's geometry is relative to the strip, so it is moved by the strip's position to
    // compare in content coordinates: it ends at 564 + 16 = 580, as the strip does at 518 + 62.
    EXPECT_EQ(window->LogSummaryCanvasOverlay1()->geometry().translated(window->LogSummaryCanvas1()->pos()),
              QRect(564, 20, 16, 380));
    EXPECT_EQ(window->searchApplyButton()->x(), 415);
    EXPECT_EQ(window->searchNxtButton()->x(), 459);
    EXPECT_EQ(window->searchPrvButton()->geometry(), QRect(503, 373, 32, 27));

    // Narrower than the strip and the scroll bar together, the window still draws, and gives every
    // place back when it is wide again.
    open(QStringLiteral("/logs/a.log"), makeLines(300));
    window->wrapCheckBox()->setChecked(true);
    const QSize start = window->size();
    const QRect column = window->VScrollBar()->geometry();
    // At 64 pixels the 82 taken beside the view leave it no width. Drawing, laying out with wrap
    // and switching the overview there must neither fail nor lose the distances, which the checks
    // after the resize back to start compare with the places at full size.
    window->resize(64, 64);
    window->grab();
    window->LogViewCanvas1()->relayout();
    EXPECT_EQ(window->logViewCoveredRight(), 0);
    window->lineOverviewCheckBox()->setChecked(false);
    window->lineOverviewCheckBox()->setChecked(true);
    window->grab();
    window->resize(start);
    EXPECT_EQ(window->VScrollBar()->geometry(), column);
    EXPECT_EQ(window->LogViewCanvas1()->geometry(), QRect(0, 20, 518, 351));
}

TEST_F(MainWindowTest, EveryWrappedCharacterIsDrawnInsideTheViewInItsOwnFont)
{
    // The lines mix wide and narrow letters, a tab and a growing run of W, so that a wrap counting
    // characters at an average width would push some rows past the right edge.
    QStringList lines;
    for (int i = 0; i < 40; ++i)
        lines.append(QStringLiteral("2026-03-01 00:00:03.266 ERROR [T14] sched id=0xea6871ef took=%1ms "
                                    "ip=10.254.101.194\tregister value read, W%2 MMMM iiii")
                         .arg(i * 37)
                         .arg(QString(i, u'W')));
    open(QStringLiteral("/logs/a.log"), lines);
    window->wrapCheckBox()->setChecked(true);
    LogViewCanvas* view = window->LogViewCanvas1();
    ZoomCanvas* zoom = window->zoomCanvas();
    for (bool overview : {false, true}) {
        window->lineOverviewCheckBox()->setChecked(overview);
        view->relayout();
        const QFontMetricsF metrics(view->viewFont());
        const LogViewFrame& frame = view->frame();
        const double textRight = view->width() - window->logViewCoveredRight();
        // Collects the pieces of each line by its number, in drawing order. Joined again they must
        // equal the whole line with its tab turned into blanks, so a character dropped or drawn
        // twice at a break shows up as a difference.
        QMap<qint64, QString> drawn;
        qsizetype row = 0;
        for (const LineXYBounds& box : frame.bounds) {
            for (; row < frame.rows.size() && frame.rows[row].baseline <= box.bottomRightY + view->lineHeight;
                 ++row) {
                EXPECT_LE(double(frame.lineNumberWidth) + metrics.horizontalAdvance(frame.rows[row].text),
                          textRight)
                    << frame.rows[row].text.toStdString() << " overview " << overview;
                drawn[box.lineDesc.lineNumber] += frame.rows[row].text;
            }
        }
        ASSERT_GE(drawn.size(), 3);
        // All but the last line, which may run past the bottom edge, are drawn whole.
        drawn.remove(drawn.lastKey());
        for (auto it = drawn.begin(); it != drawn.end(); ++it)
            EXPECT_EQ(it.value(), QString(lines[it.key()]).replace(u'\t', view->tabSpaces));

        // The zoom view has its own font and width, so its rows are measured with its own metrics;
        // ten pixels at the right edge are kept free of text.
        zoom->minZoomLine = 3;
        zoom->maxZoomLine = 13;
        zoom->relayout();
        const QFontMetricsF zoomMetrics(zoom->font());
        for (const LogViewRow& zoomRow : zoom->frame().rows)
            EXPECT_LE(double(zoom->frame().lineNumberWidth) + zoomMetrics.horizontalAdvance(zoomRow.text),
                      zoom->width() - 10.0)
                << zoomRow.text.toStdString();
    }
}

TEST_F(MainWindowTest, TheHorizontalRangeIsTheLongestLinesLengthInCharacters)
{
    // The offset counts the spaces that stand for tabs, the range the file's characters: a line
    // of tabs is not scrolled to its end.
    QStringList lines = makeLines(30);
    // 100 tabs and three letters make 103 characters, but drawn with four blanks a tab the letters
    // start at column 400. The bar cuts 400 to 103, and from there the view is too narrow to show
    // END.
    lines[2] = QString(100, u'\t') + QStringLiteral("END");
    open(QStringLiteral("/logs/a.log"), lines);
    LogViewCanvas* view = window->LogViewCanvas1();
    QScrollBar* bar = window->HScrollBar();
    EXPECT_EQ(bar->maximum(), 103);
    bar->setValue(400);
    view->relayout();
    EXPECT_EQ(bar->value(), 103);
    ASSERT_GE(view->frame().rows.size(), 3);
    EXPECT_FALSE(view->frame().rows[2].text.contains(QStringLiteral("END")));
    open(QStringLiteral("/logs/b.log"), makeLines(30));
    EXPECT_EQ(bar->maximum(), QStringLiteral("line 29").size());
}

// The zoom view is locked to the log view's right and bottom edges only: it keeps its size and
// those two distances in a narrow or low window, its left and top edges then lying outside.
TEST_F(MainWindowTest, TheZoomViewKeepsItsSizeAndItsRightAndBottomDistances)
{
    open(QStringLiteral("/logs/a.log"), makeLines(1000));
    window->lineOverviewCheckBox()->setChecked(true);
    ZoomCanvas* zoom = window->zoomCanvas();
    window->LogSummaryCanvasOverlay1()->Event_MouseEnter();
    const QRect full = zoom->geometry();
    const QWidget* view = window->LogViewCanvas1();
    const int right = view->width() - full.right();
    const int bottom = view->height() - full.bottom();
    // The last size is the starting one, so the final check against full shows that passing
    // through sizes smaller than the zoom view, down to 64 by 64, leaves no lasting shift.
    for (const QSize size : {QSize(450, 330), QSize(300, 150), QSize(64, 64), QSize(600, 400)}) {
        window->contentArea()->resize(size);
        const QRect area = zoom->geometry();
        EXPECT_EQ(area.size(), QSize(487, 239)) << size.width() << " x " << size.height();
        EXPECT_EQ(view->width() - area.right(), right) << size.width();
        EXPECT_EQ(view->height() - area.bottom(), bottom) << size.height();
    }
    EXPECT_EQ(zoom->geometry(), full);
}

// The hits of a search stay until the next search: opening another file, shorter or empty, and
// reloading leave the hit lines and the current hit as they were, and the view marks those lines.
TEST_F(MainWindowTest, OpeningSetsTitleAndScrollRangesAndKeepsTheHitsUntilTheNextSearch)
{
    open(QStringLiteral("/logs/first.log"), makeLines(1000));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Skelvane : first.log [Lines: 1000]"));
    EXPECT_EQ(window->HScrollBar()->maximum(), 8);
    EXPECT_EQ(top(), 0);
    search(QStringLiteral("line 5"));
    window->searchNxtButton_Pressed();
    const std::vector<qint64> hits = window->searchResultList;
    ASSERT_EQ(hits.size(), 111u);
    ASSERT_EQ(window->currentSearchIdx, 1);

    struct Case
    {
        const char* path; // null: reload the open file
        QStringList lines;
        QString title;
        qsizetype bands; // hit lines the view marks
    };
    const Case cases[] = {
        {"/logs/empty.log", {}, QStringLiteral("Skelvane : empty.log [Lines: 0]"), 0},
        {"/logs/short.log", makeLines(20), QStringLiteral("Skelvane : short.log [Lines: 20]"), 1},
        {nullptr, {}, QStringLiteral("Skelvane : short.log [Lines: 20]"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        if (c.path) {
            open(QString::fromLatin1(c.path), c.lines);
        } else {
            window->reloadFile();
            window->waitForBackgroundWork();
            window->LogViewCanvas1()->relayout();
        }
        EXPECT_EQ(window->windowTitle(), c.title);
        EXPECT_EQ(top(), 0);
        EXPECT_EQ(window->searchResultList, hits);
        EXPECT_EQ(window->currentSearchIdx, 1);
        EXPECT_EQ(window->LogViewCanvas1()->frame().hitBands.size(), c.bands);
    }
    open(QStringLiteral("/logs/empty.log"), {});
    EXPECT_EQ(window->VScrollBar()->maximum(), 0);
}

// Kept hits past the end of a shorter file: Next and Previous go to them as to any hit, and the
// view stops at its last line.
TEST_F(MainWindowTest, NextAndPreviousOntoHitsPastTheEndOfAShorterFileStopAtItsLastLine)
{
    QStringList lines = makeLines(1000, QStringLiteral("plain "));
    for (int hit : {10, 500, 900})
        lines[hit] = QStringLiteral("needle");
    open(QStringLiteral("/logs/long.log"), lines);
    window->lineOverviewCheckBox()->setChecked(true);
    search(QStringLiteral("needle"));
    ASSERT_EQ(window->searchResultList, (std::vector<qint64>{10, 500, 900}));
    open(QStringLiteral("/logs/short.log"), makeLines(30));
    // The last line the bar can bring to the top. With 30 lines it lies between 10 and 30, so the
    // hit at 10 can be reached and those at 500 and 900 end there.
    const qint64 last = window->VScrollBar()->lastLine();
    ASSERT_GT(last, 10);
    ASSERT_LT(last, 30);

    struct Press
    {
        bool next;
        qint64 index;
        qint64 top;
    };
    // From the top line 0, the first press finds the hit at line 10 again.
    const Press presses[] = {{true, 0, 10},    {true, 1, last},  {true, 2, last}, {true, 0, 10},
                             {false, 2, last}, {false, 1, last}, {false, 0, 10}};
    // Between the hits at 500 and 900 the top line stays at last, so the index alone tells them
    // apart: Next must go from 1 to 2 there and then round to 0, and Previous the same way back.
    for (const Press& p : presses) {
        if (p.next)
            window->searchNxtButton_Pressed();
        else
            window->searchPrvButton_Pressed();
        window->LogViewCanvas1()->relayout();
        EXPECT_EQ(window->currentSearchIdx, p.index);
        EXPECT_EQ(top(), p.top);
        ASSERT_FALSE(window->LogViewCanvas1()->frame().rows.isEmpty());
    }
    // The overlay marks line 10 and nothing for the hits below the file's end.
    LogSummaryCanvasOverlay* overlay = window->LogSummaryCanvasOverlay1();
    overlay->Refresh();
    overlay->waitForPicture();
    const QImage picture = overlay->summaryOverlayPicture;
    ASSERT_FALSE(picture.isNull());
    const int hitRow = int(10 * (double(picture.height()) / 30));
    EXPECT_NE(picture.pixel(0, hitRow), picture.pixel(0, 0));
    EXPECT_EQ(picture.pixel(0, picture.height() - 1), picture.pixel(0, 0));
}

// A log of hundreds of gigabytes has more lines than an int counts, so more than the scroll bar's
// own steps: every line must still be reached, by a jump, a step and the bar's own end.
TEST_F(MainWindowTest, ALogOfMoreLinesThanTheScrollBarCountsReachesEveryLine)
{
    // Makes up its lines on request, as three billion strings would not fit in ordinary memory.
    // Just the asked range is built, and page and peek reads give the same text; reads here do not
    // count in pageReads.
    class CountedLines : public MemoryLineSource
    {
    public:
        explicit CountedLines(qint64 count) : MemoryLineSource({}), mCount(count) {}
        qint64 lineCount() const override { return mCount; }
        qint64 maxLineLength() const override { return 20; }
        QList<LogLine> lines(qint64 first, qint64 last) override
        {
            QList<LogLine> out;
            for (qint64 k = std::max<qint64>(0, first); k <= last && k < mCount; ++k)
                out.append(LogLine{k, QStringLiteral("line ") + QString::number(k)});
            return out;
        }
        QList<LogLine> peekLines(qint64 first, qint64 last) override { return lines(first, last); }
        qint64 lineLength(qint64 k) const override { return k >= 0 && k < mCount ? 15 : 0; }

    private:
        qint64 mCount;
    };
    // An int ends at 2147483647, so both this count and the target 2500000001 below lie beyond it;
    // a line number passed through an int on the way would come out wrong.
    const qint64 count = 3'000'000'000;
    LogFileOpener::setOpenFunction([&](const QString&, BackgroundJob::State&) -> OpenedLogFile {
        return {nullptr, std::make_shared<CountedLines>(count)};
    });
    window->openFile(QStringLiteral("/logs/huge.log"));
    window->waitForBackgroundWork();
    window->LogViewCanvas1()->relayout();
    LineScrollBar* bar = window->VScrollBar();
    EXPECT_LE(bar->maximum(), LineScrollBar::kMaxSteps);
    const qint64 last = bar->lastLine();
    EXPECT_GT(last, count - 100);
    EXPECT_LT(last, count);

    const qint64 far = 2'500'000'001;
    EXPECT_TRUE(window->gotoLine(far));
    EXPECT_EQ(bar->line(), far);
    EXPECT_EQ(window->LogViewCanvas1()->currentVScrollValue, far);
    // With more lines than bar steps, one bar step stands for more than a line. The line moves
    // must still be exact: one down from 2500000001 gives 2500000002, and two up from there give
    // 2500000000.
    window->scrollDownOne();
    EXPECT_EQ(window->LogViewCanvas1()->currentVScrollValue, far + 1);
    window->scrollUpOne();
    window->scrollUpOne();
    EXPECT_EQ(window->LogViewCanvas1()->currentVScrollValue, far - 1);

    // The bar's own steps stand for parts of the file, in order, from the first line to the last.
    bar->setValue(bar->maximum());
    EXPECT_EQ(window->LogViewCanvas1()->currentVScrollValue, last);
    bar->setValue(bar->maximum() / 2);
    EXPECT_NEAR(double(window->LogViewCanvas1()->currentVScrollValue), double(last) / 2, 4.0);
    bar->setValue(0);
    EXPECT_EQ(window->LogViewCanvas1()->currentVScrollValue, 0);
}

TEST_F(MainWindowTest, AFileThatCannotBeOpenedLeavesTheWindowAsItWas)
{
    open(QStringLiteral("/logs/a.log"), makeLines(10));
    // The fixture's open function throws for this path. The failure comes from a background job,
    // so title and messages are checked after the wait, and the title must still name the file
    // that was open before.
    window->openFile(QStringLiteral("/logs/missing.log"));
    window->waitForBackgroundWork();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Skelvane : a.log [Lines: 10]"));
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_TRUE(modal->messages.first().message.contains(QStringLiteral("missing.log")));
}

TEST_F(MainWindowTest, CancellingAnOpenLeavesTheWindowAsItWas)
{
    open(QStringLiteral("/logs/a.log"), makeLines(10));
    std::atomic<bool> started{false};
    LogFileOpener::setOpenFunction([&](const QString&, BackgroundJob::State& state) -> OpenedLogFile {
        // Tells the test that the worker is inside the open, so that the cancel below meets a
        // running job and not one still waiting to start.
        started.store(true);
        while (!state.cancel.load())
            QThread::msleep(1);
        // The empty result belongs to a cancelled open and has to be dropped: the title stays, and
        // no message is shown for a stop that was asked for.
        return {};
    });
    window->openFile(QStringLiteral("/logs/slow.log"));
    while (!started.load())
        QThread::msleep(1);
    EXPECT_TRUE(window->isOpening());
    EXPECT_FALSE(window->progressBar()->isHidden());
    window->cancelBackgroundWork();
    window->waitForBackgroundWork();
    EXPECT_FALSE(window->isOpening());
    EXPECT_TRUE(window->progressBar()->isHidden());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Skelvane : a.log [Lines: 10]"));
    EXPECT_TRUE(modal->messages.isEmpty());
}

TEST_F(MainWindowTest, GotoLineAcceptsOnlyLinesOfTheFile)
{
    EXPECT_FALSE(window->gotoLine(0));
    open(QStringLiteral("/logs/a.log"), makeLines(1000));
    struct Case
    {
        qint64 line;
        bool accepted;
    };
    const Case cases[] = {{-1, false}, {1000, false}, {0, true}, {500, true}, {999, true}};
    for (const Case& c : cases)
        EXPECT_EQ(window->gotoLine(c.line), c.accepted) << c.line;
    window->gotoLine(500);
    EXPECT_EQ(top(), 500);
    EXPECT_EQ(window->LogViewCanvas1()->currentVScrollValue, 500);
}

TEST_F(MainWindowTest, ArrowKeysMoveTheScrollBarsWithinTheirRanges)
{
    open(QStringLiteral("/logs/a.log"), makeLines(100));
    // The key handler gets keys as characters; codes 28 to 31 stand for left, right, up and down.
    // At the end of a range the key still counts as handled and returns true while the value
    // stays, whereas a letter or an empty string returns false.
    const QString left(QChar(28)), right(QChar(29)), up(QChar(30)), down(QChar(31));
    EXPECT_TRUE(window->LogViewCanvas1_KeyDown(left));
    EXPECT_EQ(window->HScrollBar()->value(), 0);
    EXPECT_TRUE(window->LogViewCanvas1_KeyDown(right));
    EXPECT_EQ(window->HScrollBar()->value(), 1);
    EXPECT_TRUE(window->LogViewCanvas1_KeyDown(up));
    EXPECT_EQ(top(), 0);
    EXPECT_TRUE(window->LogViewCanvas1_KeyDown(down));
    EXPECT_EQ(top(), 1);
    EXPECT_FALSE(window->LogViewCanvas1_KeyDown(QStringLiteral("a")));
    EXPECT_FALSE(window->LogViewCanvas1_KeyDown(QString()));
}

TEST_F(MainWindowTest, WheelStepsThroughAWrappedTopLineBeforeScrolling)
{
    QStringList lines = makeLines(100);
    LogViewCanvas* view = window->LogViewCanvas1();
    const qint64 perRow = charactersPerRow();
    ASSERT_GT(perRow, 4);
    lines[0] = QString(perRow * 3, u'x');
    open(QStringLiteral("/logs/wrap.log"), lines);
    window->wrapCheckBox()->setChecked(true);
    view->relayout();
    ASSERT_EQ(view->currentMidStep, 3);
    for (qint64 expected : {1, 2, 3}) {
        view->Event_MouseWheel(0, 0, 0, 1);
        EXPECT_EQ(view->getMicroStart(), expected);
        EXPECT_EQ(top(), 0);
    }
    view->Event_MouseWheel(0, 0, 0, 1);
    EXPECT_EQ(view->getMicroStart(), 0);
    EXPECT_EQ(top(), 1);
    view->Event_MouseWheel(0, 0, 0, -1);
    EXPECT_EQ(top(), 0);
    view->Event_MouseWheel(0, 0, 5, 0);
    EXPECT_EQ(top(), 0);
}

TEST_F(MainWindowTest, WithWrapTheLinesAfterALongLineNearTheEndCanBeScrolledTo)
{
    QStringList lines = {QStringLiteral("line one"), QString(20000, u'y'), QStringLiteral("line three"),
                         QStringLiteral("line four"), QStringLiteral("line five")};
    open(QStringLiteral("/logs/long-second.log"), lines);
    LogViewCanvas* view = window->LogViewCanvas1();
    EXPECT_EQ(window->VScrollBar()->maximum(), 0);
    window->wrapCheckBox()->setChecked(true);
    view->relayout();
    ASSERT_EQ(window->VScrollBar()->maximum(), 2);
    for (int i = 0; i < 3; ++i)
        view->Event_MouseWheel(0, 0, 0, 1);
    ASSERT_EQ(top(), 2);
    view->relayout();
    ASSERT_FALSE(view->frame().rows.isEmpty());
    EXPECT_EQ(view->frame().rows.first().text, QStringLiteral("line three"));
    // Unwrapped, the file fits the view again.
    window->wrapCheckBox()->setChecked(false);
    view->relayout();
    EXPECT_EQ(window->VScrollBar()->maximum(), 0);
    EXPECT_EQ(top(), 0);
}

TEST_F(MainWindowTest, SearchWalksTheHitsAndWrapsAtBothEnds)
{
    QStringList lines = makeLines(1000, QStringLiteral("plain "));
    for (int hit : {10, 20, 30})
        lines[hit] = QStringLiteral("error here");
    open(QStringLiteral("/logs/a.log"), lines);
    search(QStringLiteral("error"));
    EXPECT_EQ(window->searchResultList, (std::vector<qint64>{10, 20, 30}));
    EXPECT_EQ(top(), 10);
    window->searchNxtButton_Pressed();
    EXPECT_EQ(top(), 20);
    window->searchNxtButton_Pressed();
    window->searchNxtButton_Pressed();
    EXPECT_EQ(top(), 10);
    window->searchPrvButton_Pressed();
    EXPECT_EQ(top(), 30);
    window->gotoLine(25);
    window->searchPrvButton_Pressed();
    EXPECT_EQ(top(), 30);
    window->searchPrvButton_Pressed();
    EXPECT_EQ(top(), 20);
    search(QString());
    EXPECT_TRUE(window->searchResultList.empty());
    EXPECT_EQ(window->currentSearchIdx, -1);
    window->searchNxtButton_Pressed();
    EXPECT_EQ(top(), 20);
}

TEST_F(MainWindowTest, NextNeverSticksOnHitsNearTheEnd)
{
    QStringList lines = makeLines(200, QStringLiteral("plain "));
    for (int hit : {5, 195, 197, 199})
        lines[hit] = QStringLiteral("needle");
    open(QStringLiteral("/logs/a.log"), lines);
    search(QStringLiteral("needle"));
    // The hits at 195, 197 and 199 lie below the last possible top line, so going from one to the
    // next leaves the bar's value the same. A walk that took its place from the top line alone
    // would find the same hit over and over.
    ASSERT_LT(window->VScrollBar()->maximum(), 195);
    QList<qint64> visited;
    for (int press = 0; press < 5; ++press) {
        window->searchNxtButton_Pressed();
        visited.append(window->currentSearchIdx);
    }
    EXPECT_EQ(visited, (QList<qint64>{1, 2, 3, 0, 1}));
    // From index 1 three presses back give 0, 3 and 2, round the start of the list.
    for (int press = 0; press < 3; ++press)
        window->searchPrvButton_Pressed();
    EXPECT_EQ(window->currentSearchIdx, 2);
}

TEST_F(MainWindowTest, APatternThatDoesNotCompileIsReportedAndKeepsTheHits)
{
    QStringList lines = makeLines(50);
    open(QStringLiteral("/logs/a.log"), lines);
    search(QStringLiteral("line 4"));
    const std::vector<qint64> before = window->searchResultList;
    ASSERT_FALSE(before.empty());
    search(QStringLiteral("(unclosed"));
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_TRUE(modal->messages.first().message.contains(QStringLiteral("offset")));
    EXPECT_EQ(window->searchResultList, before);
}

TEST_F(MainWindowTest, ASearchThatWouldTakeTheLastMemoryIsStoppedWithAMessage)
{
    // A search that matches on and on, as a pattern matching every line of a huge file does; it
    // ends by itself only after a long while, with every line a hit.
    class EndlessSearch : public MemoryLineSource
    {
    public:
        using MemoryLineSource::MemoryLineSource;
        FoundLines findLines(const QString&, const std::atomic<bool>& cancel,
                             std::atomic<qint64>&) const override
        {
            // Up to 3000 turns of 10 milliseconds, half a minute, so that a stop that fails to
            // come ends the test with a failed check rather than a hang.
            for (int turn = 0; turn < 3000 && !cancel.load(); ++turn)
                QThread::msleep(10);
            sawCancel = cancel.load();
            FoundLines all;
            // The full list comes back even after a cancel, so the checks at the end show that the
            // window drops the result of a search it has stopped.
            all.lines.resize(static_cast<size_t>(lineCount()));
            std::iota(all.lines.begin(), all.lines.end(), 0);
            return all;
        }
        mutable std::atomic<bool> sawCancel{false};
    };
    auto source = std::make_shared<EndlessSearch>(makeLines(100));
    LogFileOpener::setOpenFunction([source](const QString&, BackgroundJob::State&) -> OpenedLogFile {
        return {nullptr, source};
    });
    window->openFile(QStringLiteral("/logs/a.log"));
    window->waitForBackgroundWork();
    // Plenty free when the search starts, then little: the memory the hits take.
    int reads = 0;
    // The first read gives 8 GiB and each later one 100 MiB, the figure the message then names.
    // The window has to ask again while the search runs, since its first answer shows nothing
    // wrong.
    window->setMemorySource([&reads] { return ++reads == 1 ? qint64(8) << 30 : qint64(100) << 20; });
    window->logSearchField()->setText(QStringLiteral("line"));
    window->searchApplyButton_Pressed();
    // Events are processed here instead of waiting for the job, because the window has to be able
    // to look at the memory and stop the search while it runs.
    while (window->isSearching() && modal->messages.isEmpty())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_EQ(modal->messages.first().message, mainWindow::kSearchLowMemoryMessage.arg(100));
    EXPECT_TRUE(window->searchResultList.empty());
    EXPECT_FALSE(window->progressBar()->isVisible());
    window->waitForBackgroundWork();
    EXPECT_TRUE(source->sawCancel.load());
    EXPECT_TRUE(window->searchResultList.empty());
}

TEST_F(MainWindowTest, ContextMenuAndDoubleClickCopyTheWholeLine)
{
    LogViewCanvas* view = window->LogViewCanvas1();
    QMenu none;
    EXPECT_FALSE(view->Event_ConstructContextualMenu(&none, 10, 10));
    EXPECT_TRUE(none.actions().isEmpty());

    open(QStringLiteral("/logs/a.log"), {QStringLiteral("first\tline"), QStringLiteral("second")});
    QMenu menu;
    // The point lies just right of the line numbers and within the first row; the line under it is
    // the one the copy item takes later, though choosing the item passes no position.
    ASSERT_TRUE(view->Event_ConstructContextualMenu(&menu, view->lineNumberWidth + 5, 5));
    QStringList captions;
    for (QAction* action : menu.actions())
        captions.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(captions, LogViewCanvas::contextualMenuCaptions());
    view->Event_ContextualMenuItemSelected(menu.actions().last());
    // The tab is copied as it stands in the file, not as the blanks it is drawn with.
    EXPECT_EQ(modal->clipboard, QStringLiteral("first\tline"));

    // One row height further down is the second line. At y = 300 the file's two lines have ended,
    // and the clipboard keeps what it had.
    view->Event_DoublePressed(view->lineNumberWidth + 5, qint64(view->lineHeight) + 5);
    EXPECT_EQ(modal->clipboard, QStringLiteral("second"));
    view->Event_DoublePressed(view->lineNumberWidth + 5, 300);
    EXPECT_EQ(modal->clipboard, QStringLiteral("second"));

    // "Goto End": the last line, as far as the scroll bar's range lets it come up.
    view->Event_ContextualMenuItemSelected(menu.actions().at(1));
    EXPECT_EQ(top(), std::min(1, window->VScrollBar()->maximum()));
    EXPECT_NE(view->showGotoLineWindow(), nullptr);
}

TEST_F(MainWindowTest, GotoLineDialogTakesNumbersFromOne)
{
    open(QStringLiteral("/logs/a.log"), makeLines(100));
    GotoLineWindow* dialog = window->LogViewCanvas1()->showGotoLineWindow();
    struct Case
    {
        QString text;
        qint64 top;
    };
    // The dialog counts from one and the view from zero, so 15 gives 14. Refused entries stand
    // right after 15 so that an unchanged 14 tells them from a jump to the top. The smallest
    // 64-bit number is tried because taking one from it would overflow.
    const Case cases[] = {{QStringLiteral("15"), 14},  {QStringLiteral("0"), 14},
                          {QStringLiteral("101"), 14}, {QStringLiteral("abc"), 14},
                          {QStringLiteral("1"), 0},    {QStringLiteral("-9223372036854775808"), 0},
                          {QStringLiteral("50"), 49}};
    for (const Case& c : cases) {
        dialog->lineMarkCombo()->setEditText(c.text);
        dialog->okButton_Pressed();
        EXPECT_EQ(top(), c.top) << c.text.toStdString();
    }
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->lineMarkCombo()->count(), 0);
}

TEST_F(MainWindowTest, GotoLineDialogPassesOverWhatIsNoLineWithoutAWord)
{
    open(QStringLiteral("/logs/a.log"), makeLines(100));
    GotoLineWindow* dialog = window->LogViewCanvas1()->showGotoLineWindow();
    dialog->lineMarkCombo()->setEditText(QStringLiteral("40"));
    dialog->okButton_Pressed();
    ASSERT_EQ(top(), 39);
    const QSize designSize(332, 28);
    ASSERT_EQ(dialog->size(), designSize);
    // Lists the visible direct children by name. Compared after each refused text, it would catch
    // an error label or mark that appeared, even one that left the size alone.
    auto shownControls = [dialog] {
        QStringList shown;
        for (const QWidget* child : dialog->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (child->isVisible())
                shown.append(child->objectName());
        return shown;
    };
    const QStringList controls = shownControls();

    // Letters, nothing, a fraction, an exponent, numbers outside the file and beyond 64 bits:
    // the view stays, the dialog stays open with the text as typed, shows nothing more and keeps
    // its size.
    for (const char* refused : {"abc", "", "15.0", "1e3", "0", "-5", "101", "99999999999999999999"}) {
        dialog->lineMarkCombo()->setEditText(QString::fromLatin1(refused));
        dialog->okButton_Pressed();
        EXPECT_EQ(top(), 39) << refused;
        EXPECT_TRUE(dialog->isVisible()) << refused;
        EXPECT_EQ(dialog->lineMarkCombo()->currentText(), QString::fromLatin1(refused)) << refused;
        EXPECT_EQ(dialog->size(), designSize) << refused;
        EXPECT_EQ(dialog->minimumSize(), designSize) << refused;
        EXPECT_EQ(dialog->maximumSize(), designSize) << refused;
        EXPECT_EQ(shownControls(), controls) << refused;
    }
    EXPECT_TRUE(modal->messages.isEmpty());
    EXPECT_EQ(dialog->lineMarkCombo()->count(), 0);
}

// A floating window: it stays above the main window, whose parent it is, and leaves it usable.
TEST_F(MainWindowTest, TheGotoLineDialogStaysAboveTheMainWindowWithoutHoldingIt)
{
    open(QStringLiteral("/logs/a.log"), makeLines(100));
    LogViewCanvas* view = window->LogViewCanvas1();
    // The second round starts with the first dialog gone, so it shows that the view does not hold
    // on to a pointer to the closed one.
    for (int shown = 0; shown < 2; ++shown) {
        QPointer<GotoLineWindow> dialog = view->showGotoLineWindow();
        EXPECT_TRUE(dialog->isWindow()) << shown;
        EXPECT_EQ(dialog->parentWidget(), window.get()) << shown;
        EXPECT_EQ(dialog->windowModality(), Qt::NonModal) << shown;
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << shown;
        // Closed, the next choice of the menu item brings up a new one the same way.
        dialog->cancelButton_Pressed();
        // Closing only schedules the deletion. Qt runs deferred deletes from the event loop, so
        // they are sent here by hand, after which the QPointer turns null by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog) << shown;
    }
}

TEST_F(MainWindowTest, OverlayScrollsOnClickAndAimsTheZoomView)
{
    open(QStringLiteral("/logs/a.log"), makeLines(1000));
    window->lineOverviewCheckBox()->setChecked(true);
    LogSummaryCanvasOverlay* overlay = window->LogSummaryCanvasOverlay1();
    ZoomCanvas* zoom = window->zoomCanvas();
    overlay->Event_MouseEnter();
    EXPECT_TRUE(zoom->isVisible());
    const double height = overlay->height();
    overlay->Event_MouseMove(0, qint64(height) - 1);
    const qint64 line = qint64((height - 1) / (height / 1000.0));
    EXPECT_EQ(zoom->minZoomLine, line);
    EXPECT_EQ(zoom->maxZoomLine, std::min<qint64>(1000, line + 10));
    // The zoom view has to read through peekLines: a page read would move the page the log view
    // draws from to wherever the pointer is.
    const int pageReads = lastSource->pageReads;
    zoom->relayout();
    EXPECT_EQ(lastSource->pageReads, pageReads);
    EXPECT_GT(lastSource->peekReads, 0);
    EXPECT_EQ(zoom->frame().rows.first().number, QString::number(line + 1));
    overlay->Event_MouseExit();
    EXPECT_FALSE(zoom->isVisible());
    overlay->Event_MouseDown(0, 0);
    EXPECT_EQ(top(), 0);
    overlay->Event_MouseDown(0, qint64(height / 2));
    EXPECT_EQ(top(), qint64(std::trunc((height / 2) / (height / 1000.0))));
}

TEST_F(MainWindowTest, StripDrawsOneBarPerRowAtTheLongestLength)
{
    QStringList lines;
    // About five lines share each pixel row, 2000 lines on 380 rows, so the one line of 200 among
    // lines of 20 shows whether a row takes its longest line.
    for (int i = 0; i < 2000; ++i)
        lines.append(QString(i == 1000 ? 200 : 20, u'x'));
    open(QStringLiteral("/logs/a.log"), lines);
    window->lineOverviewCheckBox()->setChecked(true);
    LogSummaryCanvas* strip = window->LogSummaryCanvas1();
    strip->Refresh();
    strip->waitForPicture();
    const QImage& picture = strip->summaryPicture;
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(picture.size(), strip->size());
    const int longRow = int(1000 * (double(picture.height()) / 2000.0));
    EXPECT_EQ(QColor(picture.pixel(picture.width() - 1, longRow)), QColor(0, 255, 0));
    EXPECT_EQ(qAlpha(picture.pixel(picture.width() - 1, longRow + 2)), 0);
    EXPECT_EQ(QColor(picture.pixel(0, longRow + 2)), QColor(0, 255, 0));
}

TEST_F(MainWindowTest, CommandLineOpensTheLogBeforeTheAnalysis)
{
    files.insert(QStringLiteral("/logs/cmd.log"), makeLines(5));
    QStringList opened;
    // Takes the place of the analysis window. The owner's title is noted with the path, as it
    // proves that the log was already open when the hook ran; the null result stands for no
    // window.
    mainWindow::openRegexWindowHook = [&](mainWindow& owner, const QString& path) -> QWidget* {
        opened.append(path + QStringLiteral(" on ") + owner.windowTitle());
        return nullptr;
    };
    // The analysis is named before the log, and the log option is glued to a letter; still the
    // option is read and the log opened first.
    window->Event_Opening({QStringLiteral("skelvane"), QStringLiteral("--rgx=/a/s.xml"),
                           QStringLiteral("x--log=/logs/cmd.log")});
    window->waitForBackgroundWork();
    EXPECT_EQ(opened, QStringList{QStringLiteral("/a/s.xml on Skelvane : cmd.log [Lines: 5]")});
}

TEST_F(MainWindowTest, ACancelledCommandLineLogLeavesTheAnalysisWithoutAFile)
{
    // The analysis of the command line belongs to its log: when that open is cancelled, the
    // analysis must not open later on a file the user opens by hand.
    files.insert(QStringLiteral("/logs/cmd.log"), makeLines(5));
    QStringList opened;
    mainWindow::openRegexWindowHook = [&](mainWindow&, const QString& path) -> QWidget* {
        opened.append(path);
        return nullptr;
    };
    window->Event_Opening({QStringLiteral("skelvane"), QStringLiteral("--log=/logs/cmd.log"),
                           QStringLiteral("--rgx=/a/s.xml")});
    // The cancel comes straight after the start, with the analysis still waiting for its log. It
    // is answered with the message that a file is needed, and the waiting path is forgotten.
    window->cancelBackgroundWork();
    window->waitForBackgroundWork();
    EXPECT_EQ(modal->messages.size(), 1);
    EXPECT_EQ(modal->messages.value(0).message, mainWindow::kNeedsFileMessage);
    open(QStringLiteral("/logs/later.log"), makeLines(3));
    EXPECT_TRUE(opened.isEmpty()) << qPrintable(opened.join(QLatin1Char(',')));
}

TEST_F(MainWindowTest, AnAnalysisNeedsAFile)
{
    struct Case
    {
        QStringList arguments;
    };
    window->Event_Opening({QStringLiteral("skelvane"), QStringLiteral("--rgx=/a/s.xml")});
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_EQ(modal->messages.last().message, mainWindow::kNeedsFileMessage);
    // A log file that cannot be opened leaves the analysis without a file too.
    mainWindow other;
    other.Event_Opening({QStringLiteral("skelvane"), QStringLiteral("--log=/logs/none.log"),
                         QStringLiteral("--rgx=/a/s.xml")});
    other.waitForBackgroundWork();
    // Two more for the second window: one for the log that cannot be opened, then one for the
    // analysis left without a file. The double records the messages of both windows in one list.
    ASSERT_EQ(modal->messages.size(), 3);
    EXPECT_EQ(modal->messages.last().message, mainWindow::kNeedsFileMessage);
    EXPECT_TRUE(window->_NewRegexMenuItem_Action());
    EXPECT_EQ(modal->messages.last().message, mainWindow::kNeedsFileMessage);
    open(QStringLiteral("/logs/a.log"), makeLines(3));
    QStringList opened;
    mainWindow::openRegexWindowHook = [&](mainWindow&, const QString& path) -> QWidget* {
        opened.append(path);
        return nullptr;
    };
    const qsizetype shown = modal->messages.size();
    window->_NewRegexMenuItem_Action();
    EXPECT_EQ(opened, QStringList{QString()});
    EXPECT_EQ(modal->messages.size(), shown);
}

TEST_F(MainWindowTest, FileMenuOpensTheChosenFileAndIgnoresACancel)
{
    auto* bar = static_cast<MainMenuBar*>(window->menuBar());
    QStringList fileItems;
    for (QAction* action : bar->Child(QStringLiteral("FileMenu"))->menu()->actions())
        fileItems.append(action->objectName());
    EXPECT_EQ(fileItems, (QStringList{QStringLiteral("openFileMenuItem"), QStringLiteral("reloadMenuItem"),
                                      QStringLiteral("FileQuit")}));
    // Preferences and About are plain items that stay in their own menus.
    for (const QString& name : {QStringLiteral("PreferencesEditMenuItem"), QStringLiteral("HelpAbout")})
        EXPECT_EQ(bar->Child(name)->menuRole(), QAction::NoRole) << qPrintable(name);
    // With no answer queued the file choice comes back as cancelled, and the window stays without
    // a file.
    bar->Child(QStringLiteral("openFileMenuItem"))->trigger();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Skelvane"));
    files.insert(QStringLiteral("/logs/menu.log"), makeLines(7));
    modal->openFileAnswers.push_back(QStringLiteral("/logs/menu.log"));
    bar->Child(QStringLiteral("openFileMenuItem"))->trigger();
    window->waitForBackgroundWork();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Skelvane : menu.log [Lines: 7]"));
    EXPECT_FALSE(window->_FontMenuItem_Action());
    EXPECT_FALSE(window->_LinuxThemeMenuItem_Action());
}

TEST_F(MainWindowTest, CommandLineValuesEndAtTheNextBlank)
{
    struct Case
    {
        QStringList arguments;
        QString log;
        QString rgx;
    };
    // The joined text of the first case is "skelvane --rgx=/tmp/a b.xml --log=/var/x.log": the
    // first value stops after /tmp/a, the loose b.xml is skipped and the log is still found. An
    // option without a value is passed over, so "--log= --log=/second.log" gives the second path.
    const Case cases[] = {
        // The command line is one text: a value ends at a blank, inside its argument too.
        {{QStringLiteral("skelvane"), QStringLiteral("--rgx=/tmp/a b.xml"),
          QStringLiteral("--log=/var/x.log")},
         QStringLiteral("/var/x.log"),
         QStringLiteral("/tmp/a")},
        {{QStringLiteral("skelvane"), QStringLiteral("--log=/var/x\ty.log")},
         QStringLiteral("/var/x"),
         QString()},
        {{QStringLiteral("skelvane"), QStringLiteral("x --log=/in/one.log --rgx=/in/s.xml")},
         QStringLiteral("/in/one.log"),
         QStringLiteral("/in/s.xml")},
        // A line feed before the end leaves no value at all; a final one is passed over.
        {{QStringLiteral("skelvane"), QStringLiteral("--log=/a.log"), QStringLiteral("b\nc")},
         QString(),
         QString()},
        {{QStringLiteral("skelvane"), QStringLiteral("--log=/a.log\n")}, QStringLiteral("/a.log"), QString()},
        {{QStringLiteral("skelvane"), QStringLiteral("--log="), QStringLiteral("--log=/second.log")},
         QStringLiteral("/second.log"),
         QString()},
        {{QStringLiteral("skelvane"), QStringLiteral("x--log=/glued.log")},
         QStringLiteral("/glued.log"),
         QString()},
        {{QStringLiteral("skelvane")}, QString(), QString()},
        // Only the two options are read: a bare path or an option of another name is no log file.
        {{QStringLiteral("skelvane"), QStringLiteral("--rgx=/a.xml"), QStringLiteral("logs/bare one.log")},
         QString(),
         QStringLiteral("/a.xml")},
        {{QStringLiteral("skelvane"), QStringLiteral("first.log"), QStringLiteral("--log=/second.log")},
         QStringLiteral("/second.log"),
         QString()},
        {{QStringLiteral("skelvane"), QStringLiteral("--log="), QString(), QStringLiteral("later.log")},
         QString(),
         QString()},
        {{QStringLiteral("skelvane"), QStringLiteral("--bogus"), QStringLiteral("-x"),
          QStringLiteral("--log=/a.log")},
         QStringLiteral("/a.log"),
         QString()},
    };
    // One window reads the command lines in turn, so a case expecting an empty path after one that
    // had a path also shows that each call starts afresh.
    for (const Case& c : cases) {
        window->processCommandLine(c.arguments);
        EXPECT_EQ(window->commandLineLogPath(), c.log) << c.arguments.join(u' ').toStdString();
        EXPECT_EQ(window->commandLineRgxPath(), c.rgx);
    }
}

TEST_F(MainWindowTest, ArgumentsThatAreNoOptionLeaveTheWindowAsWithoutThem)
{
    files.insert(QStringLiteral("/logs/x.log"), makeLines(4));
    files.insert(QStringLiteral("/logs/second.log"), makeLines(6));
    files.insert(QStringLiteral("/logs/later.log"), makeLines(8));
    QStringList opened;
    mainWindow::openRegexWindowHook = [&](mainWindow&, const QString& path) -> QWidget* {
        opened.append(path);
        return nullptr;
    };
    struct Case
    {
        QStringList arguments;
        QString title;
        QStringList messages;
    };
    const QStringList needsFile{mainWindow::kNeedsFileMessage};
    // In the fourth case the value of --log= ends at once at the blank, and the path after it is a
    // bare word, so later.log is not opened although it exists. The analysis then lacks its file
    // and gives the message.
    const Case cases[] = {
        {{QStringLiteral("--bogus")}, QStringLiteral("Skelvane"), {}},
        {{QStringLiteral("/logs/x.log")}, QStringLiteral("Skelvane"), {}},
        {{QStringLiteral("/logs/x.log"), QStringLiteral("--rgx=/a/s.xml")},
         QStringLiteral("Skelvane"),
         needsFile},
        {{QStringLiteral("--log="), QStringLiteral("/logs/later.log"), QStringLiteral("--rgx=/a/s.xml")},
         QStringLiteral("Skelvane"),
         needsFile},
        {{QStringLiteral("/logs/x.log"), QStringLiteral("-x"), QStringLiteral("--log=/logs/second.log")},
         QStringLiteral("Skelvane : second.log [Lines: 6]"),
         {}},
    };
    for (const Case& c : cases) {
        const QString name = c.arguments.join(u' ');
        modal->messages.clear();
        mainWindow started;
        started.show();
        started.Event_Opening(QStringList{QStringLiteral("skelvane")} + c.arguments);
        started.waitForBackgroundWork();
        EXPECT_EQ(started.windowTitle(), c.title) << qPrintable(name);
        QStringList shown;
        for (const MessageDialogRequest& message : modal->messages)
            shown.append(message.message);
        EXPECT_EQ(shown, c.messages) << qPrintable(name);
        EXPECT_TRUE(opened.isEmpty()) << qPrintable(name);
    }
}

TEST_F(MainWindowTest, ANarrowWindowWithWrapStillLaysOut)
{
    QStringList lines = makeLines(20);
    // Two lines that are hard to wrap: one of 100000 characters with no blank to break at, and one
    // of punctuation, a tab and 5000 blanks.
    lines[0] = QString(100000, u'x');
    lines[1] = QStringLiteral("a\tb c,d.e-f)g]h ") + QString(5000, u' ');
    open(QStringLiteral("/logs/a.log"), lines);
    window->wrapCheckBox()->setChecked(true);
    window->resize(64, 64);
    LogViewCanvas* view = window->LogViewCanvas1();
    // Three pixels leave hardly room for a character, yet the top line has to give at least two
    // rows and one step has to move one row. A row that took no character would leave the wrapping
    // without an end.
    view->resize(3, view->height());
    view->relayout();
    EXPECT_GE(view->currentMidStep, 2);
    view->grab();
    window->stepDownButton_Pressed();
    view->relayout();
    EXPECT_EQ(view->getMicroStart(), 1);
}

TEST_F(MainWindowTest, AResizeRebuildsTheStripAndTheMarksAtTheNewHeight)
{
    QStringList lines = makeLines(1000, QStringLiteral("plain "));
    lines[500] = QStringLiteral("needle");
    open(QStringLiteral("/logs/a.log"), lines);
    window->lineOverviewCheckBox()->setChecked(true);
    search(QStringLiteral("needle"));
    LogSummaryCanvas* strip = window->LogSummaryCanvas1();
    LogSummaryCanvasOverlay* overlay = window->LogSummaryCanvasOverlay1();
    strip->Refresh();
    strip->waitForPicture();
    overlay->Refresh();
    overlay->waitForPicture();
    ASSERT_FALSE(overlay->summaryOverlayPicture.isNull());
    const int markRow = int(500 * (double(overlay->height()) / 1000.0));
    EXPECT_GT(qAlpha(overlay->summaryOverlayPicture.pixel(0, markRow)), 100);
    EXPECT_EQ(qAlpha(overlay->summaryOverlayPicture.pixel(0, markRow + 3)), 0);

    // A resize raises currentlyResizing and Event_Resized lowers it again. The pictures are as
    // high as their canvases, so the new height, 200 more, needs both built anew; the test waits
    // for both before it compares.
    window->resize(window->width(), window->height() + 200);
    EXPECT_TRUE(window->currentlyResizing);
    window->Event_Resized();
    EXPECT_FALSE(window->currentlyResizing);
    strip->waitForPicture();
    overlay->waitForPicture();
    EXPECT_EQ(strip->summaryPicture.height(), strip->height());
    EXPECT_EQ(overlay->summaryOverlayPicture.height(), overlay->height());
    EXPECT_EQ(strip->height(), 380 + 200);
}

TEST_F(MainWindowTest, ManyHitsAreCountedPerRowOnAWorker)
{
    open(QStringLiteral("/logs/many.log"), makeLines(120000, QStringLiteral("hit ")));
    window->lineOverviewCheckBox()->setChecked(true);
    // Each line is a hit, about 315 to a row of the 380. Marks on one row stack their opacity, so
    // the middle row has to come out almost solid, above 250 of 255.
    search(QStringLiteral("hit"));
    ASSERT_EQ(window->searchResultList.size(), 120000u);
    LogSummaryCanvasOverlay* overlay = window->LogSummaryCanvasOverlay1();
    overlay->Refresh();
    overlay->waitForPicture();
    ASSERT_FALSE(overlay->summaryOverlayPicture.isNull());
    EXPECT_GT(qAlpha(overlay->summaryOverlayPicture.pixel(0, overlay->height() / 2)), 250);
}

namespace {

// Opens the main window's Edit menu as the user does and chooses the item; false when disabled.
bool chooseEdit(mainWindow& window, const QString& name)
{
    auto* bar = static_cast<MainMenuBar*>(window.menuBar());
    return chooseFromMenu(bar->Child(QStringLiteral("EditMenu"))->menu(), &window, bar->Child(name));
}

} // namespace

TEST_F(MainWindowTest, EditMenuItemsActOnTheSearchFieldWhenChosenFromTheMenu)
{
    window->searchCheckBox()->setChecked(true);
    QLineEdit* field = window->logSearchField();
    field->setText(QStringLiteral("alpha beta"));
    field->setFocus();
    ASSERT_EQ(window->focusWidget(), field);

    // Steps run in order on one field, each starting from the text, selection and clipboard the
    // last one left. The before function changes the state first where a step needs it, and may be
    // empty.
    struct Step
    {
        const char* item;
        std::function<void()> before;
        bool enabled;
        const char* textAfter;
        const char* clipboardAfter;
    };
    // setText() clears a QLineEdit's history, so the first Undo has nothing to take back; Copy
    // lacks a selection and Paste a clipboard. Cut leaves " beta", and the Undo after it brings
    // the word back without touching the clipboard. Clear removes the selected text without
    // copying it. A read-only field refuses Cut but still allows Copy.
    const Step steps[] = {
        {"EditUndo", {}, false, "alpha beta", ""},
        {"EditCopy", {}, false, "alpha beta", ""},
        {"EditPaste", {}, false, "alpha beta", ""},
        {"EditCopy", [&] { field->setSelection(0, 5); }, true, "alpha beta", "alpha"},
        {"EditCut", {}, true, " beta", "alpha"},
        {"EditUndo", {}, true, "alpha beta", "alpha"},
        {"EditSelectAll", [&] { field->deselect(); }, true, "alpha beta", "alpha"},
        {"EditClear", {}, true, "", "alpha"},
        {"EditSelectAll", {}, false, "", "alpha"},
        {"EditPaste", [&] { modal->clipboard = QStringLiteral("gamma"); }, true, "gamma", "gamma"},
        {"EditCut", [&] { field->setReadOnly(true), field->selectAll(); }, false, "gamma", "gamma"},
        {"EditCopy", {}, true, "gamma", "gamma"},
    };
    for (const Step& step : steps) {
        if (step.before)
            step.before();
        EXPECT_EQ(chooseEdit(*window, QString::fromLatin1(step.item)), step.enabled) << step.item;
        EXPECT_EQ(field->text(), QString::fromLatin1(step.textAfter)) << step.item;
        EXPECT_EQ(modal->clipboard, QString::fromLatin1(step.clipboardAfter)) << step.item;
    }
}

TEST_F(MainWindowTest, EditMenuItemsAreDisabledWhereNoTextControlHasTheFocus)
{
    open(QStringLiteral("/logs/a.log"), makeLines(20));
    window->LogViewCanvas1()->setFocus();
    modal->clipboard = QStringLiteral("text");
    // The clipboard holds text and a file is open, so it is the missing text control that turns
    // the six commands off. Preferences sits among the Edit items by name and stays enabled.
    for (const char* item : {"EditUndo", "EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
        EXPECT_FALSE(chooseEdit(*window, QString::fromLatin1(item))) << item;
    // Preferences and the other menus are not Edit commands.
    auto* bar = static_cast<MainMenuBar*>(window->menuBar());
    EXPECT_TRUE(bar->Child(QStringLiteral("PreferencesEditMenuItem"))->isEnabled());
    EXPECT_EQ(modal->clipboard, QStringLiteral("text"));
}

TEST_F(MainWindowTest, GoingToTheTopLineShowsItFromItsStartAfterSteppingIntoIt)
{
    // A file of one long line: stepped down into it, every way of going to line 1 must show its
    // beginning again, though the top line does not change.
    LogViewCanvas* view = window->LogViewCanvas1();
    const qint64 perRow = charactersPerRow();
    ASSERT_GT(perRow, 4);
    QString text = QStringLiteral("ERROR at the start ");
    while (text.size() < perRow * 40)
        text += QStringLiteral("word ");
    open(QStringLiteral("/logs/one-line.log"), {text});
    window->wrapCheckBox()->setChecked(true);
    view->relayout();
    search(QStringLiteral("ERROR"));
    ASSERT_EQ(window->searchResultList, std::vector<qint64>{0});

    struct Case
    {
        const char* name;
        std::function<void()> go;
    };
    const Case cases[] = {
        {"Goto Top",
         [&] {
             QMenu menu;
             ASSERT_TRUE(view->Event_ConstructContextualMenu(&menu, 5, 5));
             view->Event_ContextualMenuItemSelected(menu.actions().at(0));
         }},
        {"Goto Line/Mark 1",
         [&] {
             GotoLineWindow* dialog = view->showGotoLineWindow();
             dialog->lineMarkCombo()->setEditText(QStringLiteral("1"));
             dialog->okButton_Pressed();
         }},
        {"next hit", [&] { window->searchNxtButton_Pressed(); }},
        {"previous hit", [&] { window->searchPrvButton_Pressed(); }},
        {"a click at the top of the overview",
         [&] {
             window->lineOverviewCheckBox()->setChecked(true);
             window->LogSummaryCanvasOverlay1()->Event_MouseDown(0, 0);
         }},
    };
    // Each case steps in again from offset 0, where the case before it ended. Since the bar is at
    // 0 already, setting it to 0 changes no value and sends no signal, so the jump has to reset
    // the offset by itself.
    for (const Case& c : cases) {
        stepDown(3);
        ASSERT_EQ(view->getMicroStart(), 3) << c.name;
        c.go();
        view->relayout();
        EXPECT_EQ(top(), 0) << c.name;
        EXPECT_EQ(view->getMicroStart(), 0) << c.name;
        ASSERT_FALSE(view->frame().rows.isEmpty()) << c.name;
        EXPECT_TRUE(view->frame().rows.first().text.startsWith(QStringLiteral("ERROR at the start")))
            << c.name;
        EXPECT_EQ(view->frame().rows.first().number, QStringLiteral("1")) << c.name;
    }
}

TEST_F(MainWindowTest, SwitchingWrapKeepsTheStepsTakenIntoTheTopLine)
{
    // Stepped down into a long wrapped top line, then Wrap off: the line is drawn from its start,
    // one row, while the step offset and the count of rows stay until the view next moves, so a
    // turn of the wheel or a step goes on counting them before it scrolls.
    LogViewCanvas* view = window->LogViewCanvas1();
    const qint64 perRow = charactersPerRow();
    ASSERT_GT(perRow, 4);
    struct Case
    {
        const char* name;
        std::function<void()> down;
    };
    const Case cases[] = {
        {"wheel", [&] { view->Event_MouseWheel(0, 0, 0, 1); }},
        {"step down button", [&] { window->stepDownButton_Pressed(); }},
    };
    for (const Case& c : cases) {
        QStringList lines = makeLines(100);
        lines[0] = QString(perRow * 60, u'x');
        open(QStringLiteral("/logs/long-first.log"), lines);
        window->wrapCheckBox()->setChecked(true);
        view->relayout();
        stepDown(5);
        ASSERT_EQ(view->getMicroStart(), 5) << c.name;
        const qint64 rows = view->currentMidStep;
        // More than six rows, so that the step from 5 to 6 is still within the count and cannot
        // scroll to the next line.
        ASSERT_GT(rows, 6) << c.name;
        window->wrapCheckBox()->setChecked(false);
        view->relayout();
        EXPECT_EQ(view->getMicroStart(), 5) << c.name;
        EXPECT_EQ(view->currentMidStep, rows) << c.name;
        ASSERT_FALSE(view->frame().rows.isEmpty()) << c.name;
        EXPECT_EQ(view->frame().rows.first().number, QStringLiteral("1")) << c.name;
        c.down();
        view->relayout();
        EXPECT_EQ(top(), 0) << c.name;
        EXPECT_EQ(view->getMicroStart(), 6) << c.name;
        EXPECT_EQ(view->frame().rows.first().number, QStringLiteral("1")) << c.name;
    }
}

TEST_F(MainWindowTest, AWiderWindowKeepsTheCountOfTheTopLinesRowsUntilTheViewMoves)
{
    // With Wrap on, a top line of two rows fits one row once the window is wider: the count of
    // its rows stays 2 until the view moves, so the wheel and the step buttons step through that
    // count before they scroll.
    LogViewCanvas* view = window->LogViewCanvas1();
    const qint64 perRow = charactersPerRow();
    ASSERT_GT(perRow, 4);
    const QSize narrow = window->size();
    struct Case
    {
        const char* name;
        int stepsInto;
        std::function<void()> move;
        qint64 top;
        qint64 microStart;
    };
    const Case cases[] = {
        {"wheel down", 0, [&] { view->Event_MouseWheel(0, 0, 0, 1); }, 1, 1},
        {"step down", 0, [&] { window->stepDownButton_Pressed(); }, 1, 1},
        {"step up after stepping in", 1, [&] { window->stepUp_Pressed(); }, 1, 0},
        {"wheel up after stepping in", 1, [&] { view->Event_MouseWheel(0, 0, 0, -1); }, 1, 0},
    };
    for (const Case& c : cases) {
        QStringList lines = makeLines(100);
        // One and a half rows of text: two rows in the first width, one in three times that width.
        lines[1] = QString(perRow + perRow / 2, u'x');
        open(QStringLiteral("/logs/two-rows.log"), lines);
        window->resize(narrow);
        window->wrapCheckBox()->setChecked(true);
        window->gotoLine(1);
        view->relayout();
        ASSERT_EQ(view->currentMidStep, 2) << c.name;
        stepDown(c.stepsInto);
        window->resize(narrow.width() * 3, narrow.height());
        view->relayout();
        // Proves that the top line now takes one row: the second row drawn already bears number 3,
        // the line after it. With fewer than two rows the empty string makes the check fail
        // instead of reading past the end.
        ASSERT_EQ(view->frame().rows.size() > 1 ? view->frame().rows.at(1).number : QString(),
                  QStringLiteral("3"))
            << c.name;
        c.move();
        view->relayout();
        EXPECT_EQ(top(), c.top) << c.name;
        EXPECT_EQ(view->getMicroStart(), c.microStart) << c.name;
        EXPECT_EQ(view->currentMidStep, 2) << c.name;
        window->wrapCheckBox()->setChecked(false);
    }
}

TEST_F(MainWindowTest, TheSearchFieldEndsBeforeItsButtonsAfterTheOverviewChangedInANarrowWindow)
{
    // The Overview moves the search bar; done while the window is too narrow for the field, the
    // field must still end before the search buttons once the window is wide again.
    window->searchCheckBox()->setChecked(true);
    const QSize start = window->size();
    const QRect field = window->logSearchField()->geometry();
    const QRect view = window->LogViewCanvas1()->geometry();
    // Both ends are tried: the first round switches the overview on and off while narrow and must
    // give back the exact places; the second leaves it on, where the field is just checked to end
    // before the button.
    for (const bool overviewAtTheEnd : {false, true}) {
        // At 64 pixels the field's usual width, the content's less 197, would be negative.
        // Whatever width it is given there, its distance to the right edge has to survive.
        window->resize(64, 200);
        window->lineOverviewCheckBox()->setChecked(!overviewAtTheEnd);
        window->lineOverviewCheckBox()->setChecked(overviewAtTheEnd);
        window->resize(start);
        const QRect now = window->logSearchField()->geometry();
        EXPECT_LT(now.right(), window->searchApplyButton()->x()) << overviewAtTheEnd;
        if (!overviewAtTheEnd) {
            EXPECT_EQ(now, field);
            EXPECT_EQ(window->LogViewCanvas1()->geometry(), view);
        }
    }
}

TEST_F(MainWindowTest, AStepPastTheRowsOfTheLastLineGoesBackToItsFirstRow)
{
    // With Wrap on, a last line too long for the view is stepped through row by row; one step
    // past its last row shows none of it, and the next, with no line to scroll to, shows it from
    // its first row again.
    LogViewCanvas* view = window->LogViewCanvas1();
    const qint64 perRow = charactersPerRow();
    ASSERT_GT(perRow, 4);
    // The rows that fit the view; the last line is made four rows longer, so it cannot be shown
    // whole and can be scrolled to the top.
    const qint64 rows = view->getPossibleDisplayableLines();
    struct Case
    {
        const char* name;
        std::function<void()> down;
    };
    const Case cases[] = {
        {"wheel", [&] { view->Event_MouseWheel(0, 0, 0, 1); }},
        {"step down button", [&] { window->stepDownButton_Pressed(); }},
        {"down arrow", [&] { window->LogViewCanvas1_KeyDown(QString(QChar(31))); }},
    };
    for (const Case& c : cases) {
        // With 0 the long line is the whole file, with 3 it comes after three short ones; its
        // index equals the number of lines before it, so gotoLine(before) brings it up.
        for (const qint64 before : {qint64(0), qint64(3)}) {
            SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(before));
            QStringList lines = makeLines(int(before));
            lines.append(QString(perRow * (rows + 4), u'x'));
            open(QStringLiteral("/logs/long-last.log"), lines);
            window->wrapCheckBox()->setChecked(true);
            view->relayout();
            window->gotoLine(before);
            view->relayout();
            ASSERT_EQ(top(), before);
            const qint64 pieces = rows + 4;
            // As many moves as the line has rows take the offset from 0 to one past the last row,
            // where the frame has no rows left to draw. One more finds no next line and sets the
            // offset to 0 with the top line unchanged.
            for (qint64 step = 0; step < pieces; ++step) {
                c.down();
                view->relayout();
            }
            EXPECT_EQ(top(), before);
            EXPECT_EQ(view->getMicroStart(), pieces);
            EXPECT_TRUE(view->frame().rows.isEmpty());
            c.down();
            view->relayout();
            EXPECT_EQ(top(), before);
            EXPECT_EQ(view->getMicroStart(), 0);
            ASSERT_FALSE(view->frame().rows.isEmpty());
            EXPECT_EQ(view->frame().rows.first().number, QString::number(before + 1));
            window->wrapCheckBox()->setChecked(false);
        }
    }
}
