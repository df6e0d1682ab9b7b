#pragma once

#include "model/SimpleActionNode.h"

#include <QString>
#include <memory>

class RegexDescriptor;

// What the editing panes hold for the selected search.
struct EditedSearch
{
    QString summary;
    QString pattern;
    QString replacement;
    qint64 searchType = 0;
    // The mapping tree in its saved form; none counts as a bare root.
    std::shared_ptr<SimpleActionNode> mapping;
};

class ApplyStateRule
{
public:
    // The Apply button's rule for an edit of the summary, the pattern or the replacement: pending
    // when one of the three differs from the stored search, letter case ignored; on a node without
    // a search, when one of them holds any text. The search type and the mapping tree are not
    // looked at: their changes mark pending on their own.
    static bool fieldsPending(const RegexDescriptor* stored, const QString& summary, const QString& pattern,
                              const QString& replacement);
    // Whether pressing Apply would change the selected search at all: texts compared exactly, the
    // search type and the mapping tree as well. A run keeps what the panes hold while this is so.
    static bool applyWouldChange(const RegexDescriptor* stored, const EditedSearch& edited);
    // Whether two mapping trees hold the same nodes below their roots, names, kinds and values; a
    // plain node and a capture group or root node of the same name are of one kind.
    static bool sameMapping(const SimpleActionNode* a, const SimpleActionNode* b);
};
