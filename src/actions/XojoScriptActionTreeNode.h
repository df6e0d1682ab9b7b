#pragma once

#include "actions/ArgumentActionTreeNode.h"

// Rewrites the span with a user's XojoScript program (inputBase; amount only names it): the script
// reads "CurExpStr" (the span's text), "OrgExpStr" (the text as matched), "MatchedStr" and
// variables through Input, sets variables through SetVar, and what it printed last takes the
// span's place. The script stops on the run's Cancel (the variable table's kill flag), and none
// starts while that flag is up: either way it raises CancelledException naming the script.
class XojoScriptActionTreeNode : public ArgumentActionKind<XojoScriptActionTreeNode>
{
public:
    static inline const QString kMatchedStrAnswer = QStringLiteral("To be implemented");

    XojoScriptActionTreeNode() : ArgumentActionKind(QStringLiteral("script")) {}
    explicit XojoScriptActionTreeNode(const QString& nodeName)
        : ArgumentActionKind(QStringLiteral("script"), nodeName)
    {
    }

    // A compile error raises RuntimeException with the host's "Compile Error -- [Line: ..." line;
    // a failure while the script runs is raised again with its class and message. Either way
    // output is left as it was.
    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;
    int variableUse() const override { return ReadsVariables | WritesVariables; }
};
