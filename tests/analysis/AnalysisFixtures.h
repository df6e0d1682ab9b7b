/*
 * Builds analysis trees, searches and log files for the analysis tests and turns a tree back into
 * text that can be compared. The action kinds from prototypes() are handed down through
 * sampleTree() and search() to mappingTree(), which lets them recognise the nodes it offers.
 * describe() goes the other way and flattens a whole tree into one line per node, so two trees can
 * be compared as string lists. The remaining helpers make single records, variables and an opened
 * log buffer. PrintTo() gives failed string comparisons a readable form.
 */
#pragma once

#include "actions/ValueActions.h"
#include "analysis/AnalysisTreeConverter.h"
#include "logfile/DynamicBuffer.h"
#include "model/ActionRegistry.h"
#include "model/ColorizeActionTreeNode.h"
#include "model/GrpTreeViewNode.h"
#include "model/MappingActionTreeNode.h"
#include "model/OperationDescriptor.h"
#include "model/RegexDescriptor.h"
#include "vars/VarDescriptor.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace fixtures {

// Registration comes first, so the registry holds the value actions by the time the prototypes are
// made from it.
inline ActionTreeNode::List prototypes()
{
    ValueActions::ensureRegistered();
    return ActionRegistry::instance().createPrototypes();
}

inline std::shared_ptr<OperationDescriptor> record(const QString& amount, qint64 width = -1)
{
    auto args = std::make_shared<OperationDescriptor>();
    args->amount = amount;
    // A prefix action writes its input base before the group.
    args->inputBase = amount;
    // The width of -1 is also what the tests' argument texts end in, as in "prfx(,first,,-1)".
    args->truncationSize = width;
    return args;
}

// Mappings / $1 - a / { prfx, F-Color }, $2 / d2h
inline ActionTreeNode::Ptr mappingTree(const QString& prefix, const ActionTreeNode::List& kinds)
{
    auto root = std::make_shared<MappingActionTreeNode>(AnalysisTreeConverter::kMappingsText);
    auto first = std::make_shared<GrpTreeViewNode>(QStringLiteral("$1 - a"));
    ViewNode prefixItem(QStringLiteral("prfx(") + prefix + QStringLiteral(")"));
    prefixItem.itemData = QVariant::fromValue(record(prefix));
    for (const auto& kind : kinds) {
        // The first kind that accepts the node fills in the action and ends the search. If none
        // does, the group stays without it and no error is raised here.
        ActionTreeNode::Ptr action;
        if (kind->handlePopulateMappingTreeFromTreeView(prefixItem, action)) {
            first->addSubNode(action);
            break;
        }
    }
    // The colour node is built directly instead of being offered to the kinds, as its value is a
    // colour and not an argument record.
    auto colour = std::make_shared<ColorizeForegroundActionTreeNode>(ColorizeActionTreeNode::kForegroundText);
    colour->setColor(Color(0x12, 0x34, 0x56));
    first->addSubNode(colour);
    root->addSubNode(first);
    auto second = std::make_shared<GrpTreeViewNode>(QStringLiteral("$2"));
    ViewNode d2h(QStringLiteral("d2h"));
    for (const auto& kind : kinds) {
        ActionTreeNode::Ptr action;
        if (kind->handlePopulateMappingTreeFromTreeView(d2h, action)) {
            second->addSubNode(action);
            break;
        }
    }
    root->addSubNode(second);
    return root;
}

inline std::shared_ptr<MyTreeViewNode> search(const QString& summary, const QString& pattern, qint64 type,
                                              const ActionTreeNode::List& kinds)
{
    auto descriptor = std::make_shared<RegexDescriptor>();
    descriptor->setSummary(summary);
    descriptor->setSearchDetails(pattern);
    // The "r:" keeps the replacement different from the pattern, so two exchanged fields show up
    // in a comparison.
    descriptor->setReplaceDetails(QStringLiteral("r:") + pattern);
    descriptor->setSearchType(type);
    descriptor->setActionDetails(mappingTree(summary + QStringLiteral(">"), kinds));
    // A search without a summary is shown by its pattern: an empty summary with "warn" gives a
    // node reading "warn".
    auto node = std::make_shared<MyTreeViewNode>(summary.isEmpty() ? pattern : summary);
    node->searchDescriptor = descriptor;
    return node;
}

// Root File / { errors / { codes / { unapplied }, "root file" (a search named like a fixed node) },
//               (empty summary, pattern "warn") }
// Reports / { report one }
inline AnalysisTree sampleTree(const ActionTreeNode::List& kinds)
{
    AnalysisTree tree = AnalysisTreeConverter::makeFixedNodes();
    auto errors = search(QStringLiteral("errors"), QStringLiteral("ERROR (\\d+)"), 1, kinds);
    auto codes = search(QStringLiteral("codes"), QStringLiteral("(\\d)(\\d)"), 2, kinds);
    AnalysisTreeConverter::attach(tree.rootFile, errors);
    AnalysisTreeConverter::attach(errors, codes);
    // This child carries no search descriptor, so describe() reports it as "no search".
    AnalysisTreeConverter::attach(codes, std::make_shared<MyTreeViewNode>(AnalysisTreeConverter::kEmptyText));
    AnalysisTreeConverter::attach(errors, search(QStringLiteral("root file"), QStringLiteral("x"), 0, kinds));
    AnalysisTreeConverter::attach(tree.rootFile, search(QString(), QStringLiteral("warn"), 0, kinds));
    AnalysisTreeConverter::attach(tree.reports,
                                  search(QStringLiteral("report one"), QStringLiteral("r"), 0, kinds));
    return tree;
}

// One line per node: depth dots, the node's text, and the search's fields and mapping tree.
inline void describe(const MyTreeViewNode& node, int depth, QStringList& out)
{
    QString line = QString(depth, u'.') + node.text;
    if (const auto s = node.getSearchDescriptor()) {
        line += QStringLiteral(" | %1 | %2 | %3 | %4")
                    .arg(s->getSummary(), s->getSearchDetails(), s->getReplaceDetails())
                    .arg(s->getSearchType());
        // The walk calls itself, which needs a named std::function. It appends to the line of the
        // node being described, so nested brackets mirror the mapping tree.
        std::function<void(const ActionTreeNode&, int)> walk = [&](const ActionTreeNode& a, int level) {
            line += QStringLiteral(" [%1:%2:%3:%4")
                        .arg(level)
                        .arg(a.getName(), a.getType(), a.getValueAsString());
            for (const auto& child : a.getSubNodes())
                walk(*child, level + 1);
            line += QLatin1Char(']');
        };
        if (const auto actions = s->getActionDetails())
            walk(*actions, 0);
    } else {
        line += QStringLiteral(" | no search");
    }
    // A node's line goes in before those of its children, so the list reads from the top down.
    out.append(line);
    for (qsizetype i = 0; i < node.childCount(); ++i)
        if (auto child = AnalysisTreeConverter::childAt(node, i))
            describe(*child, depth + 1, out);
}

inline QStringList describe(const AnalysisTree& tree)
{
    QStringList out;
    describe(*tree.rootFile, 0, out);
    describe(*tree.reports, 0, out);
    return out;
}

inline std::shared_ptr<VarDescriptor> variable(const QString& name, const QString& value, const QString& type)
{
    auto v = std::make_shared<VarDescriptor>();
    v->name = name;
    v->value = value;
    v->type = type;
    v->scope = QStringLiteral("global");
    return v;
}

// A log file of that text in folder, opened as an analysis window reads it.
inline std::shared_ptr<DynamicBuffer> logBuffer(const QTemporaryDir& folder, const QByteArray& text)
{
    const QString path = folder.filePath(QStringLiteral("run.log"));
    QFile file(path);
    // EXPECT and not ASSERT, because gtest's ASSERT returns without a value and this function has
    // one to return.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(text);
    // Closing writes out what is still buffered, so the DynamicBuffer finds the whole text. A
    // second call with the same folder overwrites run.log.
    file.close();
    return std::make_shared<DynamicBuffer>(QFileInfo(path), 1000);
}

} // namespace fixtures

// Readable failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
