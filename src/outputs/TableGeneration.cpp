#include "outputs/TableGeneration.h"

#include "outputs/PostRunCommand.h"
#include "platform/Exceptions.h"

void TableGeneration::collectRows(const SearchResults& results, const QList<int>& columnGroups,
                                  std::vector<ActionTableModel::Row>& rows)
{
    rows.reserve(rows.size() + size_t(results.size()));
    for (qsizetype i = 0; i < results.size(); ++i) {
        const SearchDescriptor* result = results[i].get();
        if (!result || !result->rxMatch)
            throw NilObjectException(kNoMatchPrefix + QString::number(i + 1) + kNoMatchSuffix);
        const int groups = result->rxMatch->groupCount();
        const bool resolved = std::any_of(columnGroups.begin(), columnGroups.end(),
                                          [groups](int group) { return group >= 0 && group < groups; });
        if (resolved)
            rows.push_back(result->rxMatch);
    }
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
        std::vector<ActionTableModel::Row> rows;
        QString failure;
        try {
            collectRows(results, command.columnGroups, rows);
        } catch (const RuntimeException& e) {
            failure = e.message();
        }
        try {
            if (sink)
                sink(command, std::move(rows));
        } catch (const RuntimeException& e) {
            failure = failure.isEmpty() ? e.message() : failure;
        } catch (const std::exception& e) {
            failure = failure.isEmpty() ? QString::fromLocal8Bit(e.what()) : failure;
        }
        if (!failure.isEmpty())
            messages.append(kProblemPrefix + failure + QStringLiteral(" (table \"") + command.name +
                            QStringLiteral("\")"));
    }
    return messages;
}
