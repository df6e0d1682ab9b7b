#pragma once

#include "ActionTestSupport.h"

#include "actions/ControlActions.h"
#include "actions/ValueActions.h"
#include "logfile/SearchDescriptor.h"
#include "logfile/searchStats.h"
#include "model/ActionRegistry.h"
#include "model/MappingTreeConverter.h"
#include "model/RegexDescriptor.h"
#include "platform/Pcre2Regex.h"
#include "run/MappingPass.h"
#include "vars/MacroTable.h"

#include <QStringList>
#include <memory>

// A hit of pattern on line: its line record and, when the pattern matches, its groups.
inline std::shared_ptr<SearchDescriptor> hitOf(const QString& pattern, const QString& line, qint64 number = 0)
{
    Pcre2Matcher matcher(Pcre2Regex::compile(pattern));
    if (!matcher.match(line))
        return SearchDescriptor::makeHit(number, 0, line);
    const MatchGroups groups = matcher.groups();
    return SearchDescriptor::makeHit(number, 0, line, &groups);
}

// A mapping tree built from items the way the editor makes them ("Mappings" root).
inline ActionTreeNode::Ptr treeOf(const QList<std::shared_ptr<ViewNode>>& groups,
                                  const ActionTreeNode::List& prototypes)
{
    auto root = std::make_shared<ViewNode>("Mappings");
    for (const auto& group : groups)
        root->appendChild(group);
    return MappingTreeConverter::fromView(*root, prototypes);
}

inline std::shared_ptr<ViewNode> withChildren(std::shared_ptr<ViewNode> parent,
                                              const QList<std::shared_ptr<ViewNode>>& children)
{
    for (const auto& child : children)
        parent->appendChild(child);
    return parent;
}

// Records the tree over the lines' hits of pattern and executes the commands; the lines as they
// end, and the error lines of both phases.
struct Mapped
{
    QStringList lines;
    QStringList errors;
};

// A search of pattern over the lines' hits with the tree recorded on them; the recording's error
// lines go to errors.
inline std::unique_ptr<RegexDescriptor> recordedSearch(const QString& pattern, const QStringList& lines,
                                                       const ActionTreeNode::Ptr& tree, QStringList& errors)
{
    auto search = std::make_unique<RegexDescriptor>();
    search->setSearchDetails(pattern);
    search->setActionDetails(tree);
    for (qsizetype i = 0; i < lines.size(); ++i)
        search->getResults().append(hitOf(pattern, lines[i], i));
    searchStats stats;
    errors = search->applyActionsToResults(stats);
    return search;
}

inline Mapped mapLines(const QString& pattern, const QStringList& lines, const ActionTreeNode::Ptr& tree,
                       const ActionTreeNode::List& prototypes, VariableTable* variables)
{
    Mapped mapped;
    const std::unique_ptr<RegexDescriptor> search = recordedSearch(pattern, lines, tree, mapped.errors);
    MappingPass pass(prototypes, variables);
    for (const auto& hit : search->getResults()) {
        pass.mapLine(*hit->lineDesc, mapped.errors);
        mapped.lines.append(hit->lineDesc->lineText);
    }
    return mapped;
}
