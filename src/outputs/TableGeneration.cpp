#include "outputs/TableGeneration.h"

#include "outputs/PostRunCommand.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"

TableRows TableGeneration::collectRows(const SearchResults& results, const QList<int>& columnGroups)
{
    const int columns = int(columnGroups.size());
    // Making a hit's record reads its line from the file, so the hits are shared out among threads
    // in contiguous parts, and the parts' rows joined in order.
    const qsizetype count = results.size();
    const int workers = count >= 8192 ? scanWorkers() : 1;
    std::vector<TableRows> parts(static_cast<size_t>(workers), TableRows(columns));
    parallelFor(count, workers, [&](qint64 begin, qint64 end, int worker) {
        TableRows& rows = parts[size_t(worker)];
        std::vector<QStringView> cells(size_t(std::max(columns, 1)));
        for (qint64 i = begin; i < end; ++i) {
            const std::shared_ptr<SearchDescriptor> result = results.look(i);
            const SearchMatch* match = result ? result->rxMatch.get() : nullptr;
            if (!match)
                continue;
            const int groups = match->groupCount();
            bool resolved = false;
            for (int column = 0; column < columns; ++column) {
                const int group = columnGroups[column];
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
    TableRows rows(columns);
    for (TableRows& part : parts)
        rows.append(std::move(part));
    return rows;
}

QStringList TableGeneration::generateTables(const QStringList& mappingTexts, const SearchResults& results,
                                            const TableSink& sink)
{
    QStringList messages;
    for (const QString& text : mappingTexts) {
        if (!PostRunCommand::isCommand(text, PostRunCommand::kTablePrefix))
            continue;
        TableCommand command;
        try {
            command = TableCommand::fromArguments(PostRunCommand::readTable(text));
        } catch (const RuntimeException& e) {
            messages.append(kProblemPrefix + kUnreadablePrefix + e.message() + QStringLiteral("): ") + text);
            continue;
        }
        QString failure;
        try {
            TableRows rows = collectRows(results, command.columnGroups);
            if (sink)
                sink(command, std::move(rows));
        } catch (const RuntimeException& e) {
            failure = e.message();
        } catch (const std::exception& e) {
            failure = QString::fromLocal8Bit(e.what());
        }
        if (!failure.isEmpty())
            messages.append(kProblemPrefix + failure + QStringLiteral(" (table \"") + command.name +
                            QStringLiteral("\")"));
    }
    return messages;
}
