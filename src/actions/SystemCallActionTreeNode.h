#pragma once

#include "actions/ArgumentActionTreeNode.h"
#include "logfile/SearchDescriptor.h"

#include <QList>
#include <QStringList>
#include <atomic>
#include <functional>

// Runs a shell command (amount) and turns each line it prints into a result line. Running the
// user's command is the job, so it goes to /bin/sh -c; every value put into it ("$FILE" and capture
// groups, nothing else) goes in as one single-quoted shell word, in one pass over the command as
// written, so no text of the log can become part of the command. Inside quotes, a backquoted
// command or a comment the user wrote, the word is fitted to that place; a "$" the user escaped
// with a backslash is no placeholder. The command reads an empty standard input.
class SystemCallActionTreeNode : public ArgumentActionKind<SystemCallActionTreeNode>
{
public:
    static inline const QString kFailureSuffix =
        QStringLiteral(" encountered while trying to execute system command");
    static inline const QString kOutputTooLarge =
        QStringLiteral("The system command was stopped: its output would take more memory than is free");

    // What may be put into a command besides the log file's path.
    struct Inputs
    {
        // Only its kill flag is read (when killFlag is unset): a "$" and a variable's name stays in
        // the command as written.
        const VariableTable* variables = nullptr;
        // The groups of the results a command is formed for: the k-th "$n" of the command takes
        // group n of the k-th result that has one (the first "$1" the first result's group 1, the
        // second "$1" the second result's). Results fill in order, each its groups from 0 up, so
        // "$1" is tried before "$10": "$10" takes group 1 with the digit 0 after it unless a "$1"
        // before it took that result's group 1. A "$" and digits with no value left stays in the
        // command as written, for the shell to read as it reads it.
        QList<QStringList> groups;
        // Read like groups when groups is empty: the captured texts of each result's match (a
        // result without one has none). Lets a command take groups of many results without a
        // copy of all of them.
        const SearchResults* results = nullptr;
        // The run's kill flag: 1 stops a running command. Unset, the variable table's is used.
        const std::atomic<qint64>* killFlag = nullptr;
        // Bytes of memory still free (-1: unknown). Unset, the system's (MemoryLimit::availableBytes).
        std::function<qint64()> freeMemory;
    };

    SystemCallActionTreeNode() : ArgumentActionKind(QStringLiteral("sysc")) {}
    explicit SystemCallActionTreeNode(const QString& nodeName)
        : ArgumentActionKind(QStringLiteral("sysc"), nodeName)
    {
    }

    // What one command gave: its entries (see doSystemCall) and, when it failed, why (the error
    // entry's text without kFailureSuffix; empty when it succeeded).
    struct CallOutcome
    {
        SearchResults lines;
        QString failure;
    };

    // Runs command, or the node's own amount when command is empty, with the first "$FILE" standing
    // for filePath. Returns one entry per output line (stdout and stderr together; numbered from 1;
    // a final line end gives a last, empty entry), then, when the command could not be started,
    // exited with a failure status, crashed or was cancelled, one error entry whose text ends with
    // kFailureSuffix. An output whose entries would take more memory than is free stops the command
    // and is dropped: only the error entry (kOutputTooLarge) is left. Every entry has a line record
    // and an empty match record. Never throws.
    SearchResults doSystemCall(const QString& filePath, const QString& command, const Inputs& inputs) const
    {
        return runSystemCall(filePath, command, inputs).lines;
    }
    // doSystemCall that also tells whether the command failed.
    CallOutcome runSystemCall(const QString& filePath, const QString& command, const Inputs& inputs) const;
    SearchResults doSystemCall(const QString& filePath, const QString& command) const
    {
        return doSystemCall(filePath, command, Inputs());
    }

    // The command the shell is given (see Inputs).
    static QString formCommand(const QString& command, const QString& filePath, const Inputs& inputs);
    // text as one POSIX shell word: single-quoted, each quote written '\''; NUL characters dropped.
    static QString shellQuote(const QString& text);
};
