#pragma once

#include "logfile/LineDescriptor.h"
#include "model/ActionTreeNode.h"
#include "platform/Exceptions.h"

#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>

// A small stand-in for the mapping pass, for tests and the benchmark: executes a line's recorded
// commands through the handlers, span by span in start order, and splices each output into the line.
// One applier serves many lines of one run: it remembers which handler took each keyword, so a
// command goes straight to its handler instead of being offered to every one before it. Those refuse
// a keyword that is not theirs whatever its record, so the first taker stays the same.
class CommandApplier
{
public:
    explicit CommandApplier(const ActionTreeNode::List& handlers) : mHandlers(handlers) {}

    // Returns the messages of the commands that failed.
    QStringList apply(LineDescriptor& line, VariableTable* variables);

private:
    bool run(const CmdDescriptor& command, const QString& value, QString& output, VariableTable* variables,
             const QString& matched)
    {
        for (const Known& known : mKnown)
            if (sameText(known.keyword, command.cmd)) {
                if (mHandlers[known.handler]->handleCmd(command, value, output, variables, matched))
                    return true;
                break;
            }
        for (qsizetype i = 0; i < mHandlers.size(); ++i)
            if (mHandlers[i]->handleCmd(command, value, output, variables, matched)) {
                if (mKnown.size() < 16)
                    mKnown.append({QString(command.cmd.constData(), command.cmd.size()), i});
                return true;
            }
        return false;
    }

    static bool sameText(const QString& a, const QString& b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i] != b[i])
                return false;
        return true;
    }

    struct Known
    {
        QString keyword;
        qsizetype handler;
    };
    const ActionTreeNode::List& mHandlers;
    QVarLengthArray<Known, 8> mKnown;
};

inline QStringList CommandApplier::apply(LineDescriptor& line, VariableTable* variables)
{
    QStringList errors;
    // A stable insertion sort by start over plain pointers: a line holds a handful of spans.
    QVarLengthArray<LineMetaData*, 16> spans;
    for (LineMetaData& span : line.metaData) {
        qsizetype at = spans.size();
        while (at > 0 && spans[at - 1]->startIdx > span.startIdx)
            --at;
        spans.insert(at, &span);
    }
    const QString original = line.lineText;
    // One copy of the line with room to grow, instead of a copy and then a reallocation per splice.
    if (!spans.isEmpty())
        line.lineText.reserve(line.lineText.size() + 64);
    // Every command writes into the same buffer, which keeps its room from one command to the next.
    thread_local QString output;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        LineMetaData& span = *spans[i];
        for (const auto& command : span.cmds) {
            const qint64 length = span.endIdx - span.startIdx + 1;
            if (span.startIdx < 0 || length < 0 || span.startIdx + length > line.lineText.size())
                continue;
            // The span's text is read in place; the line is not changed until the handler is done.
            const QString value = QString::fromRawData(line.lineText.constData() + span.startIdx, length);
            // The text the pattern matched there, read from the line as it was.
            const QStringView before = QStringView(original).mid(span.startIdx, length);
            const QString matched = QString::fromRawData(before.data(), before.size());
            // A handler that answers without writing leaves the span as it is.
            ActionTreeNode::writeOutput(output, value);
            bool done = false;
            try {
                done = run(command, value, output, variables, matched);
            } catch (const RuntimeException& e) {
                errors.append(e.message());
            }
            if (!done)
                continue;
            // An output that still points into the line must be copied before the line changes.
            const QChar* text = line.lineText.constData();
            if (output.constData() >= text && output.constData() < text + line.lineText.size())
                output = QString(output.constData(), output.size());
            const qint64 oldEnd = span.endIdx;
            const qint64 delta = output.size() - value.size();
            if (delta == 0)
                std::copy(output.cbegin(), output.cend(), line.lineText.data() + span.startIdx);
            else
                line.lineText.replace(span.startIdx, value.size(), output);
            span.endIdx += delta;
            for (qsizetype k = i + 1; k < spans.size(); ++k) {
                LineMetaData& later = *spans[k];
                if (later.startIdx > oldEnd) {
                    later.startIdx += delta;
                    later.endIdx += delta;
                } else if (later.endIdx >= oldEnd) {
                    later.endIdx += delta;
                }
            }
        }
    }
    return errors;
}

inline QStringList applyRecordedCommands(LineDescriptor& line, const ActionTreeNode::List& handlers,
                                         VariableTable* variables)
{
    return CommandApplier(handlers).apply(line, variables);
}
