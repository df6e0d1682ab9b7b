#include "analysis/AnalysisTreeConverter.h"

#include "model/MappingActionTreeNode.h"
#include "model/MappingTreeConverter.h"
#include "model/RegexDescriptor.h"
#include "platform/Exceptions.h"

namespace {

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

qint64 knownSearchType(qint64 type)
{
    return type == 1 || type == 2 ? type : 0;
}

bool isEmptyActionRecord(const SimpleActionNode* record)
{
    return record && record->name.isEmpty() && record->type.isEmpty() && record->value.isEmpty() &&
           record->subNodes.isEmpty();
}

QString describeRecord(const RegexTreeNode& record)
{
    return record.summary.isEmpty() ? record.searchDetails : record.summary;
}

} // namespace

bool AnalysisTreeConverter::isFixedNodeText(const QString& text)
{
    return sameText(text, kRootFileText) || sameText(text, kReportsText);
}

AnalysisTree AnalysisTreeConverter::makeFixedNodes()
{
    return {std::make_shared<MyTreeViewNode>(kRootFileText), std::make_shared<MyTreeViewNode>(kReportsText)};
}

void AnalysisTreeConverter::attach(const std::shared_ptr<MyTreeViewNode>& parent,
                                   const std::shared_ptr<MyTreeViewNode>& child)
{
    if (!parent || !child)
        throw NilObjectException(QStringLiteral("An analysis tree node was attached to or from nothing"));
    child->setParent(parent);
    parent->appendChild(child);
}

std::shared_ptr<MyTreeViewNode> AnalysisTreeConverter::childAt(const MyTreeViewNode& node, qsizetype index)
{
    return std::dynamic_pointer_cast<MyTreeViewNode>(node.child(index));
}

std::shared_ptr<RegexTreeNode> AnalysisTreeConverter::toRecords(const AnalysisTree& tree)
{
    auto root = std::make_shared<RegexTreeNode>();
    for (const auto& fixed : {tree.rootFile, tree.reports}) {
        if (!fixed)
            throw NilObjectException(QStringLiteral("The analysis tree lacks one of its fixed nodes"));
        auto group = std::make_shared<RegexTreeNode>();
        group->summary = fixed->text;
        for (qsizetype i = 0; i < fixed->childCount(); ++i)
            if (auto child = childAt(*fixed, i))
                group->addSubNode(populateRegexTree(*child));
        root->addSubNode(group);
    }
    return root;
}

std::shared_ptr<RegexTreeNode> AnalysisTreeConverter::populateRegexTree(const MyTreeViewNode& node)
{
    auto record = std::make_shared<RegexTreeNode>();
    if (const auto search = node.getSearchDescriptor()) {
        record->searchDetails = search->getSearchDetails();
        record->replaceDetails = search->getReplaceDetails();
        record->summary = search->getSummary();
        if (const auto actions = search->getActionDetails()) {
            record->actionDetails = MappingTreeConverter::toSaved(*actions);
        } else {
            // An empty mapping tree, so the search does not read back as one never applied.
            record->actionDetails = std::make_shared<SimpleActionNode>();
            record->actionDetails->name = kMappingsText;
            record->actionDetails->type = QStringLiteral("MappingActionTreeNode");
        }
        record->searchType = knownSearchType(search->getSearchType());
    } else {
        record->searchDetails.clear();
        record->replaceDetails.clear();
        record->summary = kEmptyText;
        record->searchType = 0;
        record->actionDetails = std::make_shared<SimpleActionNode>();
    }
    for (qsizetype i = 0; i < node.childCount(); ++i)
        if (auto child = childAt(node, i))
            record->addSubNode(populateRegexTree(*child));
    return record;
}

bool AnalysisTreeConverter::isUnappliedRecord(const RegexTreeNode& record)
{
    return record.summary == kEmptyText && record.searchDetails.isEmpty() &&
           record.replaceDetails.isEmpty() && isEmptyActionRecord(record.actionDetails.get());
}

AnalysisTree AnalysisTreeConverter::fromRecords(const RegexTreeNode* root,
                                                const ActionTreeNode::List& prototypes,
                                                QStringList* compileErrors)
{
    if (!root)
        throw NilObjectException(QStringLiteral("The file holds no analysis tree (its regexState is empty)"));
    // The patterns of a loaded file compile without a message box each; the caller lists the failures.
    RegexDescriptor::QuietCompileErrors quiet;
    AnalysisTree tree = makeFixedNodes();
    std::shared_ptr<MyTreeViewNode> target = tree.rootFile;
    for (const auto& group : root->subExpressions) {
        if (!group)
            continue;
        if (sameText(group->summary, kReportsText))
            target = tree.reports;
        for (const auto& record : group->subExpressions)
            if (record)
                attach(target, populateTreeViewFromRegexTree(*record, prototypes, compileErrors));
    }
    return tree;
}

std::shared_ptr<MyTreeViewNode> AnalysisTreeConverter::populateTreeViewFromRegexTree(
    const RegexTreeNode& record, const ActionTreeNode::List& prototypes, QStringList* compileErrors)
{
    std::shared_ptr<MyTreeViewNode> node;
    if (isUnappliedRecord(record)) {
        node = std::make_shared<MyTreeViewNode>(kEmptyText);
    } else {
        if (!record.actionDetails)
            throw NilObjectException(QStringLiteral("The search \"%1\" has no mapping tree (actionDetails)")
                                         .arg(describeRecord(record)));
        auto search = std::make_shared<RegexDescriptor>();
        search->setSummary(record.summary);
        search->setSearchDetails(record.searchDetails);
        search->setReplaceDetails(record.replaceDetails);
        try {
            search->setActionDetails(MappingTreeConverter::fromSaved(*record.actionDetails, prototypes));
        } catch (RuntimeException& e) {
            e.prependContext(QStringLiteral("The search \"%1\": ").arg(describeRecord(record)));
            throw;
        }
        search->setSearchType(knownSearchType(record.searchType));
        if (compileErrors && search->hasCompileError())
            compileErrors->append(search->getCompileError());
        node = std::make_shared<MyTreeViewNode>(record.summary.isEmpty() ? record.searchDetails
                                                                         : record.summary);
        node->searchDescriptor = search;
    }
    for (const auto& childRecord : record.subExpressions)
        if (childRecord)
            attach(node, populateTreeViewFromRegexTree(*childRecord, prototypes, compileErrors));
    return node;
}
