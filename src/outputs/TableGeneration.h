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

    // Shows one table: the command's title, columns and rows. May throw; the failure is that
    // table's alone.
    using TableSink = std::function<void(const TableCommand& command, TableRows rows)>;

    // Each table command in tree order; a table whose command cannot be read, or that cannot be
    // shown, gets a message and the rest go on.
    static QStringList generateTables(const QStringList& mappingTexts, const SearchResults& results,
                                      const TableSink& sink);
    // The rows of one table: a row for every result whose match has one of the columns' groups, each
    // cell the text of its column's group. A result without a match (a line a line window added)
    // has no groups and gives no row. Leaves no record of the results behind.
    static TableRows collectRows(const SearchResults& results, const QList<int>& columnGroups);
};
