#include "analysis/AnalysisTreeConverter.h"

#include "model/MappingActionTreeNode.h"
#include "model/MappingTreeConverter.h"
#include "model/RegexDescriptor.h"
#include "model/UnknownRecords.h"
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

// Where a node of the tree stands, to begin a line about what it holds; path ends with the node.
QString placeOf(const MyTreeViewNode& node, const QStringList& path)
{
    if (path.size() < 2)
        return QStringLiteral("The \"%1\" node: ").arg(node.text);
    return QStringLiteral("The search \"%1\" at %2: ").arg(node.text, UnknownRecords::pathText(path));
}

void noteUnknown(MyTreeViewNode& node, const UnknownRecords& unknown, const QString& place,
                 QStringList* unknownRecords)
{
    node.unreadElements.append(unknown.unreadElements);
    if (unknownRecords)
        for (const QString& line : unknown.found)
            unknownRecords->append(place + line);
}

void noteUnreadElements(MyTreeViewNode& node, const QStringList& entries, const QString& place,
                        QStringList* unknownRecords)
{
    UnknownRecords unknown;
    unknown.addElements(entries);
    noteUnknown(node, unknown, place, unknownRecords);
}

QStringList pathOf(const MyTreeViewNode& node)
{
    QStringList path{node.text};
    for (auto above = node.getParent(); above; above = above->getParent())
        path.prepend(above->text);
    return path;
}

void collectUnreadElements(const MyTreeViewNode& node, QStringList& out)
{
    if (!node.unreadElements.isEmpty()) {
        const QString place = placeOf(node, pathOf(node));
        for (const QString& line : node.unreadElements)
            out.append(place + line);
    }
    for (qsizetype i = 0; i < node.childCount(); ++i)
        if (auto child = AnalysisTreeConverter::childAt(node, i))
            collectUnreadElements(*child, out);
}

void clearUnreadElements(MyTreeViewNode& node)
{
    node.unreadElements.clear();
    for (qsizetype i = 0; i < node.childCount(); ++i)
        if (auto child = AnalysisTreeConverter::childAt(node, i))
            clearUnreadElements(*child);
}

} // namespace

bool AnalysisTreeConverter::isFixedNodeText(const QString& text)
{
    return isRootFileText(text) || isReportsText(text);
}

bool AnalysisTreeConverter::isRootFileText(const QString& text)
{
    return sameText(text, kRootFileText);
}

bool AnalysisTreeConverter::isReportsText(const QString& text)
{
    return sameText(text, kReportsText);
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
                                                QStringList* compileErrors, QStringList* unknownRecords)
{
    if (!root)
        throw NilObjectException(QStringLiteral("The file holds no analysis tree (its regexState is empty)"));
    // The patterns of a loaded file compile without a message box each; the caller shows the failures
    // once the tree is in place.
    RegexDescriptor::QuietCompileErrors quiet;
    AnalysisTree tree = makeFixedNodes();
    noteUnreadElements(*tree.rootFile, root->unreadElements, QStringLiteral("The analysis tree: "),
                       unknownRecords);
    std::shared_ptr<MyTreeViewNode> target = tree.rootFile;
    for (const auto& group : root->subExpressions) {
        if (!group)
            continue;
        if (sameText(group->summary, kReportsText))
            target = tree.reports;
        noteUnreadElements(*target, group->unreadElements, placeOf(*target, {target->text}), unknownRecords);
        for (const auto& record : group->subExpressions)
            if (record)
                attach(target, populateTreeViewFromRegexTree(*record, prototypes, compileErrors,
                                                             unknownRecords, {target->text}));
    }
    return tree;
}

std::shared_ptr<MyTreeViewNode> AnalysisTreeConverter::populateTreeViewFromRegexTree(
    const RegexTreeNode& record, const ActionTreeNode::List& prototypes, QStringList* compileErrors,
    QStringList* unknownRecords, const QStringList& parentPath)
{
    std::shared_ptr<MyTreeViewNode> node;
    UnknownRecords unknown;
    unknown.addElements(record.unreadElements);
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
        // A failure while a node is rebuilt reaches the load as it was raised.
        search->setActionDetails(
            MappingTreeConverter::fromSaved(*record.actionDetails, prototypes, &unknown));
        search->setSearchType(knownSearchType(record.searchType));
        if (compileErrors && search->hasCompileError())
            compileErrors->append(search->getCompileError());
        node = std::make_shared<MyTreeViewNode>(record.summary.isEmpty() ? record.searchDetails
                                                                         : record.summary);
        node->searchDescriptor = search;
    }
    QStringList path = parentPath;
    path.append(node->text);
    noteUnknown(*node, unknown, placeOf(*node, path), unknownRecords);
    for (const auto& childRecord : record.subExpressions)
        if (childRecord)
            attach(node, populateTreeViewFromRegexTree(*childRecord, prototypes, compileErrors,
                                                       unknownRecords, path));
    return node;
}

QStringList AnalysisTreeConverter::unreadElementsOf(const AnalysisTree& tree)
{
    QStringList lines;
    for (const auto& fixed : {tree.rootFile, tree.reports})
        if (fixed)
            collectUnreadElements(*fixed, lines);
    return lines;
}

void AnalysisTreeConverter::forgetUnreadElements(const AnalysisTree& tree)
{
    for (const auto& fixed : {tree.rootFile, tree.reports})
        if (fixed)
            clearUnreadElements(*fixed);
}
