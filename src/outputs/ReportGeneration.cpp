#include "outputs/ReportGeneration.h"

#include "model/MyTreeViewNode.h"
#include "model/OperationDescriptor.h"
#include "model/RegexDescriptor.h"
#include "outputs/PostRunCommand.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <utility>
#include <vector>

namespace {

const QString kReportType = QStringLiteral("report");

// A missing result cannot be copied into a report either.
const SearchDescriptor& recordOf(const std::shared_ptr<SearchDescriptor>& result)
{
    if (!result)
        throw NilObjectException(QStringLiteral("A missing result cannot be copied into a report"));
    return *result;
}

void appendBlock(SearchResults& report, const ReportCommand& command, const SearchResults& given,
                 bool prepend)
{
    SearchResults block;
    block.reserve(given.size() + 1);
    const auto place = [&] {
        if (prepend) {
            SearchResults joined = std::move(block);
            joined.append(report);
            report = std::move(joined);
        } else {
            report.append(block);
        }
    };
    // Each result is read without keeping a record of it: the report holds copies. The copies made
    // before a result that cannot be copied stay in the report.
    try {
        for (qsizetype i = 0; i < given.size(); ++i) {
            const std::shared_ptr<SearchDescriptor> result = given.look(i);
            if (block.isEmpty() && !command.heading.isEmpty())
                block.append(ReportGeneration::headingEntry(recordOf(result), command.heading));
            block.append(ReportGeneration::copiedEntry(recordOf(result)));
        }
    } catch (...) {
        place();
        throw;
    }
    place();
}

// Whether filling a report of the command from given would change it: emptying it, or a line made.
bool wouldChange(const ReportCommand& command, const SearchResults& given)
{
    switch (command.modeKind()) {
    case ReportCommand::Mode::ByCmdsAppend:
    case ReportCommand::Mode::ByCmdsPrepend:
        return command.clearsFirst() || !given.isEmpty();
    case ReportCommand::Mode::ByLines:
        return true;
    case ReportCommand::Mode::None:
        return command.clearsFirst();
    }
    return true;
}

} // namespace

std::shared_ptr<SearchDescriptor> ReportGeneration::copiedEntry(const SearchDescriptor& result)
{
    auto entry = std::make_shared<SearchDescriptor>();
    if (!result.lineDesc)
        throw NilObjectException(QStringLiteral("A result without a line cannot be copied into a report"));
    entry->lineDesc = result.lineDesc->clone(true);
    return entry;
}

std::shared_ptr<SearchDescriptor> ReportGeneration::headingEntry(const SearchDescriptor& first,
                                                                 const QString& heading)
{
    auto entry = std::make_shared<SearchDescriptor>();
    if (!first.lineDesc)
        throw NilObjectException(QStringLiteral("A result without a line cannot head a report"));
    entry->lineDesc = first.lineDesc->clone(false);
    entry->lineDesc->lineText = heading;
    return entry;
}

void ReportGeneration::mergeByLines(SearchResults& report, const SearchResults& given)
{
    // A copy goes before the first report line greater than its own number: the first place
    // where the running maximum of the report's numbers passes it. Copies bound for the same place
    // stand in order of number, ties in order of arrival, exactly as one-by-one insertion would
    // leave them, since every copy placed earlier in that gap is smaller or equal.
    const qsizetype reportSize = report.size();
    std::vector<qint64> runningMax(static_cast<size_t>(reportSize));
    qint64 highest = std::numeric_limits<qint64>::min();
    for (qsizetype i = 0; i < reportSize; ++i) {
        highest = std::max(highest, report.lineNumber(i));
        runningMax[size_t(i)] = highest;
    }

    struct Placed
    {
        qsizetype gap;
        qint64 number;
        std::shared_ptr<SearchDescriptor> entry;
    };
    std::vector<Placed> placed;
    placed.reserve(size_t(given.size()));
    bool ordered = true;
    // The copies made before a result that cannot be copied are placed all the same.
    std::exception_ptr failure;
    try {
        for (qsizetype i = 0; i < given.size(); ++i) {
            const std::shared_ptr<SearchDescriptor> result = given.look(i);
            std::shared_ptr<SearchDescriptor> copy = copiedEntry(recordOf(result));
            const qint64 number = copy->lineDesc->lineNumber;
            const qsizetype gap =
                std::upper_bound(runningMax.begin(), runningMax.end(), number) - runningMax.begin();
            if (!placed.empty() && number < placed.back().number)
                ordered = false;
            placed.push_back({gap, number, std::move(copy)});
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Hits come in line order, so the sort is almost never needed; the gaps follow the numbers.
    if (!ordered)
        std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
            return a.gap != b.gap ? a.gap < b.gap : a.number < b.number;
        });

    SearchResults merged;
    merged.reserve(reportSize + qsizetype(placed.size()));
    size_t next = 0;
    for (qsizetype i = 0; i <= reportSize; ++i) {
        while (next < placed.size() && placed[next].gap == i)
            merged.append(std::move(placed[next++].entry));
        if (i < reportSize)
            merged.append(report.at(i));
    }
    report = std::move(merged);
    if (failure)
        std::rethrow_exception(failure);
}

void ReportGeneration::fillReport(SearchResults& report, const ReportCommand& command,
                                  const SearchResults& given)
{
    if (command.clearsFirst())
        report.clear();
    switch (command.modeKind()) {
    case ReportCommand::Mode::ByCmdsAppend:
        appendBlock(report, command, given, false);
        break;
    case ReportCommand::Mode::ByCmdsPrepend:
        appendBlock(report, command, given, true);
        break;
    case ReportCommand::Mode::ByLines:
        if (report.isEmpty()) {
            // An empty report takes the results themselves, in their own order.
            report.reserve(given.size());
            for (qsizetype i = 0; i < given.size(); ++i)
                report.append(given.look(i));
        } else {
            mergeByLines(report, given);
        }
        break;
    case ReportCommand::Mode::None:
        break;
    }
}

void ReportGeneration::fillReports(const MyTreeViewNode* reports, const ReportCommand& command,
                                   const SearchResults& given, bool forced)
{
    if (!reports)
        return;
    for (const auto& child : reports->children) {
        const auto node = std::dynamic_pointer_cast<MyTreeViewNode>(child);
        if (!node || node->text.compare(command.name, Qt::CaseInsensitive) != 0)
            continue;
        const std::shared_ptr<RegexDescriptor> search = node->getSearchDescriptor();
        if (!search) {
            if (forced && wouldChange(command, given))
                throw NilObjectException(kNoSearchPrefix + node->text + kNoSearchSuffix);
            continue;
        }
        fillReport(search->getResults(), command, given);
    }
}

void ReportGeneration::generateReports(const QStringList& mappingTexts, const MyTreeViewNode* reports,
                                       const SearchResults& results, bool onlyAuto)
{
    const SearchResults given = results;
    for (const QString& text : mappingTexts) {
        if (!PostRunCommand::isCommand(text, PostRunCommand::kReportPrefix))
            continue;
        // A text that cannot be read ends the generation here, its error passed on as raised; the
        // reports filled before keep what they were given.
        const ReportCommand command = ReportCommand::fromArguments(PostRunCommand::readReport(text));
        if ((onlyAuto && !command.isAuto()) || command.name.isEmpty())
            continue;
        fillReports(reports, command, given, false);
    }
}

void ReportGeneration::forcedReportGeneration(const ActionTreeNode& action, const SearchResults& given,
                                              const MyTreeViewNode* reports)
{
    const std::shared_ptr<OperationDescriptor> arguments = action.getArguments();
    if (!arguments)
        throw NilObjectException(kNoArgumentsPrefix + action.getName());
    const ReportCommand command = ReportCommand::fromArguments(*arguments);
    if (command.name.isEmpty())
        throw InvalidArgumentException(kNoNameMessage + action.getName());
    const SearchResults snapshot = given;
    fillReports(reports, command, snapshot, true);
}

QList<ReportGeneration::ReportActionPair> ReportGeneration::findReportActions(const MyTreeViewNode& node)
{
    QList<ReportActionPair> found;
    const auto collect = [&found](const MyTreeViewNode& from, const auto& self) -> void {
        if (const std::shared_ptr<RegexDescriptor> search = from.getSearchDescriptor()) {
            if (const ActionTreeNode::Ptr root = search->getActionDetails()) {
                if (root->getType().compare(kReportType, Qt::CaseInsensitive) == 0)
                    found.append({root, search});
                for (const ActionTreeNode::Ptr& sub : std::as_const(root->getSubNodes()))
                    if (sub && sub->getType().compare(kReportType, Qt::CaseInsensitive) == 0)
                        found.append({sub, search});
            }
        }
        for (const auto& child : from.children)
            if (const auto* next = dynamic_cast<const MyTreeViewNode*>(child.get()))
                self(*next, self);
    };
    collect(node, collect);
    return found;
}
