#include "OutputsWidgetsSupport.h"

#include "app/widgets/ErrorMsgDialog.h"
#include "app/widgets/HtmlExperiment.h"
#include "outputs/TableCommand.h"
#include "outputs/TableExport.h"
#include "outputs/TableGeneration.h"
#include "outputs/widgets/ActionTableWindow.h"
#include "outputs/widgets/ActionTableWindowMenuBar.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/LongTextCut.h"
#include "platform/widgets/SearchProgress.h"
#include "platform/widgets/TestModalService.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace OutputFixtures;

namespace {

// A table window of three columns over "word word word" lines.
class TableWindowTest : public ::testing::Test
{
protected:
    TableWindowTest() : window(new ActionTableWindow(&host))
    {
        window->setWindowTitle("Table: T1");
        host.tables.insert(window->windowTitle(), window.data());
    }
    ~TableWindowTest() override { delete window.data(); }

    void fill(const QStringList& lines, const QStringList& headers = {"A", "B", "C"})
    {
        TableCommand command;
        command.name = "T1";
        command.headers = headers;
        command.columnGroups = {1, 2, 3};
        window->setTable(command, TableGeneration::collectRows(hits(lines, "^(\\S+) (\\S+) (\\S+)$"),
                                                               command.columnGroups));
    }

    void search(const QString& pattern, int presses = 1)
    {
        window->SearchField1()->setText(pattern);
        for (int i = 0; i < presses; ++i)
            QTest::keyClick(window->SearchField1(), Qt::Key_Return);
    }

    QModelIndex current() const { return window->resultsListBox()->currentIndex(); }

    ScopedModalService modal;
    TestOutputsHost host;
    QPointer<ActionTableWindow> window;
};

} // namespace

TEST_F(TableWindowTest, ANewWindowIsEmptyAndKnowsItsAnalysisWindow)
{
    ActionTableWindow fresh(&host);
    EXPECT_EQ(fresh.windowTitle(), "Table");
    EXPECT_EQ(fresh.currentSearchIdx, -1);
    EXPECT_TRUE(fresh.searchResults().empty());
    EXPECT_EQ(fresh.parentRegexWin, &host);
    EXPECT_TRUE(fresh.isVisible()) << "shown as it is made";
    EXPECT_TRUE(fresh.resultsListBox()->horizontalHeader()->isHidden());
    EXPECT_EQ(fresh.searchLabel()->text(), "Search");
    EXPECT_EQ(fresh.findNextButton()->text(), "Next");
}

TEST_F(TableWindowTest, FillingShowsHeadersAndEqualColumns)
{
    fill({"a b c", "d e f"});
    QTableView* list = window->resultsListBox();
    EXPECT_FALSE(list->horizontalHeader()->isHidden());
    EXPECT_EQ(window->tableModel()->headerData(2, Qt::Horizontal, Qt::DisplayRole).toString(), "C");
    EXPECT_EQ(window->ColumnWidths(), "*,*,*");
    const int width = list->viewport()->width();
    int total = 0;
    for (int c = 0; c < 3; ++c) {
        EXPECT_NEAR(list->horizontalHeader()->sectionSize(c), width / 3, 2) << c;
        total += list->horizontalHeader()->sectionSize(c);
    }
    EXPECT_EQ(total, width);
    // A column the user drags is reported in pixels from then on.
    list->horizontalHeader()->resizeSection(0, 150);
    EXPECT_TRUE(window->ColumnWidths().startsWith("150,")) << window->ColumnWidths().toStdString();
    // Fewer widths than columns: the rest take shares; the page still has a width for each.
    window->setColumnWidths("120");
    EXPECT_EQ(list->horizontalHeader()->sectionSize(0), 120);
    EXPECT_EQ(window->generateHtmlString().count("<col span"), 3);
}

TEST_F(TableWindowTest, PressingACellShowsItsWholeText)
{
    fill({"a long-long-long-text c"});
    window->overviewTextView()->setPlainText("typed");
    QTableView* list = window->resultsListBox();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(window->tableModel()->index(0, 1)).center());
    EXPECT_EQ(window->overviewTextView()->toPlainText(), "long-long-long-text");
    EXPECT_EQ(list->currentIndex().row(), 0);
}

TEST_F(TableWindowTest, ReturnSearchesThenStepsThroughTheHitsAndWraps)
{
    fill({"x y hit", "hit q r", "s t u"});
    search("hit");
    ASSERT_EQ(window->searchResults().size(), 2u);
    EXPECT_EQ(window->currentSearchIdx, 0);
    EXPECT_EQ(current(), window->tableModel()->index(0, 2));
    EXPECT_EQ(window->overviewTextView()->toPlainText(), "hit");
    EXPECT_TRUE(window->tableModel()->isMarked(1, 0));
    window->findNextButton()->click();
    EXPECT_EQ(current(), window->tableModel()->index(1, 0));
    window->findNextButton()->click();
    EXPECT_EQ(current(), window->tableModel()->index(0, 2)) << "after the last hit, the first";
    EXPECT_EQ(window->recentSearches(), QStringList({"hit"}));

    // Typing drops the hits (the index waits for the next search); the next Return searches again.
    window->SearchField1()->setText("q");
    EXPECT_TRUE(window->searchResults().empty());
    EXPECT_EQ(window->tableModel()->markedCount(), 0);
    QTest::keyClick(window->SearchField1(), Qt::Key_Return);
    EXPECT_EQ(current(), window->tableModel()->index(1, 1));
    EXPECT_FALSE(window->SearchField1_KeyDown(Qt::Key_A));
}

// The search opens a found cell in a line edit, and stepping on writes the edit back: a text longer
// than a line edit's default limit comes back whole.
// A step opens the found cell and nothing else: the row the user selected stays selected.
TEST_F(TableWindowTest, AStepLeavesTheSelectedRowSelected)
{
    fill({"a b c", "x y hit", "d e f"});
    QTableView* list = window->resultsListBox();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualRect(window->tableModel()->index(2, 0)).center());
    ASSERT_TRUE(list->selectionModel()->isRowSelected(2, {}));
    search("hit");
    EXPECT_EQ(current(), window->tableModel()->index(1, 2));
    EXPECT_TRUE(list->selectionModel()->isRowSelected(2, {}));
    EXPECT_FALSE(list->selectionModel()->isRowSelected(1, {}));
}

TEST_F(TableWindowTest, SteppingPastAFoundLongCellKeepsItsWholeText)
{
    const QString longText(40000, QLatin1Char('x'));
    fill({"a " + longText + " c", "x b c"});
    search("x", 2);
    EXPECT_EQ(current(), window->tableModel()->index(1, 0));
    EXPECT_EQ(window->tableModel()->CellTextAt(0, 1).size(), longText.size());
    EXPECT_TRUE(window->tableModel()->CellTextAt(0, 1) == longText);
}

// A line edit shapes its whole text at every repaint, its cursor's blink included: opened on a cell of
// millions of characters it kept the window busy for good. A found cell too long to edit is made
// current and shown below, but not opened.
TEST_F(TableWindowTest, AFoundCellTooLongToEditIsShownButNotOpened)
{
    const QString longText(ActionTableModel::kShownCharacters + 1, QLatin1Char('x'));
    fill({"a " + longText + " c", "x b c"});
    const auto editors = [this] {
        qsizetype open = 0;
        for (QLineEdit* edit : window->resultsListBox()->viewport()->findChildren<QLineEdit*>())
            open += edit->isVisible() ? 1 : 0;
        return open;
    };
    search("x");
    EXPECT_EQ(current(), window->tableModel()->index(0, 1));
    EXPECT_EQ(editors(), 0);
    EXPECT_TRUE(window->overviewTextView()->toPlainText() == longText);
    window->findNextButton()->click();
    EXPECT_EQ(current(), window->tableModel()->index(1, 0));
    EXPECT_EQ(editors(), 1);
}

TEST_F(TableWindowTest, APatternThatDoesNotCompileSaysSoAndChangesNothing)
{
    fill({"a b c"});
    window->overviewTextView()->setPlainText("kept");
    search("(open");
    ASSERT_EQ(modal->messages.size(), 1);
    EXPECT_TRUE(modal->messages[0].message.startsWith(ActionTableWindow::kBadPatternPrefix));
    EXPECT_TRUE(window->searchResults().empty());
    EXPECT_EQ(window->currentSearchIdx, -1);
    EXPECT_EQ(window->overviewTextView()->toPlainText(), "kept");
    EXPECT_TRUE(window->recentSearches().isEmpty());
    // A pattern that finds nothing shows nothing and asks again next time.
    search("zzz", 2);
    EXPECT_EQ(modal->messages.size(), 1);
    EXPECT_EQ(window->overviewTextView()->toPlainText(), "kept");
}

// A pattern whose every start reads to the end of a long cell would keep the search for hours: the
// window shows the search going on and its Cancel ends it, with nothing found, marked or moved.
TEST_F(TableWindowTest, ALongSearchCanBeCancelled)
{
    fill({"a " + QString(1024 * 1024, QLatin1Char('a')) + " c", "x needle z"});
    window->overviewTextView()->setPlainText("kept");
    int progressShown = 0;
    modal->onShowModal = [&](QWidget* shown) {
        auto* progress = qobject_cast<QProgressDialog*>(shown);
        ASSERT_TRUE(progress);
        ++progressShown;
        EXPECT_EQ(progress->objectName(), ActionTableWindow::kProgressObjectName);
        EXPECT_EQ(progress->labelText(), SearchProgress::kText);
        // As the user does: the window's own Cancel button.
        auto* cancel = progress->findChild<QPushButton*>();
        ASSERT_TRUE(cancel);
        EXPECT_EQ(cancel->text(), SearchProgress::kCancelCaption);
        cancel->click();
    };
    search(R"((?=\w+\d))");
    EXPECT_EQ(progressShown, 1);
    EXPECT_TRUE(modal->messages.isEmpty());
    EXPECT_TRUE(window->searchResults().empty());
    EXPECT_EQ(window->tableModel()->markedCount(), 0);
    EXPECT_EQ(window->currentSearchIdx, -1);
    EXPECT_EQ(window->overviewTextView()->toPlainText(), "kept");
    EXPECT_TRUE(window->recentSearches().isEmpty());
    // The next Return searches again, and a pattern that finds its cells fast shows no progress.
    search("needle");
    EXPECT_EQ(current(), window->tableModel()->index(1, 1));
    EXPECT_EQ(progressShown, 1);
}

TEST_F(TableWindowTest, SortingDropsTheSearchAndOrdersTheRows)
{
    fill({"b 2 x", "a 1 y", "c 3 z"});
    search("y");
    ASSERT_EQ(window->searchResults().size(), 1u);
    QHeaderView* header = window->resultsListBox()->horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, 5));
    EXPECT_TRUE(window->searchResults().empty());
    EXPECT_EQ(window->currentSearchIdx, -1);
    EXPECT_EQ(window->tableModel()->CellTextAt(0, 0), "a");
    EXPECT_EQ(window->tableModel()->CellTextAt(2, 0), "c");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(0) + 5, 5));
    EXPECT_EQ(window->tableModel()->CellTextAt(0, 0), "c") << "a second click sorts the other way";
    // The next search finds the cells where they now stand.
    QTest::keyClick(window->SearchField1(), Qt::Key_Return);
    EXPECT_EQ(current(), window->tableModel()->index(2, 2));
}

TEST_F(TableWindowTest, TheEmptyPatternVisitsEveryCell)
{
    fill({"a b c", "d e f"});
    search("", 7);
    EXPECT_EQ(window->searchResults().size(), 6u);
    EXPECT_EQ(current(), window->tableModel()->index(0, 0)) << "seven steps over six cells";
}

// A found cell is a place: a later run's rows keep its mark there, and the next step opens that
// place, whatever it now holds, without a new search.
TEST_F(TableWindowTest, RefillingKeepsTheFoundCellsWhereTheyWere)
{
    fill({"a b c", "hit e f"});
    search("hit");
    ASSERT_EQ(window->searchResults().size(), 1u);
    fill({"x y z", "p q r", "s t u"});
    ASSERT_EQ(window->searchResults().size(), 1u);
    EXPECT_EQ(window->currentSearchIdx, 0);
    EXPECT_TRUE(window->tableModel()->isMarked(1, 0));
    window->findNextButton()->click();
    EXPECT_EQ(current(), window->tableModel()->index(1, 0));
    EXPECT_EQ(window->overviewTextView()->toPlainText(), "p");

    // A found place the new rows no longer have is never opened; the next request searches again.
    fill({"x y z"});
    window->overviewTextView()->setPlainText("kept");
    window->findNextButton()->click();
    EXPECT_EQ(window->overviewTextView()->toPlainText(), "kept");
    EXPECT_TRUE(window->searchResults().empty());
    fill({"x y z", "hit e f"});
    window->findNextButton()->click();
    EXPECT_EQ(current(), window->tableModel()->index(1, 0));
}

// A found cell's mark fills all of the cell but its last column and row of pixels.
TEST_F(TableWindowTest, AFoundCellsMarkLeavesALineOnTheRightAndBelow)
{
    fill({"hit hit c", "hit e f", "g h i"});
    search("hit");
    ASSERT_EQ(window->searchResults().size(), 3u);
    QTableView* list = window->resultsListBox();
    QApplication::processEvents();
    const QImage shown = list->viewport()->grab().toImage();
    const auto yellow = [&shown](int x, int y) { return QColor(shown.pixel(x, y)) == QColor(255, 255, 0); };
    // The first found cell is open for editing: the one below it is looked at.
    const QRect cell = list->visualRect(window->tableModel()->index(1, 0));
    ASSERT_GT(cell.width(), 4);
    ASSERT_GT(cell.height(), 4);
    EXPECT_TRUE(yellow(cell.left(), cell.top()));
    EXPECT_TRUE(yellow(cell.right() - 1, cell.bottom() - 1));
    EXPECT_FALSE(yellow(cell.right(), cell.center().y()));
    EXPECT_FALSE(yellow(cell.center().x(), cell.bottom()));
    const QRect plain = list->visualRect(window->tableModel()->index(1, 1));
    EXPECT_FALSE(yellow(plain.center().x(), plain.top() + 1));
}

TEST_F(TableWindowTest, SaveCsvAndSaveHtmlWriteWhatTheDialogNames)
{
    fill({"a,1 b\"2 c", "d e f"});
    QTemporaryDir dir;
    const QString csvPath = dir.filePath("out.csv");
    const QString htmlPath = dir.filePath("page.html");
    modal->saveFileAnswers = {csvPath, htmlPath, QString()};
    ActionTableWindowMenuBar* bar = window->menuBarOfWindow();
    bar->Child("GenerateCSVMenuItem1")->trigger();
    bar->Child("FileSaveHTML")->trigger();
    EXPECT_TRUE(window->menuBarOfWindow()->dispatch("GenerateCSVMenuItem1"))
        << "a cancelled dialog is handled";
    ASSERT_EQ(modal->saveFileRequests.size(), 3);
    EXPECT_TRUE(modal->saveFileRequests[0].initialPath.endsWith("/tableCsv.txt"));
    EXPECT_TRUE(modal->saveFileRequests[1].initialPath.endsWith("/tableCsv.txt"));
    QFile csv(csvPath);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), ",A,B,C\n,\"a,1\",\"b\"\"2\",c\n,d,e,f\n");
    QFile html(htmlPath);
    ASSERT_TRUE(html.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(html.readAll()), window->generateHtmlString() + "\n");
    EXPECT_TRUE(modal->messages.isEmpty());
    EXPECT_TRUE(modal->modalWindows.isEmpty());
}

TEST_F(TableWindowTest, AFileThatCannotBeWrittenIsReportedAndTheWindowStays)
{
    fill({"a b c"});
    QString shown;
    modal->onShowModal = [&shown](QWidget* w) {
        if (auto* dialog = qobject_cast<ErrorMsgDialog*>(w))
            shown = dialog->DetailsTextArea()->toPlainText();
    };
    modal->saveFileAnswers = {"/no/such/folder/tableCsv.txt"};
    EXPECT_TRUE(window->_GenerateCSVMenuItem1_Action());
    EXPECT_TRUE(shown.startsWith(TableExport::kSaveErrorPrefix)) << shown.toStdString();
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(QFile::exists("/no/such/folder/tableCsv.txt"));
}

TEST_F(TableWindowTest, GenerateHtmlOpensAPageOfTheTable)
{
    fill({"a <b> c"});
    // Windows on screen: an HTML window's Edit menu is a hidden top-level widget of its own.
    auto shownWindows = [] {
        qsizetype shown = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            shown += widget->isVisible() ? 1 : 0;
        return shown;
    };
    const auto before = shownWindows();
    EXPECT_TRUE(window->_GenerateHtmlMenuItem_Action());
    HtmlExperiment* page = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<HtmlExperiment*>(w); found && found->isVisible())
            page = found;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(shownWindows(), before + 1);
    EXPECT_EQ(page->windowTitle(), "Table: T1");
    EXPECT_TRUE(page->HTMLViewer1()->toPlainText().contains("<b>"));
    delete page;
}

// Generate HTML shows every row of a table of short cells.
TEST_F(TableWindowTest, GenerateHtmlShowsEveryRow)
{
    QStringList lines;
    for (int i = 0; i < 2500; ++i)
        lines.append("r" + QString::number(i) + " b c");
    fill(lines);
    ASSERT_TRUE(window->_GenerateHtmlMenuItem_Action());
    HtmlExperiment* page = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<HtmlExperiment*>(w); found && found->isVisible())
            page = found;
    ASSERT_NE(page, nullptr);
    const QString shown = page->HTMLViewer1()->toPlainText();
    delete page;
    EXPECT_TRUE(shown.contains("r2499"));
    EXPECT_FALSE(shown.contains("Showing the first"));
}

// A text view lays out a long cell in a time that grows with the square of its length, and a page in
// one that grows with all it holds: the page shown cuts long cells and stops before it grows too
// large; Save HTML still writes every cell whole.
TEST_F(TableWindowTest, GenerateHtmlShowsLongCellsCutAndAPageOfBoundedSize)
{
    const QString longText(200000, QLatin1Char('x'));
    QStringList lines = {"a " + longText + " c"};
    for (int i = 0; i < 400; ++i)
        lines.append("r" + QString::number(i) + " " + QString(8000, QLatin1Char('y')) + " z");
    fill(lines);
    ASSERT_TRUE(window->_GenerateHtmlMenuItem_Action());
    HtmlExperiment* page = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<HtmlExperiment*>(w); found && found->isVisible())
            page = found;
    ASSERT_NE(page, nullptr);
    const QString shown = page->HTMLViewer1()->toPlainText();
    delete page;
    EXPECT_FALSE(shown.contains(longText));
    EXPECT_TRUE(shown.contains(
        QString(LongTextCut::kNote).arg(200000 - ActionTableWindow::kHtmlViewCellLimit).mid(1)));
    EXPECT_LE(shown.size(),
              ActionTableWindow::kHtmlViewCharLimit + 2 * ActionTableWindow::kHtmlViewCellLimit);
    EXPECT_TRUE(shown.contains("Save HTML writes them all"));
    EXPECT_TRUE(window->generateHtmlString().contains(longText));
}

TEST_F(TableWindowTest, TheMenusAreFileAndAnEmptyHelpWithoutShortcuts)
{
    ActionTableWindowMenuBar* bar = window->menuBarOfWindow();
    const QList<QAction*> menus = bar->actions();
    ASSERT_EQ(menus.size(), 2);
    EXPECT_EQ(menus[0]->text(), "&File");
    EXPECT_EQ(menus[1]->text(), "&Help");
    QStringList items;
    for (QAction* item : menus[0]->menu()->actions()) {
        items.append(item->text());
        EXPECT_TRUE(item->shortcut().isEmpty());
    }
    EXPECT_EQ(items, QStringList({"Generate HTML", "Save CSV", "Save HTML"}));
    EXPECT_TRUE(menus[1]->menu()->actions().isEmpty());
    EXPECT_TRUE(bar->dispatch("HelpMenu"));
    EXPECT_FALSE(bar->dispatch("FileMenu"));

    // Each window's items act on that window.
    ActionTableWindow other(&host);
    QTemporaryDir dir;
    modal->saveFileAnswers = {dir.filePath("other.csv")};
    other.menuBarOfWindow()->Child("GenerateCSVMenuItem1")->trigger();
    QFile csv(dir.filePath("other.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.readAll(), ",\n") << "the empty new window, not the filled one";
}

TEST_F(TableWindowTest, ClosingLeavesTheRegisterOnce)
{
    ActionTableWindow* second = new ActionTableWindow(&host);
    second->setWindowTitle("Table: T2");
    host.tables.insert("Table: T2", second);
    window->close();
    EXPECT_EQ(host.closedTables, QStringList({"Table: T1"}));
    EXPECT_FALSE(host.tables.contains("Table: T1"));
    EXPECT_TRUE(host.tables.contains("Table: T2"));
}

TEST_F(TableWindowTest, TheControlsStandWhereTheLayoutPutsThem)
{
    QWidget* content = window->centralWidget();
    ASSERT_EQ(content->size(), QSize(600, 400));
    struct Placed
    {
        QWidget* control;
        QRect geometry;
    } placed[] = {
        {window->resultsListBox(), {20, 35, 560, 232}}, {window->overviewTextView(), {20, 279, 560, 100}},
        {window->SearchField1(), {112, 11, 396, 22}},   {window->searchLabel(), {20, 11, 80, 20}},
        {window->findNextButton(), {520, 13, 60, 20}},
    };
    for (const Placed& p : placed)
        EXPECT_EQ(p.control->geometry(), p.geometry) << p.control->objectName().toStdString();
    EXPECT_TRUE(window->overviewTextView()->acceptRichText()) << "styled text allowed";
}

// Tab leaves each control for the next of the tab order, the list and the text view included:
// the list does not step through its cells with it.
TEST_F(TableWindowTest, TabGoesFromTheListToTheTextViewTheSearchFieldAndNext)
{
    fill({"a b c", "d e f"});
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
    window->resultsListBox()->setFocus();
    window->resultsListBox()->setCurrentIndex(window->tableModel()->index(0, 0));
    QStringList chain;
    for (int i = 0; i < 5; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        chain << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(chain, (QStringList{"resultsListBox", "overviewTextView", "SearchField1", "findNextButton",
                                  "resultsListBox"}));
    EXPECT_EQ(window->resultsListBox()->currentIndex(), window->tableModel()->index(0, 0));
}

// The text view has its vertical scroll bar also while its text fits, and no horizontal one.
TEST_F(TableWindowTest, TheTextViewAlwaysShowsAVerticalBarAndNoHorizontalOne)
{
    QTextEdit* view = window->overviewTextView();
    for (const QString& text :
         {QString(), QString(200, QLatin1Char('w')), QStringLiteral("a\n").repeated(50)}) {
        view->setPlainText(text);
        QApplication::processEvents();
        EXPECT_TRUE(view->verticalScrollBar()->isVisible()) << text.size();
        EXPECT_FALSE(view->horizontalScrollBar()->isVisible()) << text.size();
    }
}

// The text view's selection shows only while the view has the focus.
TEST_F(TableWindowTest, TheTextViewHidesItsSelectionWithoutTheFocus)
{
    QTextEdit* view = window->overviewTextView();
    view->setPlainText(QString(40, QLatin1Char('m')));
    view->selectAll();
    ASSERT_FALSE(view->hasFocus());
    QApplication::processEvents();
    const QImage shown = view->viewport()->grab().toImage();
    const QColor highlight = view->palette().color(QPalette::Active, QPalette::Highlight);
    qsizetype coloured = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x) {
            const QColor c(shown.pixel(x, y));
            // Text is black on white; a selection is the highlight's colour, or any other tint.
            coloured += c == highlight || std::max({c.red(), c.green(), c.blue()}) -
                                                  std::min({c.red(), c.green(), c.blue()}) >
                                              24
                            ? 1
                            : 0;
        }
    EXPECT_EQ(coloured, 0);
}

TEST_F(TableWindowTest, TheLayoutKeepsItsEdgesWhenResized)
{
    window->resize(900, 700);
    QApplication::processEvents();
    QWidget* content = window->centralWidget();
    const QRect list = window->resultsListBox()->geometry();
    const QRect text = window->overviewTextView()->geometry();
    EXPECT_EQ(content->width() - list.right() - 1, 20);
    EXPECT_EQ(text.height(), 100);
    EXPECT_EQ(content->height() - text.bottom() - 1, 21);
    EXPECT_EQ(content->width() - window->findNextButton()->geometry().right() - 1, 20);
    EXPECT_EQ(window->searchLabel()->geometry().topLeft(), QPoint(20, 11));
}

TEST_F(TableWindowTest, ACellTooLongToLayOutIsShownCutWithANote)
{
    // The text view takes minutes over a cell of megabytes without a space: it shows the cell's start.
    constexpr qsizetype max = LongTextCut::kMaxChars;
    const QString big = QString(3 * max, QLatin1Char('y')) + QStringLiteral("needle");
    fill({"a " + big + " c", "d e f"});
    const QString expected = big.left(max) + LongTextCut::kNote.arg(2 * max + 6);
    window->resultsListBox_CellPressed(0, 1);
    EXPECT_EQ(window->overviewTextView()->toPlainText(), expected);
    window->resultsListBox_CellPressed(1, 1);
    EXPECT_EQ(window->overviewTextView()->toPlainText(), "e");
    search("needle");
    ASSERT_EQ(window->searchResults().size(), 1u);
    EXPECT_EQ(window->overviewTextView()->toPlainText(), expected);
    // The cell itself keeps its whole text.
    EXPECT_EQ(window->tableModel()->CellTextAt(0, 1), big);
}

// The content area shrinks to 64 x 64 and no further, below the menu bar.
TEST_F(TableWindowTest, TheContentAreaShrinksTo64By64AndNoFurther)
{
    window->resize(1, 1);
    QApplication::processEvents();
    EXPECT_EQ(window->centralWidget()->size(), QSize(64, 64));
    // Hidden, so that nothing of that size is drawn.
    window->hide();
    window->resize(40000, 40000);
    window->layout()->setGeometry(window->rect());
    EXPECT_EQ(window->centralWidget()->size(), QSize(32000, 32000));
}
