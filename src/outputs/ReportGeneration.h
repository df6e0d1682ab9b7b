#pragma once

#include "logfile/SearchDescriptor.h"
#include "model/ActionTreeNode.h"
#include "outputs/ReportCommand.h"

#include <QList>
#include <QStringList>
#include <memory>
#include <utility>

class MyTreeViewNode;
class RegexDescriptor;

// Reports: the children of the analysis tree's "Reports" node, whose searches hold the report's
// lines. After a run, and on demand from the report editor, the report actions copy a search's
// results into the reports they name. Nothing here shows anything. After a run, a command without
// a name and a report never applied are left out silently and the rest go on; on demand,
// either fails the generation before that report changes.
class ReportGeneration
{
public:
    static inline const QString kNoNameMessage =
        QStringLiteral("A report action names no report; give it a report name in its dialog: ");
    static inline const QString kNoSearchPrefix = QStringLiteral("The report \"");
    static inline const QString kNoSearchSuffix =
        QStringLiteral("\" cannot hold lines until it has been applied in the analysis tree");
    static inline const QString kNoArgumentsPrefix = QStringLiteral("The report action has no arguments: ");

    // A report action and the search whose mapping tree holds it.
    using ReportActionPair = std::pair<ActionTreeNode::Ptr, std::shared_ptr<RegexDescriptor>>;

    // After a run: every report action among mappingTexts (the texts of the direct children of the
    // root nodes of the mapping tree shown, in order) fills the children of reports it names, from
    // results. onlyAuto takes only the actions whose auto flag is "auto". results is read from a
    // snapshot taken first, so a report whose list is results itself never feeds on its own lines.
    // A command without a report name, or naming a report never applied, fills nothing and tells
    // nothing. A failure while a command is read or a report is filled
    // (a result without a line) ends the generation there and is thrown on: the reports filled
    // before keep their new lines.
    static void generateReports(const QStringList& mappingTexts, const MyTreeViewNode* reports,
                                const SearchResults& results, bool onlyAuto);
    // On demand: the report action's report from given, whatever its auto flag. Throws, before
    // any report changes, for an action without arguments or a report name, and for a report of
    // the name never applied where its command would change it; the reports filled before keep
    // their new lines.
    static void forcedReportGeneration(const ActionTreeNode& action, const SearchResults& given,
                                       const MyTreeViewNode* reports);
    // Every child of reports whose text is the command's name (letter case ignored) is filled. A
    // report never applied is passed over, or when forced fails as forcedReportGeneration says.
    static void fillReports(const MyTreeViewNode* reports, const ReportCommand& command,
                            const SearchResults& given, bool forced);
    // One report's list: emptied first when the command says so, then filled by its mode. A result
    // without a line that a copy or a heading is made of throws NilObjectException.
    static void fillReport(SearchResults& report, const ReportCommand& command, const SearchResults& given);

    // Every report action below node (its own search's first, then each child's subtree in turn),
    // each with its search: the root of an action tree and its direct sub-nodes, no deeper.
    static QList<ReportActionPair> findReportActions(const MyTreeViewNode& node);

    // A new entry with a deep copy of the result's line, no match and no sub-hits.
    static std::shared_ptr<SearchDescriptor> copiedEntry(const SearchDescriptor& result);
    // A new entry with the first result's line fields, the heading as text and no spans.
    static std::shared_ptr<SearchDescriptor> headingEntry(const SearchDescriptor& first,
                                                          const QString& heading);
    // "byLines" into a report that has lines: a copy of each given result goes before the first line
    // of the report (or of the copies placed before it) whose number is greater, in one merge.
    static void mergeByLines(SearchResults& report, const SearchResults& given);
};
