#pragma once

#include "actions/ValueActionTreeNode.h"

// Lower and upper case: no arguments. Items made from the menus carry no record; a saved value
// that reads as an empty record gives a node without one again, so such a node survives saving
// and loading unchanged.
class CaseActionTreeNode : public ValueActionTreeNode
{
public:
    void setValueFromString(const QString& text) override;
    bool handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                   VariableTable* variables, const QString& matchedText) const override;

protected:
    using ValueActionTreeNode::ValueActionTreeNode;
    // Writes value in the kind's case into output.
    virtual void convert(const QString& value, QString& output) const = 0;
    // Case-maps an all-ASCII text by hand (the common log line), in output's own buffer, and hands
    // any other text to Qt's full Unicode mapping.
    static void asciiOr(const QString& value, char16_t from, char16_t to, int shift,
                        QString (*unicode)(QStringView), QString& output);
};

template <class Derived> class CaseActionKind : public CaseActionTreeNode
{
protected:
    using CaseActionTreeNode::CaseActionTreeNode;
    Ptr makeNode(const QString& nodeName) const override { return std::make_shared<Derived>(nodeName); }
};
