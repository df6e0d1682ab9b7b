/*
 * Turns the table commands among a run's action texts into rows of group text and hands each table
 * to the caller's sink. generateTables takes the commands in order, and a failure in one is
 * reported without stopping the next. collectRows shares the results out among worker threads when
 * there are many and joins their rows in result order. The workers share one atomic index, the
 * lowest result that failed, which decides where the joined rows end.
 */
#include "outputs/TableGeneration.h"

#include "outputs/PostRunCommand.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"

#include <atomic>
#include <limits>

TableRows TableGeneration::collectRows(const SearchResults& results, const TableCommand& command,
                                       QString* failure)
{
    // With no results a bad argument is not reported: the call falls through and gives an empty
    // table.
    if (!command.badArgument.isEmpty() && !results.isEmpty()) {
        // Every row reads the arguments first: the first result fails.
        if (failure)
            *failure = command.badArgument;
        return TableRows(int(command.columnGroups.size()));
    }
    return collectRows(results, command.columnGroups, failure);
}

TableRows TableGeneration::collectRows(const SearchResults& results, const QList<int>& columnGroups,
                                       QString* failure)
{
    const int columns = int(columnGroups.size());
    const qsizetype count = results.size();
    // Making a hit's record reads its line from the file, so the hits are shared out among threads
    // in contiguous parts, and the parts' rows joined in order up to the first result that fails.
    const int workers = count >= 8192 ? scanWorkers() : 1;
    std::vector<TableRows> parts(static_cast<size_t>(workers), TableRows(columns));
    std::atomic<qint64> firstFailed{std::numeric_limits<qint64>::max()};
    parallelFor(count, workers, [&](qint64 begin, qint64 end, int worker) {
        TableRows& rows = parts[size_t(worker)];
        std::vector<QStringView> cells(size_t(std::max(columns, 1)));
        // A relaxed read may see another worker's failure late. That costs some extra rows, which
        // the join below drops.
        for (qint64 i = begin; i < end && i < firstFailed.load(std::memory_order_relaxed); ++i) {
            const std::shared_ptr<SearchDescriptor> result = results.look(i);
            const SearchMatch* match = result ? result->rxMatch.get() : nullptr;
            if (!match) {
                // Lowers firstFailed to i unless a smaller index is already there; a failed
                // exchange reloads seen, so the test is repeated against the current value.
                qint64 seen = firstFailed.load(std::memory_order_relaxed);
                while (i < seen && !firstFailed.compare_exchange_weak(seen, i, std::memory_order_relaxed)) {
                }
                break;
            }
            const int groups = match->groupCount();
            bool resolved = false;
            for (int column = 0; column < columns; ++column) {
                const int group = columnGroups[column];
                // One group in range is enough for a row, even if it is unset. With groups 3 and
                // column groups {1, 5} the second cell stays empty; with {5, 7} there is no row.
                const bool inRange = group >= 0 && group < groups;
                resolved = resolved || inRange;
                cells[size_t(column)] =
                    inRange && match->isSet(group)
                        ? QStringView(match->subject())
                              .mid(match->start(group), match->end(group) - match->start(group))
                        : QStringView();
            }
            if (resolved)
                rows.appendRow(cells.data());
        }
    });
    // A part after the one that failed may have made rows of results past the failure: they go.
    const qint64 failedAt = firstFailed.load();
    // Has to be the part size parallelFor uses. With 10000 results and 4 workers it is 2500: after
    // a failure at 6000 the part from 5000 is joined and the one from 7500 is dropped.
    const qint64 share = workers > 1 ? (count + workers - 1) / workers : count;
    TableRows rows(columns);
    for (int worker = 0; worker < workers; ++worker) {
        if (qint64(worker) * share > failedAt)
            break;
        rows.append(std::move(parts[size_t(worker)]));
    }
    if (failure && failedAt < count)
        *failure = kNoMatchMessage;
    return rows;
}

void TableGeneration::generateTables(const QStringList& mappingTexts, const SearchResults& results,
                                     const TableSink& sink, const Report& report)
{
    const auto tell = [&report](const QString& message) {
        if (report)
            report(kProblemPrefix + message);
    };
    for (const QString& text : mappingTexts) {
        if (!PostRunCommand::isCommand(text, PostRunCommand::kTablePrefix))
            continue;
        TableCommand command;
        try {
            command = TableCommand::fromArguments(PostRunCommand::readTable(text));
        } catch (const RuntimeException& e) {
            tell(kUnreadablePrefix + e.message() + QStringLiteral("): ") + text);
            continue;
        }
        QString failure;
        try {
            TableRows rows = collectRows(results, command, &failure);
            if (sink)
                sink(command, std::move(rows), failure.isEmpty());
        } catch (const RuntimeException& e) {
            // Replaces a failure collectRows may have set, so one table gives one report.
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        if (!failure.isEmpty())
            tell(failure);
    }
}
