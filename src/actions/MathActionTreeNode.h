#pragma once

#include "actions/ValueActionTreeNode.h"

#include <atomic>
#include <functional>

class MathActionTreeNode : public ValueActionKind<MathActionTreeNode>
{
public:
    MathActionTreeNode() : ValueActionKind(QStringLiteral("matheq")) {}
    explicit MathActionTreeNode(const QString& nodeName) : ValueActionKind(QStringLiteral("matheq"), nodeName) {}

    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;

    // The result fields of one evaluation, as the equation script assigns them.
    struct Result
    {
        quint64 mathScriptRes = 0;
        double mathScriptResDouble = 0.0;
    };
    // Compiles and runs one assignment to mathScriptRes or mathScriptResDouble. A compile or run
    // error of the equation raises ScriptException: it never reads as a zero result. killFlag, when
    // given, stops the script with CancelledException once it reads 1.
    // columnOf, when given, turns a column of the source into the one a compile error names.
    static Result runEquation(const QString& source, const std::atomic<qint64>* killFlag = nullptr,
                              const std::function<int(int)>& columnOf = {});
    // The script source for an equation: every "$x" (letter case ignored) becomes the value.
    static QString buildSource(const QString& equation, const QString& valueText, bool floating);
    // The column in the equation as written of a column (1-based) of its source from buildSource:
    // a column inside a value put in for "$x" is that "$x"'s.
    static int equationColumn(const QString& equation, const QString& valueText, bool floating,
                              int sourceColumn);
};
