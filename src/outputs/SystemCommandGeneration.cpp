#include "outputs/SystemCommandGeneration.h"

#include "outputs/PostRunCommand.h"
#include "platform/Exceptions.h"

SystemCallActionTreeNode::CallOutcome
SystemCommandGeneration::runHere(const QString& command, const QString& filePath,
                                 const SystemCallActionTreeNode::Inputs& inputs)
{
    return SystemCallActionTreeNode().runSystemCall(filePath, command, inputs);
}

QStringList SystemCommandGeneration::generateSystemCmds(const QStringList& mappingTexts,
                                                        SearchResults& results, const FilePath& filePath,
                                                        const VariableTable* variables, const Runner& runner)
{
    QStringList messages;
    for (const QString& text : mappingTexts) {
        if (!PostRunCommand::isCommand(text, PostRunCommand::kSystemCallPrefix))
            continue;
        try {
            QString command;
            try {
                command = PostRunCommand::readSystemCall(text).getAmount();
            } catch (RuntimeException& e) {
                e.setMessage(kUnreadablePrefix + e.message() + QStringLiteral("): ") + text);
                throw;
            }
            const QString path = filePath ? filePath() : QString();
            // The command reads the results while it is formed; they change only once it is over.
            const SearchResults source = results;
            SystemCallActionTreeNode::Inputs inputs;
            inputs.variables = variables;
            inputs.results = &source;
            SystemCallActionTreeNode::CallOutcome outcome =
                runner ? runner(command, path, inputs) : runHere(command, path, inputs);
            results = std::move(outcome.lines);
            if (!outcome.failure.isEmpty())
                messages.append(kFailedMessage.arg(command, outcome.failure));
        } catch (const RuntimeException& e) {
            messages.append(kFormingPrefix + e.message());
        } catch (const std::exception& e) {
            messages.append(kFormingPrefix + QString::fromLocal8Bit(e.what()));
        }
    }
    return messages;
}
