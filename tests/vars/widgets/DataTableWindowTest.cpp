/*
 * Drives the data table window like a user, with real key events in its cell editors and calls to
 * its button handlers, and compares two views of the result: the rows on screen and the variables
 * in the table. The fixture starts with one user, one script and one mapping variable in rows 0 to
 * 2, and many tests rely on those positions. Edits stay in the list until Apply writes them to the
 * table, and a refresh rebuilds the list from the table. Dialogs go to a test modal service, which
 * records them and lets a test look into them.
 */
#include "vars/widgets/DataTableWindow.h"

#include "app/widgets/ErrorMsgDialog.h"
#include "platform/widgets/TestModalService.h"
#include "vars/TestVariables.h"
#include "vars/VariableTable.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// Stands in for the window's owner and counts the close notices, so a test can tell one notice
// from two.
struct Owner : DataTableWindowOwner
{
    void closeVariableTableWin() override { ++closes; }
    int closes = 0;
};

// Members are destroyed after TearDown, so the modal service, the owner and the table outlive the
// window, which holds a pointer to the owner.
class DataTableFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table->setVariable(variable("$user", "user", "1"));
        table->setVariable(variable("$script", "script", "2"));
        table->setVariable(variable("$mapped", "mapping", "3"));
        window = new DataTableWindow(&owner);
        window->setVarTable(table);
        window->show();
        // The list belongs to the window and is borrowed here. A test that replaces or closes the
        // window must not use it afterwards.
        list = window->VarTableListBox();
    }
    // The QPointer turns null once the window has been destroyed. Deleting null does nothing, so a
    // test may let the window go before this point.
    void TearDown() override { delete window.data(); }

    QStringList rows() const
    {
        QStringList out;
        for (int r = 0; r < list->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells.append(list->item(r, c) ? list->item(r, c)->text() : "<none>");
            out.append(cells.join("|"));
        }
        return out;
    }
    bool editable(int row, int column) const { return list->item(row, column)->flags() & Qt::ItemIsEditable; }
    // Gives what the table holds, whatever the list shows. Comparing it with rows() reveals edits
    // not yet applied.
    QStringList variables() const
    {
        QStringList out;
        for (const VarDescriptor& d : table->snapshot())
            out.append(d.name + "=" + d.value + ":" + d.type + ":" + d.scope);
        return out;
    }

    // Types into a cell the way a user does: opens its editor, types, and ends the edit when asked.
    QLineEdit* typeInto(int row, int column, const QString& text, bool finish = true)
    {
        list->setCurrentCell(row, column);
        list->editItem(list->item(row, column));
        QLineEdit* editor = currentEditor();
        // EXPECT is used because ASSERT needs a function that returns void. The test for null
        // below then does the early return.
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return nullptr;
        // Selecting the old text first makes the typed text replace it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        // Without finishing, the editor stays open, so the caller can check the message shown
        // while typing.
        if (finish) {
            QTest::keyClick(editor, Qt::Key_Return);
            // The view commits a Return through a queued call.
            QCoreApplication::processEvents();
        }
        return editor;
    }

    // The open cell editor; closed ones linger until deleted later.
    QLineEdit* currentEditor() const
    {
        for (QLineEdit* editor : list->viewport()->findChildren<QLineEdit*>())
            if (editor->isVisible())
                return editor;
        return nullptr;
    }

    ScopedModalService service;
    Owner owner;
    std::shared_ptr<VariableTable> table = std::make_shared<VariableTable>();
    QPointer<DataTableWindow> window;
    QTableWidget* list = nullptr;
};

} // namespace

TEST_F(DataTableFixture, WindowAndControlsAsLaidOut)
{
    EXPECT_EQ(window->windowTitle(), "Data Table");
    EXPECT_EQ(window->size(), QSize(600, 400));
    EXPECT_EQ(window->minimumSize(), QSize(64, 64));
    EXPECT_EQ(window->maximumSize(), QSize(32000, 32000));
    EXPECT_FALSE(window->isModal());
    struct Case
    {
        QWidget* control;
        QRect geometry;
        QString text;
    } cases[] = {
        {list, {0, 0, 600, 333}, ""},
        {window->AddButton(), {20, 366, 80, 22}, "Add"},
        {window->applyButton(), {119, 366, 80, 22}, "Apply"},
        {window->DelButton(), {211, 366, 80, 22}, "Delete"},
        {window->CloseButton(), {500, 366, 80, 22}, "Close"},
        {window->errorLabel(), {0, 334, 600, 20}, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.control->geometry(), c.geometry) << c.control->objectName().toStdString();
        if (auto* button = qobject_cast<QPushButton*>(c.control)) {
            EXPECT_EQ(button->text(), c.text);
        }
    }
    EXPECT_TRUE(window->CloseButton()->isDefault());
    QStringList headers;
    for (int c = 0; c < 4; ++c)
        headers.append(list->horizontalHeaderItem(c)->text());
    EXPECT_EQ(headers, QStringList({"Scope", "Name", "Value", "Type"}));
    const int width = list->viewport()->width();
    // The columns take 40, 20 and 30 percent of the visible width: 240, 120 and 180 at a width of
    // 600. One pixel of difference is allowed for rounding.
    EXPECT_NEAR(list->columnWidth(0), width * 40 / 100, 1);
    EXPECT_NEAR(list->columnWidth(1), width * 20 / 100, 1);
    EXPECT_NEAR(list->columnWidth(2), width * 30 / 100, 1);
    EXPECT_EQ(list->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

    // Wider and taller: the list grows, the Close button keeps to the right, the others to the left.
    window->resize(800, 500);
    // The window grows by 200 by 100, and so does the list. Close moves by both amounts, from 500
    // to 700 and from 366 to 466, while Add moves down only.
    EXPECT_EQ(list->geometry(), QRect(0, 0, 800, 433));
    EXPECT_EQ(window->CloseButton()->geometry(), QRect(700, 466, 80, 22));
    EXPECT_EQ(window->AddButton()->geometry(), QRect(20, 466, 80, 22));
    EXPECT_EQ(window->errorLabel()->geometry(), QRect(0, 434, 800, 20));
    EXPECT_NEAR(list->columnWidth(2), list->viewport()->width() * 30 / 100, 1);

    // Down to the smallest window: the controls keep their locked edges and nothing breaks.
    window->resize(64, 64);
    EXPECT_EQ(window->size(), QSize(64, 64));
    // Close stays 100 from the right edge and 34 from the bottom, the distances of the first
    // layout (600 - 500 and 400 - 366). At 64 by 64 its corner is therefore at (-36, 30), partly
    // outside the window.
    EXPECT_EQ(window->CloseButton()->geometry().topLeft(), QPoint(64 - 100, 64 - 34));
    window->resize(600, 400);
    // Going back must give the first layout exactly, so the small size may not leave clipped
    // values behind.
    EXPECT_EQ(list->geometry(), QRect(0, 0, 600, 333));
    EXPECT_EQ(window->CloseButton()->geometry(), QRect(500, 366, 80, 22));
}

// Tab goes through the controls in their order; the list passes it on instead of stepping to a cell.
TEST_F(DataTableFixture, TabGoesFromTheListThroughTheButtonsInTheirOrder)
{
    window->activateWindow();
    // Keyboard focus needs an active window; without one the focus checks below would mean
    // nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.data()));
    list->setFocus();
    list->setCurrentCell(0, DataTableWindow::NameColumn);
    QStringList chain;
    // Five controls and six rounds: the last one shows that Tab wraps round to the list. The order
    // is not the one on screen, as Close comes before Delete and Apply is last.
    for (int i = 0; i < 6; ++i) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        chain << focused->objectName();
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    EXPECT_EQ(chain, (QStringList{"VarTableListBox", "AddButton", "CloseButton", "DelButton", "applyButton",
                                  "VarTableListBox"}));
    // The current cell is still the one set before, so Tab left the list without moving inside it.
    EXPECT_EQ(list->currentColumn(), int(DataTableWindow::NameColumn));
}

TEST_F(DataTableFixture, ListsEveryVariableAndLetsOnlyUserRowsBeEdited)
{
    EXPECT_EQ(rows(), QStringList({"|$user|1|user", "|$script|2|script", "|$mapped|3|mapping"}));
    EXPECT_TRUE(editable(0, DataTableWindow::NameColumn));
    EXPECT_TRUE(editable(0, DataTableWindow::ValueColumn));
    EXPECT_FALSE(editable(0, DataTableWindow::TypeColumn));
    EXPECT_FALSE(editable(0, DataTableWindow::ScopeColumn));
    // Rows 1 and 2 are the script and the mapping variable, neither of which can be edited in any
    // column.
    for (int row : {1, 2})
        for (int column = 0; column < 4; ++column)
            EXPECT_FALSE(editable(row, column)) << row << " " << column;

    DataTableWindow empty(&owner);
    empty.setVarTable(std::make_shared<VariableTable>());
    EXPECT_EQ(empty.VarTableListBox()->rowCount(), 0);
    // Applying an empty list has no rows to check and must open no dialog.
    empty.applyButton_Pressed();
    EXPECT_TRUE(service->modalWindows.isEmpty());
}

TEST_F(DataTableFixture, TypingANameShowsTheChecksAndEndingTheEditClearsThem)
{
    window->AddButton_Pressed();
    ASSERT_EQ(list->rowCount(), 4);
    // A new row already has the type "user"; scope, name and value start empty.
    EXPECT_EQ(rows().last(), "|||user");
    EXPECT_TRUE(editable(3, DataTableWindow::NameColumn));
    EXPECT_FALSE(editable(3, DataTableWindow::TypeColumn));
    EXPECT_EQ(variables().size(), 3) << "nothing reaches the table before Apply";
    struct Case
    {
        const char* typed;
        QString message;
    } cases[] = {
        {"x", DataTableWindow::kNeedsDollar},
        {"$", DataTableWindow::kJustDollar},
        {"$a b", DataTableWindow::kHasSpaces},
        {"$SCRIPT", DataTableWindow::kAlreadyUsed},
        {"$fresh", ""},
    };
    // The message follows the typing, before the edit ends. Escape throws the text away, so the
    // next case starts with an empty name again. "$SCRIPT" counts as used because names match
    // without letter case.
    for (const Case& c : cases) {
        typeInto(3, DataTableWindow::NameColumn, c.typed, false);
        EXPECT_EQ(window->errorLabel()->text(), c.message) << c.typed;
        QTest::keyClick(currentEditor(), Qt::Key_Escape);
        EXPECT_EQ(window->errorLabel()->text(), "") << "ending the edit clears the message";
    }
    // Values are never checked.
    typeInto(3, DataTableWindow::ValueColumn, "x y", false);
    // As a name, "x y" would fail for the missing $ and for the blank.
    EXPECT_EQ(window->errorLabel()->text(), "");
}

TEST_F(DataTableFixture, AddEditApplyAndDelete)
{
    window->AddButton_Pressed();
    typeInto(3, DataTableWindow::NameColumn, "$new");
    typeInto(3, DataTableWindow::ValueColumn, "a value");
    typeInto(0, DataTableWindow::ValueColumn, "changed");
    window->applyButton_Pressed();
    EXPECT_TRUE(service->modalWindows.isEmpty());
    // Apply writes the changed row in its old place and adds the new variable at the end.
    EXPECT_EQ(variables(), QStringList({"$user=changed:user:undef", "$script=2:script:undef",
                                        "$mapped=3:mapping:undef", "$new=a value:user:undef"}));

    // Renaming a user row adds a variable under the new name and keeps the old one.
    typeInto(0, DataTableWindow::NameColumn, "$renamed");
    window->applyButton_Pressed();
    // Apply leaves the table's $user in place, so the refresh brings its row back next to
    // $renamed, which took over the value "changed".
    window->refreshVarTable();
    EXPECT_EQ(rows(), QStringList({"|$user|changed|user", "|$script|2|script", "|$mapped|3|mapping",
                                   "|$new|a value|user", "|$renamed|changed|user"}));

    // Delete: nothing selected, a script row, a mapping row, a row never applied.
    list->clearSelection();
    // With nothing selected, Delete does nothing.
    window->DelButton_Pressed();
    EXPECT_EQ(list->rowCount(), 5);
    list->selectRow(1);
    window->DelButton_Pressed();
    EXPECT_FALSE(table->hasVar("$script"));
    EXPECT_EQ(list->rowCount(), 4);
    // Row 1 was $script and is now $mapped, since the rows below the deleted one moved up.
    list->selectRow(1);
    window->DelButton_Pressed();
    // A mapping is refused with one message, and both the variable and its row stay.
    ASSERT_EQ(service->messages.size(), 1);
    EXPECT_EQ(service->messages[0].message, DataTableWindow::kCannotRemoveMapping);
    EXPECT_EQ(service->messages[0].title, "Uh-oh!");
    EXPECT_TRUE(table->hasVar("$mapped"));
    EXPECT_EQ(list->rowCount(), 4);
    window->AddButton_Pressed();
    typeInto(4, DataTableWindow::NameColumn, "$never");
    list->selectRow(4);
    window->DelButton_Pressed();
    EXPECT_EQ(list->rowCount(), 4);
    // Deleting a row that was never applied removes just the row. The table keeps $user, $mapped,
    // $new and $renamed.
    EXPECT_EQ(variables().size(), 4);
}

TEST_F(DataTableFixture, ApplyRefusesBadNamesOneDialogEachAndWritesTheOthers)
{
    for (const char* name : {"", "$", "$a b", "$$", "$script", "$dup", "$dup"}) {
        window->AddButton_Pressed();
        // The new rows are 3 to 9, and each value carries its row number, so v7 belongs to the
        // $script row and v9 to the second $dup.
        const int row = list->rowCount() - 1;
        // For the empty name no editor is opened, so the cell stays as the new row left it.
        if (*name)
            typeInto(row, DataTableWindow::NameColumn, name);
        typeInto(row, DataTableWindow::ValueColumn, QString("v%1").arg(row));
    }
    QStringList shown;
    // Called for each dialog shown during Apply; the texts are collected and compared afterwards.
    service->onShowModal = [&](QWidget* shownWindow) {
        auto* dialog = qobject_cast<ErrorMsgDialog*>(shownWindow);
        ASSERT_NE(dialog, nullptr);
        shown.append(dialog->DetailsTextArea()->toPlainText());
    };
    window->applyButton_Pressed();
    const QString summary = DataTableWindow::kBadNamesSummary + "\n\n";
    const QString tail = " did not being with $, contains spaces, or has already been used\n\n";
    EXPECT_EQ(shown, QStringList({summary + "Variables name " + tail, summary + "Variables name $" + tail,
                                  summary + "Variables name $a b" + tail}));
    // Apply refuses an empty name, a lone $ and a name with a blank, but accepts "$$". A name
    // already in use is written as well, although typing it shows a message: $script takes v7, and
    // $dup ends with v9 because rows are applied from top to bottom.
    EXPECT_EQ(variables(), QStringList({"$user=1:user:undef", "$script=v7:script:undef",
                                        "$mapped=3:mapping:undef", "$$=v6:user:undef", "$dup=v9:user:undef"}))
        << "a user row named like a script variable keeps its type; of two rows the lower one stays";
}

TEST_F(DataTableFixture, RefreshShowsWhatARunWroteAndDropsUnappliedRows)
{
    window->AddButton_Pressed();
    table->setMappingValue("$fromRun", u"42");
    // The mapping write changes the type of $user, so after the refresh its row can no longer be
    // edited.
    table->setMappingValue("$user", u"over");
    window->refreshVarTable();
    // The row added at the start is gone, as the refresh reads the table only and that row was
    // never applied.
    EXPECT_EQ(rows(), QStringList({"|$user|over|mapping", "|$script|2|script", "|$mapped|3|mapping",
                                   "|$fromRun|42|mapping"}));
    EXPECT_FALSE(editable(0, DataTableWindow::NameColumn));
}

TEST_F(DataTableFixture, ClosingTellsTheAnalysisWindowOnce)
{
    window->CloseButton_Pressed();
    // Deferred deletion waits for an event loop, and none is running here, so the pending delete
    // events are delivered by hand before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(owner.closes, 1);
    EXPECT_TRUE(window.isNull()) << "a closed window is gone";

    // The new window goes into the fixture's pointer, so TearDown deletes it.
    window = new DataTableWindow(&owner);
    window->show();
    window->close();
    window->close();
    // The second close() adds no notice: the count goes from 1 to 2 and not to 3.
    EXPECT_EQ(owner.closes, 2);
}

TEST_F(DataTableFixture, AHugeValueIsPaintedCutAndKeptWhole)
{
    // What a "var" of a long line holds: painting all of it stalled every repaint.
    const QString huge = QString(1024 * 1024, 'x') + "end";
    table->setMappingValue("$big", huge);
    // The same value goes into a mapping and a user variable, so both a read-only and an editable
    // row are covered. They become rows 3 and 4.
    table->setVariable(variable("$bigUser", "user", huge));
    window->refreshVarTable();
    ASSERT_EQ(list->rowCount(), 5);
    const auto* delegate = qobject_cast<QStyledItemDelegate*>(list->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    // Asks the delegate for the text it would paint. Only this text is cut; the item keeps the
    // whole value, which editing and Apply depend on.
    const auto shown = [&](int row, int column) {
        return delegate->displayText(list->item(row, column)->data(Qt::DisplayRole), QLocale());
    };
    for (int row : {3, 4}) {
        EXPECT_LE(shown(row, DataTableWindow::ValueColumn).size(), 10000) << row;
        // The last shown character is left out of the comparison, so it may be a mark for the cut.
        // What comes before it must be the beginning of the value.
        EXPECT_TRUE(huge.startsWith(shown(row, DataTableWindow::ValueColumn).chopped(1))) << row;
        EXPECT_EQ(list->item(row, DataTableWindow::ValueColumn)->text(), huge) << row;
    }
    EXPECT_EQ(shown(0, DataTableWindow::ValueColumn), "1");
    // Renders the window, so the cells with the huge values are really painted.
    window->grab();
    window->applyButton_Pressed();
    EXPECT_EQ(table->checkForVar("$bigUser"), huge) << "Apply writes the whole value";
}

TEST_F(DataTableFixture, EditingALongValueKeepsAllOfIt)
{
    // Longer than a line edit takes by default (32767 characters).
    const QString longValue = QString(40000, 'y') + "end";
    table->setVariable(variable("$long", "user", longValue));
    window->refreshVarTable();
    list->setCurrentCell(3, DataTableWindow::ValueColumn);
    // The editor is opened directly, since typeInto would select the old text and replace it.
    list->editItem(list->item(3, DataTableWindow::ValueColumn));
    QLineEdit* editor = currentEditor();
    ASSERT_NE(editor, nullptr);
    // Moves the cursor to the end and drops a selection, so the next key adds to the text instead
    // of replacing it.
    editor->end(false);
    QTest::keyClicks(editor, "!");
    QTest::keyClick(editor, Qt::Key_Return);
    // Return commits through a queued call, so the cell has its new text only after the events are
    // processed.
    QCoreApplication::processEvents();
    const QString cell = list->item(3, DataTableWindow::ValueColumn)->text();
    // 40003 characters plus the "!" make 40004. An editor limited to 32767 would have cut the
    // text.
    EXPECT_EQ(cell.size(), longValue.size() + 1);
    // Comparing inside EXPECT_TRUE keeps the 40,000 characters out of a failure message, which
    // EXPECT_EQ would print in full.
    EXPECT_TRUE(cell == longValue + "!");
    window->applyButton_Pressed();
    EXPECT_TRUE(table->checkForVar("$long") == longValue + "!");
}
