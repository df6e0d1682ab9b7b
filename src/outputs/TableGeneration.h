#pragma once

#include "logfile/SearchDescriptor.h"
#include "outputs/ActionTableModel.h"
#include "outputs/TableCommand.h"

#include <QStringList>
#include <functional>
#include <vector>

// The tables of a run: every "table" action among the direct children of the mapping tree's root
// nodes fills the table window of its name with one row per result that has at least one of the
// column groups. What shows a table is the caller's (a table window); this part reads the
// commands and makes the rows.
class TableGeneration
{
public:
    static inline const QString kProblemPrefix = QStringLiteral("Hit some problems genearating the table: ");
    static inline const QString kUnreadablePrefix = QStringLiteral("the action text could not be read (");
    static inline const QString kNoMatchPrefix = QStringLiteral("result ");
    static inline const QString kNoMatchSuffix = QStringLiteral(" has no match to take columns from");

    // Shows one table: the command's title, columns and rows. May throw; the failure is that
    // table's alone.
    using TableSink =
        std::function<void(const TableCommand& command, std::vector<ActionTableModel::Row> rows)>;

    // Each table command in tree order; a table whose command cannot be read, or whose rows cannot
    // be made, gets a message and the rest go on. A failure while its rows are made still shows
    // the rows made before it.
    static QStringList generateTables(const QStringList& mappingTexts, const SearchResults& results,
                                      const TableSink& sink);
    // The rows of one table: the match of every result that has one of the columns' groups.
    // Throws NilObjectException at a result without a match, rows holding those before it.
    static void collectRows(const SearchResults& results, const QList<int>& columnGroups,
                            std::vector<ActionTableModel::Row>& rows);
};
