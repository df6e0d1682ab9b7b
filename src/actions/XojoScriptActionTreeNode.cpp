#include "actions/XojoScriptActionTreeNode.h"

#include "logfile/LineMetaData.h"
#include "platform/CancelScope.h"
#include "platform/Exceptions.h"
#include "vars/VariableTable.h"
#include "vars/XojoActionScriptBase.h"

bool XojoScriptActionTreeNode::handleCmd(const CmdDescriptor& command, const QString& value, QString& output,
                                         VariableTable* variables, const QString& matchedText) const
{
    if (!acceptsCommand(command))
        return false;
    const auto& record = descriptorOf(command);
    // A script stopped by a Cancel names itself: the run tells it as the failure of its line.
    const auto cancelled = [&record] {
        return CancelledException(record->amount.isEmpty() ? QStringLiteral("The script was cancelled")
                                                           : QStringLiteral("The script ") + record->amount +
                                                                 QStringLiteral(" was cancelled"));
    };
    // After a Cancel no script starts: any one of them could run for good.
    const std::atomic<qint64>* kill = variables ? variables->killFlag() : nullptr;
    if (!kill)
        kill = CancelScope::current();
    if (kill && kill->load(std::memory_order_relaxed) == 1)
        throw cancelled();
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
    if (host.runtimeErrExp) {
        try {
            std::rethrow_exception(host.runtimeErrExp);
        } catch (const CancelledException&) {
            throw cancelled();
        }
    }
    writeOutput(output, host.newExpStr);
    return true;
}
