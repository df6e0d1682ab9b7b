#pragma once

#include "actions/SystemCallActionTreeNode.h"
#include "logfile/SearchDescriptor.h"

#include <QStringList>
#include <functional>

// The post-run system commands: every "sysc" action among the direct children of the mapping
// tree's root nodes runs its command once, with the groups of the results put in, and the
// command's output lines take the place of the results. Each value goes into the command as one
// shell-quoted word in one pass over the command as written (SystemCallActionTreeNode::formCommand).
class SystemCommandGeneration
{
public:
    static inline const QString kFormingPrefix = QStringLiteral("Hit some problems forming system command: ");
    static inline const QString kUnreadablePrefix = QStringLiteral("the action text could not be read (");
    static inline const QString kNoMatchMessage =
        QStringLiteral("a result without match data (a line a line window added, or a line a replacement "
                       "made) has no groups to put into the command");

    // Runs one formed command and returns what it gave; may block while the command runs.
    using Runner = std::function<SystemCallActionTreeNode::CallOutcome(
        const QString& command, const QString& filePath, const SystemCallActionTreeNode::Inputs& inputs)>;
    // The log file's path; throws when the window has no file.
    using FilePath = std::function<QString()>;
    // Shows one problem and returns once it has been seen.
    using Report = std::function<void(const QString& message)>;

    // Runs the actions in tree order, each on the results the previous one left. An action whose
    // command cannot be formed (a result without match data among the results, no log file) is
    // reported at once, its command is not run and the results stay as they were; the next action
    // goes on once the report returns. A command that runs replaces the results with its output,
    // its error line included when it failed: that line is its report.
    static void generateSystemCmds(const QStringList& mappingTexts, SearchResults& results,
                                   const FilePath& filePath, const Runner& runner, const Report& report);
    // Runs the command here and now (on whatever thread calls it).
    static SystemCallActionTreeNode::CallOutcome runHere(const QString& command, const QString& filePath,
                                                         const SystemCallActionTreeNode::Inputs& inputs);
    // Whether some result has no match data to take groups from: each result's record is looked at,
    // on several threads for many results, and none is kept.
    static bool anyWithoutMatch(const SearchResults& results);
};
