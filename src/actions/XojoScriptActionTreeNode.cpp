#include "actions/XojoScriptActionTreeNode.h"

#include "logfile/LineMetaData.h"
#include "platform/Exceptions.h"
#include "vars/VariableTable.h"
#include "vars/XojoActionScriptBase.h"

bool XojoScriptActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                         VariableTable* variables, const QString& matchedText) const
{
    if (!acceptsCommand(command))
        return false;
    const auto& record = descriptorOf(command);
    XojoActionScriptBase host;
    // The host keeps its own copies: the texts the pass hands in may point into the line.
    host.curExpStr = QStringView(value).toString();
    host.orgExpStr = QStringView(matchedText).toString();
    host.orgMatch = kMatchedStrAnswer;
    host.varTable = variables;
    if (variables)
        host.setKillFlag(variables->killFlag());
    host.setSource(record->inputBase);
    host.run();
    if (!host.compileTimeError.isEmpty())
        throw RuntimeException(host.compileTimeError);
    if (host.runtimeErrExp)
        std::rethrow_exception(host.runtimeErrExp);
    writeOutput(output, host.newExpStr);
    return true;
}
