/*
 * Applies the system-call texts to the results one after another, so the lines one command gives
 * are the input of the next. For each such text the command is read, the results are checked for
 * match data, the path is fetched and the command is run through the given runner, or in place
 * when there is none. Only a run that returns changes the results; an exception before that
 * becomes a message and the loop goes on.
 */
#include "outputs/SystemCommandGeneration.h"

#include "outputs/PostRunCommand.h"
#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"

#include <atomic>

SystemCallActionTreeNode::CallOutcome
SystemCommandGeneration::runHere(const QString& command, const QString& filePath,
                                 const SystemCallActionTreeNode::Inputs& inputs)
{
    return SystemCallActionTreeNode().runSystemCall(filePath, command, inputs);
}

bool SystemCommandGeneration::anyWithoutMatch(const SearchResults& results)
{
    // Making a hit's record reads its line from the file, so the hits are shared out among threads.
    const qsizetype count = results.size();
    const int workers = count >= 8192 ? scanWorkers() : 1;
    // This is both the answer and the stop signal: once one worker sets it, the others leave their
    // loops at the next hit. Relaxed order is enough because no other data is handed over through
    // it.
    std::atomic<bool> found{false};
    parallelFor(count, workers, [&](qint64 begin, qint64 end, int) {
        for (qint64 i = begin; i < end && !found.load(std::memory_order_relaxed); ++i) {
            const std::shared_ptr<SearchDescriptor> result = results.look(i);
            if (!result || !result->rxMatch)
                found.store(true, std::memory_order_relaxed);
        }
    });
    return found.load();
}

void SystemCommandGeneration::generateSystemCmds(const QStringList& mappingTexts, SearchResults& results,
                                                 const FilePath& filePath, const Runner& runner,
                                                 const Report& report)
{
    // An empty report is allowed and drops the message; calling an empty std::function would throw
    // out of the handlers below.
    const auto tell = [&report](const QString& message) {
        if (report)
            report(kFormingPrefix + message);
    };
    for (const QString& text : mappingTexts) {
        if (!PostRunCommand::isCommand(text, PostRunCommand::kSystemCallPrefix))
            continue;
        try {
            QString command;
            try {
                command = PostRunCommand::readSystemCall(text).getAmount();
            } catch (RuntimeException& e) {
                // The exception is changed in place and rethrown with a bare throw, so the outer
                // handler gets the same object, now with the action text in its message.
                e.setMessage(kUnreadablePrefix + e.message() + QStringLiteral("): ") + text);
                throw;
            }
            // Every result's groups are read while the command is formed, so one without any fails it.
            if (anyWithoutMatch(results))
                throw NilObjectException(kNoMatchMessage);
            const QString path = filePath ? filePath() : QString();
            // The command reads the results while it is formed; they change only once it is over.
            const SearchResults source = results;
            // The inputs hold only a pointer to source, so source has to outlive the run.
            SystemCallActionTreeNode::Inputs inputs;
            inputs.results = &source;
            SystemCallActionTreeNode::CallOutcome outcome =
                runner ? runner(command, path, inputs) : runHere(command, path, inputs);
            results = std::move(outcome.lines);
        } catch (const RuntimeException& e) {
            tell(e.message());
        } catch (const std::exception& e) {
            tell(QString::fromLocal8Bit(e.what()));
        }
    }
}
