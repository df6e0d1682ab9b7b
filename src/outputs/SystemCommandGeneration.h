#pragma once

#include "actions/SystemCallActionTreeNode.h"
#include "logfile/SearchDescriptor.h"

#include <QStringList>
#include <functional>

class VariableTable;

// The post-run system commands: every "sysc" action among the direct children of the mapping
// tree's root nodes runs its command once, with the groups of the results put in, and the
// command's output lines take the place of the results. Each value goes into the command as one
// shell-quoted word in one pass over the command as written (SystemCallActionTreeNode::formCommand).
class SystemCommandGeneration
{
public:
    static inline const QString kFormingPrefix = QStringLiteral("Hit some problems forming system command: ");
    // The command as written, then why it failed.
    static inline const QString kFailedMessage =
        QStringLiteral("The system command \"%1\" did not succeed: %2");
    static inline const QString kUnreadablePrefix = QStringLiteral("the action text could not be read (");

    // Runs one formed command and returns what it gave; may block while the command runs.
    using Runner = std::function<SystemCallActionTreeNode::CallOutcome(
        const QString& command, const QString& filePath, const SystemCallActionTreeNode::Inputs& inputs)>;
    // The log file's path; throws when the window has no file.
    using FilePath = std::function<QString()>;

    // Runs the actions in tree order, each on the results the previous one left; a result without a
    // match (a line a line window added) has no groups to give. A command that cannot be formed
    // leaves the results as they were; one that fails still replaces them with its output and its
    // error line. Returns a message for each.
    static QStringList generateSystemCmds(const QStringList& mappingTexts, SearchResults& results,
                                          const FilePath& filePath, const VariableTable* variables,
                                          const Runner& runner);
    // Runs the command here and now (on whatever thread calls it).
    static SystemCallActionTreeNode::CallOutcome runHere(const QString& command, const QString& filePath,
                                                         const SystemCallActionTreeNode::Inputs& inputs);
};
