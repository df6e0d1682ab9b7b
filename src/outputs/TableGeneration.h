#pragma once

#include "logfile/SearchDescriptor.h"
#include "outputs/ActionTableModel.h"
#include "outputs/TableCommand.h"

#include <QStringList>
#include <functional>

// The tables of a run: every "table" action among the direct children of the mapping tree's root
// nodes fills the table window of its name with one row per result that has at least one of the
// column groups. What shows a table is the caller's (a table window); this part reads the
// commands and makes the rows.
class TableGeneration
{
public:
    static inline const QString kProblemPrefix = QStringLiteral("Hit some problems genearating the table: ");
    static inline const QString kUnreadablePrefix = QStringLiteral("the action text could not be read (");
    static inline const QString kNoMatchMessage =
        QStringLiteral("a result without match data (a line a line window added, or a line a replacement "
                       "made) has no groups to fill a row from");

    // Fills one table: the command's title, columns and rows, then, when complete, brings its window
    // forward; rows that stop at a failure are given with complete false. May throw; the failure is
    // that table's alone.
    using TableSink = std::function<void(const TableCommand& command, TableRows rows, bool complete)>;
    // Shows one problem and returns once it has been seen.
    using Report = std::function<void(const QString& message)>;

    // Each table command in tree order. A table whose command cannot be read, whose rows stop at a
    // failure, or that cannot be shown is reported at once (the rows before a failure stay), and
    // the next one goes on once the report returns.
    static void generateTables(const QStringList& mappingTexts, const SearchResults& results,
                               const TableSink& sink, const Report& report);
    // The rows of one table: a row for every result whose match has one of the columns' groups, each
    // cell the text of its column's group. A result without match data (a line a line window added,
    // a line a replacement made) fails the rows there, and so does any result while an argument is
    // no group number: the rows stop before it and failure says why. Leaves no record of the
    // results behind.
    static TableRows collectRows(const SearchResults& results, const TableCommand& command,
                                 QString* failure = nullptr);
    // The same with each column's group given.
    static TableRows collectRows(const SearchResults& results, const QList<int>& columnGroups,
                                 QString* failure = nullptr);
};
