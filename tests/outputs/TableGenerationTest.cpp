/*
 * Covers the way from a run's results to a saved table: table action texts are read into commands,
 * the results' captured groups become rows, a model shows, sorts, edits and searches them, and the
 * exports write the model as CSV or HTML. The generator hands each table and each problem to
 * callbacks, so the helpers here collect both into lists that can be compared whole. Others read a
 * model's cells or a CSV text back the same way. Tests build their own models and share nothing
 * but a constant pattern, so they can run in any order. Several repeat one check with few and with
 * many rows, because large inputs are worked on by several threads.
 */
#include "OutputFixtures.h"

#include "logfile/DynamicBuffer.h"
#include "outputs/ActionTableModel.h"
#include "outputs/PostRunCommand.h"
#include "outputs/TableCommand.h"
#include "outputs/TableExport.h"
#include "outputs/TableGeneration.h"
#include "platform/Exceptions.h"
#include "platform/FileSizeLimit.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

using namespace OutputFixtures;

namespace {

// Three non-empty words with one space between them, so "1 a b" gives the groups 1, a and b. Cells
// made through it can hold neither spaces nor line ends and are never empty; a test that needs
// such cells has to build its TableRows directly.
const QString kPattern = QStringLiteral("^(\\S+) (\\S+) (\\S+)$");

// Headers and arguments are lists separated by semicolons and paired by position: "h;i" with
// "$2;$1" puts group 2 under h and group 1 under i.
QString table(const QString& name, const QString& headers, const QString& arguments)
{
    return actionText("table", name, headers, arguments);
}

// What one call of the table callback delivered. When complete is false, a failure ended the table
// and rows holds only what was made before it, possibly nothing.
struct Made
{
    TableCommand command;
    TableRows rows;
    bool complete = false;
};

// Generates and keeps what each table was given; returns the problems reported, in order.
QStringList generate(const QStringList& texts, const SearchResults& results, QList<Made>& made)
{
    QStringList reported;
    // Both callbacks write to locals or arguments of this function by reference, so they are
    // usable only while the call runs.
    TableGeneration::generateTables(
        texts, results,
        [&made](const TableCommand& c, auto rows, bool complete) {
            // The rows come by value and can be moved on; the command comes by reference and is
            // copied, so the entry does not depend on the generator's own object.
            made.append({c, std::move(rows), complete});
        },
        [&reported](const QString& message) { reported.append(message); });
    return reported;
}

// Replaces headers and rows together, which lets one model show several made tables in turn.
void fill(ActionTableModel& model, const Made& made)
{
    model.setTable(made.command.headers, made.rows);
}

// Reads the rows in the order the model shows them, so a sort changes the result. A table without
// rows gives an empty list whatever its columns are; check ColumnCount separately then.
QList<QStringList> cellsOf(const ActionTableModel& model)
{
    QList<QStringList> rows;
    for (int r = 0; r < model.RowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < model.ColumnCount(); ++c)
            row.append(model.CellTextAt(r, c));
        rows.append(row);
    }
    return rows;
}

// A model over lines of "a b c" words.
void fillWords(ActionTableModel& model, const QStringList& lines,
               const QStringList& headers = {"A", "B", "C"})
{
    // No failure string is passed here. A line that does not match the pattern gives no row, so
    // row numbers follow the matching lines only.
    model.setTable(headers, TableGeneration::collectRows(hits(lines, kPattern), {1, 2, 3}));
}

// An RFC 4180 reader, the oracle of the export.
QList<QStringList> readCsv(const QString& text)
{
    // The one flag decides how a character is read: inside quotes, commas and line ends are plain
    // text. A record is stored only at a line end outside quotes, so text after the last line end
    // is dropped; a caller that cares must check the final line end itself.
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the closing one. In "say ""hi""" the first
            // pair after the space adds one quote and stays inside; the last of the three quotes
            // at the end has no quote after it and closes the field.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                // Skips the second quote of the pair, which would otherwise be read again as a
                // closing quote.
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            // An opening quote adds nothing to the field, so a field of just two quotes opens,
            // closes and reads as empty.
            quoted = true;
        } else if (c == ',') {
            record.append(field);
            field.clear();
        } else if (c == '\n') {
            // The last field of a line has no comma after it, so the line end must store the field
            // before the record.
            record.append(field);
            records.append(record);
            record.clear();
            field.clear();
        } else {
            field += c;
        }
    }
    return records;
}

} // namespace

// Headers and arguments may differ in number. "$$2" still reads as group 2, and the fourth header,
// which has no argument, gets -1, the value for a column without a group.
TEST(TableCommand, NameHeadersAndGroupsComeFromTheRecord)
{
    const TableCommand command = TableCommand::fromArguments(
        PostRunCommand::readTable(table("T1", "time;item type;item value;extra", "$1;$3;$$2")));
    EXPECT_EQ(command.name, "T1");
    EXPECT_EQ(command.title(), "Table: T1");
    EXPECT_EQ(command.headers, QStringList({"time", "item type", "item value", "extra"}));
    EXPECT_EQ(command.columnGroups, QList<int>({1, 3, 2, -1})) << "fewer arguments than headers";

    // A name holding commas, and backslashes beside them, comes back whole from the node's text.
    for (const QString& name : {QStringLiteral("a,b"), QStringLiteral(","), QStringLiteral("x\\,y\\")}) {
        const TableCommand named =
            TableCommand::fromArguments(PostRunCommand::readTable(table(name, "h;i", "$2;$1")));
        EXPECT_EQ(named.name, name);
        EXPECT_EQ(named.title(), "Table: " + name);
        EXPECT_EQ(named.headers, QStringList({"h", "i"})) << name.toStdString();
        EXPECT_EQ(named.columnGroups, QList<int>({2, 1})) << name.toStdString();
    }

    // A negative number names no group; an argument that is no number is the rows' failure.
    const TableCommand read =
        TableCommand::fromArguments(PostRunCommand::readTable(table("T", "a;b;c;d;e", "0;;$2;-1;$x")));
    // A bare 0 is group 0 even without a dollar sign, while the empty argument, -1 and $x all
    // become -1. The group list alone therefore cannot tell a bad argument from a column left
    // empty; badArgument can.
    EXPECT_EQ(read.columnGroups, QList<int>({0, -1, 2, -1, -1}));
    EXPECT_EQ(read.badArgument, TableCommand::kBadArgumentPrefix + "$x" + TableCommand::kBadArgumentSuffix);
    EXPECT_TRUE(TableCommand::fromArguments(PostRunCommand::readTable(table("T", "a", "$1;7;$y")))
                    .badArgument.contains("$y"))
        << "an argument past the headers is read too";
}

// The second line does not start with a digit, so two results remain. "$1" is no table action and
// is passed over without a report, and mid(6) cuts off "table(" so that the upper-case keyword can
// be tried in its place.
TEST(TableGeneration, ARowPerResultWithAGroupOfAColumn)
{
    const SearchResults results = hits({"1 x y", "no match here!", "2 p q"}, "^(\\d) (\\w)(?: (\\w))?");
    QList<Made> made;
    EXPECT_TRUE(generate({table("T1", "first;third;second;none", "$1;$3;$2;$5"), "$1",
                          "TABLE(" + table("T2", "only", "$9").mid(6)},
                         results, made)
                    .isEmpty());
    ASSERT_EQ(made.size(), 2);
    ActionTableModel model;
    fill(model, made[0]);
    EXPECT_EQ(made[0].command.title(), "Table: T1");
    // Columns follow the arguments, not the group numbers: $1;$3;$2 turns "1 x y" into 1, y, x.
    // Group 5 does not exist, which leaves that cell empty but keeps the row, since other columns
    // have a value.
    EXPECT_EQ(cellsOf(model), QList<QStringList>({{"1", "y", "x", ""}, {"2", "q", "p", ""}}));
    fill(model, made[1]);
    // Here the only column names a missing group, and then no row is made at all, instead of rows
    // of empty cells. The table itself is still delivered with its header.
    EXPECT_EQ(model.RowCount(), 0) << "no result has group 9";
    EXPECT_EQ(model.ColumnCount(), 1);
}

// A failure while the rows are written ends that table there: its rows so far stay, it is reported
// at once, and the next table command is still made.
TEST(TableGeneration, AFailureEndsItsTableWhereItHappensAndTheOthersGoOn)
{
    SearchResults results = hits({"1 a b", "2 c d"}, kPattern);
    // A line a line window added has no match data.
    results.append(line(9));
    // A good result after the failing one tells stopping from skipping: a generator that merely
    // skipped the bad record would give T three rows, not two.
    results.append(hit(3, "3 e f", kPattern));
    QList<Made> made;
    const QStringList messages = generate(
        {"table(unreadable)", table("T", "h", "$1"), table("U", "h;i", "$2;$x"), table("V", "h", "$9")},
        results, made);
    // One message for each command, in the order of the commands. The unreadable text never
    // becomes a table, so only T, U and V reach the table callback.
    ASSERT_EQ(messages.size(), 4) << messages.join("\n").toStdString();
    EXPECT_TRUE(messages[0].startsWith(TableGeneration::kProblemPrefix + TableGeneration::kUnreadablePrefix));
    EXPECT_TRUE(messages[0].contains("table(unreadable)"));
    EXPECT_EQ(messages[1], TableGeneration::kProblemPrefix + TableGeneration::kNoMatchMessage);
    EXPECT_EQ(messages[2], TableGeneration::kProblemPrefix + TableCommand::kBadArgumentPrefix + "$x" +
                               TableCommand::kBadArgumentSuffix);
    // No result has a group 9, so V would have no rows anyway, yet it still meets the record
    // without match data and fails for the same reason as T.
    EXPECT_EQ(messages[3], messages[1]);
    ASSERT_EQ(made.size(), 3);
    EXPECT_EQ(made[0].command.name, "T");
    EXPECT_EQ(made[0].rows.rowCount(), 2) << "the rows before the failure";
    EXPECT_FALSE(made[0].complete);
    EXPECT_EQ(made[1].command.headers, QStringList({"h", "i"}));
    // The bad argument fails at the first result, before its row is stored, although $2 alone
    // could have been read there.
    EXPECT_EQ(made[1].rows.rowCount(), 0);
    EXPECT_FALSE(made[1].complete);

    // Without a failure the table is complete; with no results no argument is read.
    made.clear();
    EXPECT_EQ(generate({table("T", "h", "$1"), table("U", "h", "$x")}, hits({"1 a b"}, kPattern), made),
              QStringList({messages[2]}));
    ASSERT_EQ(made.size(), 2);
    EXPECT_TRUE(made[0].complete);
    made.clear();
    // The same bad argument is harmless without results: arguments are judged while rows are made,
    // so an empty result list gives a complete, empty table and no message.
    EXPECT_TRUE(generate({table("U", "h", "$x")}, SearchResults(), made).isEmpty());
    ASSERT_EQ(made.size(), 1);
    EXPECT_TRUE(made[0].complete);

    // A failure of the window that shows it is that table's too.
    QStringList shown;
    // An exception from the table callback is caught per command and reported with the usual
    // prefix. U produces no message, so the list has one entry.
    TableGeneration::generateTables(
        {table("T", "h", "$1"), table("U", "h", "$1")}, hits({"1 a b"}, kPattern),
        [](const TableCommand& c, auto, bool) {
            if (c.name == "T")
                throw IOException("no window");
        },
        [&shown](const QString& message) { shown.append(message); });
    EXPECT_EQ(shown, QStringList({TableGeneration::kProblemPrefix + "no window"}));
}

// Many results are read on several threads: the rows still stop at the first result that fails,
// whichever thread read it.
TEST(TableGeneration, ManyResultsStopAtTheFirstThatFails)
{
    QStringList texts;
    for (int i = 0; i < 9000; ++i)
        texts.append(QString::number(i) + " a b");
    // The first, a middle and the last of 9000 results fail in turn. The record at failAt replaces
    // the text of that index, so the total stays 9000.
    for (const qsizetype failAt : {qsizetype(0), qsizetype(4501), qsizetype(8999)}) {
        SearchResults results = hits(texts.mid(0, failAt), kPattern);
        results.append(line(failAt));
        results.append(hits(texts.mid(failAt + 1), kPattern, failAt + 1));
        QString failure;
        // The failure comes back through the string, not as an exception, together with the rows
        // before it. For failAt 4501 these are rows 0 to 4500, and the last one must hold "4500".
        const TableRows rows = TableGeneration::collectRows(results, QList<int>({1}), &failure);
        EXPECT_EQ(rows.rowCount(), failAt);
        EXPECT_EQ(failure, TableGeneration::kNoMatchMessage);
        // With failAt 0 there is no row before the failure to look at.
        if (failAt > 0) {
            EXPECT_EQ(rows.cell(failAt - 1, 0).toString(), QString::number(failAt - 1));
        }
    }
}

// Runs against a real file and buffer, because the point is what the search results hold on to.
// The middle line does not match, so row 1 comes from "2 c d", and the columns {3, 1} put d before
// 2.
TEST(TableGeneration, RowsLeaveNoRecordsOfTheHitsBehind)
{
    QTemporaryDir dir;
    QFile file(dir.filePath("t.log"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1 a b\nnothing\n2 c d\n");
    file.close();
    DynamicBuffer buffer(QFileInfo(file.fileName()), 100);
    const SearchResults results = buffer.doSearch(0, buffer.getMaxFileLine(), kPattern, QString());
    const TableRows rows = TableGeneration::collectRows(results, {3, 1});
    ASSERT_EQ(rows.rowCount(), 2);
    EXPECT_EQ(rows.cell(1, 0).toString(), "d");
    EXPECT_EQ(rows.cell(1, 1).toString(), "2");
    // Each look makes a record of its own until one is kept.
    EXPECT_NE(results.look(1), results.look(1));
    const auto kept = results.at(1);
    EXPECT_EQ(results.look(1), kept);
}

// A list paints a cell's whole text to find where to cut it: a cell of millions of characters stalled
// every repaint. The list is given its start; the cell, its editor and the exports keep it whole.
TEST(ActionTableModel, ALongCellIsShownCutAndKeptWhole)
{
    ActionTableModel model;
    const QString big(100000, QLatin1Char('x'));
    fillWords(model, {"a " + big + " c"});
    const QModelIndex cell = model.index(0, 1);
    EXPECT_EQ(model.data(cell, Qt::DisplayRole).toString(),
              big.left(ActionTableModel::kShownCharacters) + QStringLiteral("\u2026"));
    // Comparing inside EXPECT_TRUE keeps a failure from printing both texts of 100000 characters.
    EXPECT_TRUE(model.data(cell, Qt::EditRole).toString() == big);
    EXPECT_TRUE(model.CellTextAt(0, 1) == big);
    EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(), "a");
}

// The edit is made to the row "b 0 z" before any sort and must travel with it. Sorting by the
// first column leaves a 2 before a 3 and b 1 before b 0, the order in which they were filled, as
// equal keys must not swap.
TEST(ActionTableModel, SortsStablyAndKeepsEditsWithTheirRows)
{
    ActionTableModel model;
    fillWords(model, {"b 1 x", "a 2 y", "b 0 z", "a 3 w"});
    model.setCellText(2, 2, "edited");
    model.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(cellsOf(model),
              QList<QStringList>({{"a", "2", "y"}, {"a", "3", "w"}, {"b", "1", "x"}, {"b", "0", "edited"}}));
    model.sort(1, Qt::DescendingOrder);
    EXPECT_EQ(cellsOf(model),
              QList<QStringList>({{"a", "3", "w"}, {"a", "2", "y"}, {"b", "1", "x"}, {"b", "0", "edited"}}));
    // Out of range is empty, never a failure.
    EXPECT_EQ(model.CellTextAt(9, 0), "");
    EXPECT_EQ(model.CellTextAt(0, 7), "");
    // Passes by returning: a column the model does not have must not make the sort fail.
    model.sort(7);
}

// Hits come back ordered by row, then by column, at most one for each cell however often the
// pattern occurs in it. Marks are kept as positions, separate from the cell texts.
TEST(ActionTableModel, FindsCellsRowByRowAndMarksThemUntilASort)
{
    ActionTableModel model;
    fillWords(model, {"x y abcabcabc", "abc q r", "ABC s t"});
    const std::vector<ActionTableModel::Cell> cells = model.findCells(Pcre2Regex::compile("abc"));
    EXPECT_EQ(cells, (std::vector<ActionTableModel::Cell>{{0, 2}, {1, 0}})) << "one hit a cell, case kept";
    EXPECT_TRUE(model.findCells(Pcre2Regex::compile("y x")).empty()) << "a pattern never spans cells";
    EXPECT_EQ(model.findCells(Pcre2Regex::compile("")).size(), 9u) << "the empty pattern matches every cell";
    // No cell is exactly "A", only "ABC", and one cell is exactly "q". A single hit shows that the
    // anchors hold at the borders of each cell.
    EXPECT_TRUE(model.findCells(Pcre2Regex::compile("^A$|^q$")).size() == 1)
        << "each cell is its own subject";

    model.setMarkedCells(cells);
    EXPECT_TRUE(model.isMarked(0, 2));
    EXPECT_FALSE(model.isMarked(0, 1));
    // The role gives a view the same answer as isMarked().
    EXPECT_TRUE(model.data(model.index(1, 0), ActionTableModel::kMarkedRole).toBool());
    EXPECT_FALSE(model.data(model.index(1, 1), ActionTableModel::kMarkedRole).toBool());
    // New rows keep the marks where they were; a sort drops them.
    fillWords(model, {"d e f", "g h i"});
    EXPECT_TRUE(model.isMarked(0, 2));
    EXPECT_TRUE(model.isMarked(1, 0));
    model.sort(0);
    EXPECT_EQ(model.markedCount(), 0);
}

TEST(ActionTableModel, SearchesLargeTablesOnSeveralThreadsInRowOrder)
{
    QStringList lines;
    for (int i = 0; i < 20000; ++i)
        lines.append(QStringLiteral("r%1 %2 c").arg(i).arg(i % 7 == 0 ? "hit" : "miss"));
    ActionTableModel model;
    fillWords(model, lines);
    const auto cells = model.findCells(Pcre2Regex::compile("^hit$"));
    // Every seventh row from row 0 is a hit, which is 20000 / 7 rounded up: 20006 / 7 = 2858
    // cells, the last in row 19999.
    ASSERT_EQ(cells.size(), size_t((20000 + 6) / 7));
    // Hit i must be row 7 * i, so parts of the search joined in the wrong order fail here even
    // when the count is right.
    for (size_t i = 0; i < cells.size(); ++i)
        ASSERT_EQ(cells[i], (ActionTableModel::Cell{int(i * 7), 1}));
}

// A cell the engine cannot finish stops the search and is named, on one thread and on many.
TEST(ActionTableModel, ACellTheEngineCannotFinishStopsTheSearchAndIsNamed)
{
    for (const int rows : {10, 20000}) {
        QStringList lines;
        for (int i = 0; i < rows; ++i)
            lines.append(QStringLiteral("r%1 aaa c").arg(i));
        // The text sits at index rows - 3 in the third column, and the message counts from 1: with
        // 10 rows that is index 7, reported as row 8, column 3.
        lines[rows - 3] = QStringLiteral("r x ") + QString(40, QLatin1Char('a')) + QStringLiteral("b");
        ActionTableModel model;
        fillWords(model, lines);
        try {
            // The nested repeats can split the 40 letters in an exponential number of ways, and
            // the final b defeats each one, so the engine gives up at its limit. The short "aaa"
            // cells match at once.
            model.findCells(Pcre2Regex::compile("(a+)+$"));
            ADD_FAILURE() << rows << " rows: the search went past a cell it could not finish";
        } catch (const RegexException& e) {
            EXPECT_TRUE(e.message().startsWith(
                QStringLiteral("The search stopped at row %1, column 3: ").arg(rows - 2)))
                << e.message().toStdString();
        }
    }
}

// A pattern whose every start reads to the end of a long cell and fails, without reaching the match
// limit, would take the search hours on a cell of a million characters: a cancel set while it runs
// ends it, on one thread and on many.
TEST(ActionTableModel, ACancelEndsASearchInsideARunawayMatchOfALongCell)
{
    // From each start \w+ runs to the end of the cell and then steps back looking for a digit that
    // is not there. Over 1048576 letters that is work in the square of the length.
    const auto regex = Pcre2Regex::compile(QStringLiteral(R"((?=\w+\d))"), PCRE2_USE_OFFSET_LIMIT, true);
    for (const int rows : {1, 20000}) {
        QStringList lines;
        for (int i = 0; i < rows; ++i)
            lines.append(QStringLiteral("r%1 aaa c").arg(i));
        lines[0] = QStringLiteral("r ") + QString(1024 * 1024, QLatin1Char('a')) + QStringLiteral(" c");
        ActionTableModel model;
        fillWords(model, lines);
        // Declared before the thread that writes it, so it outlives that thread as long as the
        // join below is reached.
        std::atomic<bool> cancel{false};
        // Most likely inside the match of the long cell, which comes first.
        std::thread canceller([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            cancel = true;
        });
        // EXPECT_THROW catches the exception, so the join after it still runs; destroying a thread
        // that was not joined would end the whole test program.
        EXPECT_THROW(model.searchTask(regex)(&cancel), CancelledException) << rows << " rows";
        canceller.join();
    }
}

// The search reads the cells as they stood when it was made, whatever the model does meanwhile.
TEST(ActionTableModel, ASearchTaskKeepsTheCellsItWasMadeOver)
{
    // With the edit, the cells equal to "hit" are (0,0), (0,1) and (1,0). The task must report
    // these positions although the rows are sorted and then replaced before it runs.
    ActionTableModel model;
    fillWords(model, {"a hit c", "hit e f"});
    model.setCellText(0, 0, QStringLiteral("hit"));
    const ActionTableModel::SearchTask task = model.searchTask(Pcre2Regex::compile("^hit$"));
    const quint64 before = model.generation();
    model.sort(0, Qt::DescendingOrder);
    // The generation changes with a sort, so a value remembered when a task was made shows that
    // its positions no longer fit the model.
    EXPECT_NE(model.generation(), before);
    fillWords(model, {"x y z"});
    std::atomic<bool> cancel{false};
    EXPECT_EQ(task(&cancel), (std::vector<ActionTableModel::Cell>{{0, 0}, {0, 1}, {1, 0}}));
    // A task made now reads the new row "x y z" and finds nothing, so the hits above can only come
    // from the earlier cells.
    EXPECT_TRUE(model.searchTask(Pcre2Regex::compile("^hit$"))(&cancel).empty());
}

// The nine texts fill three rows of three and include a comma, quotes, a line end, a carriage
// return and an empty cell. They go into TableRows directly because the word pattern cannot
// produce them.
TEST(TableExport, CsvQuotesFieldsThatNeedItAndEveryFieldReadsBackWhole)
{
    ActionTableModel model;
    const QStringList texts = {"alpha",      "3", "plain", "with,comma", "say \"hi\"",
                               "two\nlines", "",  "\"",    "cr\rhere"};
    TableRows rows(3);
    for (int r = 0; r < 3; ++r) {
        // These are views into texts, which has to stay unchanged until appendRow returns.
        const QStringView cells[] = {texts[r * 3], texts[r * 3 + 1], texts[r * 3 + 2]};
        rows.appendRow(cells);
    }
    model.setTable({"Name", "Count, total", "Note"}, rows);
    const QString csv = QString::fromUtf8(TableExport::csvText(model));
    // Every line starts with an empty field, hence the leading comma and the extra "" in the
    // records read back. Only the header with a comma is quoted; plain fields stay bare.
    EXPECT_TRUE(csv.startsWith(",Name,\"Count, total\",Note\n,alpha,3,plain\n")) << csv.toStdString();
    EXPECT_TRUE(csv.endsWith("\n"));
    const QList<QStringList> read = readCsv(csv);
    // One header and three rows: the line end inside a quoted cell must not count as the end of a
    // record.
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read[0], QStringList({"", "Name", "Count, total", "Note"}));
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(read[r + 1], QStringList({"", texts[r * 3], texts[r * 3 + 1], texts[r * 3 + 2]})) << r;

    // A table with no rows is its header line; rows follow the order shown.
    ActionTableModel empty;
    empty.setTable({"A"}, TableRows(1));
    EXPECT_EQ(TableExport::csvText(empty), ",A\n");
    // In descending order "with,comma" comes before "alpha" and the empty text. Record 0 is the
    // header and field 0 the empty one, so the first shown cell is at [1][1].
    model.sort(0, Qt::DescendingOrder);
    EXPECT_EQ(readCsv(QString::fromUtf8(TableExport::csvText(model)))[1][1], "with,comma");
}

// The old content is longer than the new one, so anything left over from it would show up in the
// comparison.
TEST(TableExport, SavingWritesTheWholeFileOrLeavesItAsItWas)
{
    QTemporaryDir dir;
    ActionTableModel model;
    fillWords(model, {"a b c"});
    const QString path = dir.filePath("tableCsv.txt");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("an older, longer content\nwith two lines\n");
    old.close();
    TableExport::saveCsv(model, path);
    QFile saved(path);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), ",A,B,C\n,a,b,c\n");

    try {
        TableExport::saveCsv(model, dir.filePath("no/such/folder/t.csv"));
        ADD_FAILURE() << "saving into a missing folder succeeded";
    } catch (const IOException& e) {
        EXPECT_FALSE(e.message().isEmpty());
    }
    TableExport::saveHtml(model, "Table: T", "*,*,*", path);
    // The handle still stands at the end of the CSV it has read; closing and opening it again
    // reads the new page from its start.
    saved.close();
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(saved.readAll()),
              TableExport::generateHtmlString(model, "Table: T", "*,*,*") + "\n");
}

// A disk that fills up while the table is written: the reason is the system's, and the old file stays.
TEST(TableExport, AFullDiskIsReportedWithItsReasonAndTheOldFileStays)
{
    QTemporaryDir dir;
    ActionTableModel model;
    // The 3000 characters alone exceed the limit of 1024 bytes set below, in the CSV as well as in
    // the HTML page.
    fillWords(model, {QString(3000, QLatin1Char('a')) + " b c"});
    const QString path = dir.filePath("tableCsv.txt");
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    for (const bool html : {false, true}) {
        // Stays empty if saving throws nothing, and the comparison with the system's text then
        // fails.
        QString reason;
        {
            // The inner block ends the limit before the checks and before the next round. The
            // second round also relies on the first having left the old file in place.
            const FileSizeLimit limit(1024);
            try {
                if (html)
                    TableExport::saveHtml(model, "Table: T", "*,*,*", path);
                else
                    TableExport::saveCsv(model, path);
            } catch (const IOException& e) {
                reason = e.message();
            }
        }
        EXPECT_EQ(reason.toStdString(), std::strerror(EFBIG)) << (html ? "html" : "csv");
        QFile saved(path);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(saved.readAll(), QByteArray("old"));
    }
}

// Compares one small page literally, so any change to tags, styles or their order shows here. The
// second part covers escaping in the title and the headers, and a page that stops early.
TEST(TableExport, TheHtmlPageFollowsTheFormat)
{
    ActionTableModel model;
    const TableRows rows = TableGeneration::collectRows(hits({"x y"}, "^(\\S+) (\\S+)$"), {1, 2});
    model.setTable({"A", "B"}, rows);
    EXPECT_EQ(TableExport::generateHtmlString(model, "Table: T1", "*,*"),
              "<head><style>table, th, td {border: 1px solid black;border-collapse: collapse;}</style></head>"
              "<html><body><h2>Table: T1</h2><table style=\"width:100%\"><colgroup><col span=\"1\" "
              "style=\"width: 50%;\"><col span=\"1\" style=\"width: 50%;\"></colgroup><tr><th "
              "style=\"width:50%\">A</th><th style=\"width:50%\">B</th></tr><tr><td>x</td><td>y</td></tr>"
              "</table></body></html>");

    model.setTable({"<a & \"b\">", "B"},
                   TableGeneration::collectRows(hits({"x y", "z w"}, "^(\\S+) (\\S+)$"), {1, 2}));
    // The budget of 1 is used up within the first row, which still counts as shown; the second row
    // is left out and the note gives both numbers.
    const QString page = TableExport::generateHtmlString(model, "T & <u>", "*,*", -1, 1);
    EXPECT_TRUE(page.contains("<h2>T &amp; &lt;u&gt;</h2>"));
    EXPECT_TRUE(page.contains(">&lt;a &amp; &quot;b&quot;&gt;</th>"));
    EXPECT_TRUE(page.contains("Showing the first 1 of 2 rows")) << "a page cut at its text budget says so";
}

// A column's share is its weight divided by the sum of the weights. "*", an empty, a missing and
// an unreadable entry each weigh 1, so "*,,2" gives 1, 1 and 2 of 4. Entries beyond the columns
// still count in the sum: four stars over two columns give 25% each, not 50%. Weights that are all
// zero divide 0 by 0, which comes out as "NaN%".
TEST(TableExport, ColumnSharesFollowTheWidthEntries)
{
    struct Case
    {
        QString widths;
        int columns;
        QStringList expected;
    } cases[] = {
        {"*,*,*", 3, {"33.3333%", "33.3333%", "33.3333%"}},
        {"1*,3", 2, {"25%", "75%"}},
        {"*,,2", 3, {"25%", "25%", "50%"}},
        {"*,*,*,*", 2, {"25%", "25%"}},
        {"0,0", 2, {"NaN%", "NaN%"}},
        {"*", 3, {"33.3333%", "33.3333%", "33.3333%"}},
        {"1,junk%", 2, {"50%", "50%"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TableExport::widthTexts(c.widths, c.columns), c.expected) << c.widths.toStdString();
}
