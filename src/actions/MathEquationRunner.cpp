#include "MathActionTreeNode.h"

#include "platform/Exceptions.h"

MathActionTreeNode::Result MathActionTreeNode::runEquation(const QString& source)
{
    throw ScriptException(QStringLiteral("The script engine is not available to run: ") + source);
}
