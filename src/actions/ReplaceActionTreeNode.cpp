#include "actions/ReplaceActionTreeNode.h"

#include "actions/VariableAccess.h"
#include "logfile/LineMetaData.h"

#include <QStringMatcher>

namespace {

// Every occurrence of find, left to right and without overlaps, as QString::replace finds them,
// in one pass: QString::replace moves the rest of the text for each thousand matches, which on a
// long line of many matches takes minutes.
QString replacedCaseInsensitive(const QString& text, const QString& find, const QString& replacement)
{
    const QStringMatcher matcher(find, Qt::CaseInsensitive);
    qsizetype at = matcher.indexIn(text, 0);
    if (at < 0)
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    const QStringView whole = text;
    while (at >= 0) {
        result.append(whole.mid(from, at - from));
        result.append(replacement);
        from = at + find.size();
        at = matcher.indexIn(text, from);
    }
    result.append(whole.mid(from));
    return result;
}

} // namespace

bool ReplaceActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                      VariableTable* variables, const QString&) const
{
    if (!acceptsCommand(command))
        return false;
    const auto& record = descriptorOf(command);
    QString lookedFind;
    QString lookedReplacement;
    const QString& find = VariableAccess::resolve(variables, record->inputBase, lookedFind);
    const QString& replacement = VariableAccess::resolve(variables, record->outputBase, lookedReplacement);
    // An empty text to find would put the replacement between every two characters.
    output = find.isEmpty() ? value : replacedCaseInsensitive(value, find, replacement);
    return true;
}
