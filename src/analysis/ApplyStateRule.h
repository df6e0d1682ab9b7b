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

// Whether pressing Apply would change the selected search: the Apply button shows pending exactly
// then. Texts are compared exactly ("a" and "A" are different searches), and the search type and
// the mapping tree count as much as the texts. A node without a search is pending as soon as any
// field holds something.
class ApplyStateRule
{
public:
    static bool isPending(const RegexDescriptor* stored, const EditedSearch& edited);
    // Whether two mapping trees hold the same nodes below their roots, names, kinds and values.
    static bool sameMapping(const SimpleActionNode* a, const SimpleActionNode* b);
};
