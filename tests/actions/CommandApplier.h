#pragma once

#include "logfile/LineDescriptor.h"
#include "model/ActionTreeNode.h"
#include "platform/Exceptions.h"

#include <QStringList>
#include <QVarLengthArray>
#include <algorithm>
#include <cstring>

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
            if (sameKeyword(known.keyword, command.cmd)) {
                if (mHandlers[known.handler]->handleCmd(command, value, output, variables, matched))
                    return true;
                break;
            }
        for (qsizetype i = 0; i < mHandlers.size(); ++i)
            if (mHandlers[i]->handleCmd(command, value, output, variables, matched)) {
                if (mKnown.size() < 16)
                    mKnown.append({command.cmd, i});
                return true;
            }
        return false;
    }

    // The keywords of a run's commands are mostly one text each, shared by all its commands; the
    // copy kept here holds that text, so its address cannot come back with other characters.
    static bool sameKeyword(const QString& a, const QString& b)
    {
        if (a.size() != b.size())
            return false;
        if (a.constData() == b.constData())
            return true;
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
    // A stable insertion sort by start over plain pointers: a line holds a handful of spans, and
    // its list keeps the order they were recorded in.
    QVarLengthArray<LineMetaData*, 16> spans;
    for (LineMetaData& span : line.metaData) {
        qsizetype at = spans.size();
        spans.append(&span);
        for (; at > 0 && spans[at - 1]->startIdx > span.startIdx; --at)
            spans[at] = spans[at - 1];
        spans[at] = &span;
    }
    if (spans.isEmpty())
        return errors;
    const QString original = line.lineText;
    bool copied = false;
    // Every command writes into the same buffer, which keeps its room from one command to the next.
    thread_local QString output;
    for (qsizetype k = 0; k < spans.size(); ++k) {
        LineMetaData& span = *spans[k];
        const qint64 start = span.startIdx;
        const qint64 length = span.endIdx - start + 1;
        if (start < 0 || length < 0 || start + length > line.lineText.size() || span.cmds.isEmpty())
            continue;
        // The span's text is read in place; the line is not changed until its commands are done.
        const QString value = QString::fromRawData(line.lineText.constData() + start, length);
        // The text the pattern matched there: read from the line as it was, at the span's recorded
        // positions (spans made without them are read at their current ones).
        const bool recorded = span.origStartIdx != 0 || span.origEndIdx != 0;
        const qint64 origStart = recorded ? span.origStartIdx : start;
        const qint64 origLength = recorded ? span.origEndIdx - span.origStartIdx + 1 : length;
        const QStringView before =
            origStart >= 0 && origLength >= 0 && origStart + origLength <= original.size()
                ? QStringView(original).mid(origStart, origLength)
                : QStringView();
        const QString matched = QString::fromRawData(before.data(), before.size());
        if (output.isDetached())
            output.resize(0);
        else
            output = QString();
        // Each command is given the span's text; the last one's output replaces it.
        for (const CmdDescriptor& command : span.cmds) {
            bool done = false;
            try {
                done = run(command, value, output, variables, matched);
            } catch (const RuntimeException& e) {
                errors.append(e.message());
                ActionTreeNode::writeOutput(output, value);
                break;
            }
            if (!done)
                ActionTreeNode::writeOutput(output, value);
        }
        const qint64 delta = output.size() - length;
        if (delta == 0 && QStringView(output) == QStringView(value))
            continue;
        // An output that still points into the line must be copied before the line changes.
        const QChar* text = line.lineText.constData();
        if (output.constData() >= text && output.constData() < text + line.lineText.size())
            output = QString(output.constData(), output.size());
        // The first change makes the line's own copy, with room to grow.
        if (!copied) {
            line.lineText.reserve(line.lineText.size() + std::max<qint64>(64, delta));
            copied = true;
        }
        if (delta == 0) {
            std::copy(output.cbegin(), output.cend(), line.lineText.data() + start);
            continue;
        }
        // Spliced in place: the line has its own copy with room by now.
        const qsizetype oldSize = line.lineText.size();
        if (delta > 0)
            line.lineText.resize(oldSize + delta);
        QChar* chars = line.lineText.data();
        std::memmove(chars + start + output.size(), chars + start + length,
                     size_t(oldSize - start - length) * sizeof(QChar));
        std::copy(output.cbegin(), output.cend(), chars + start);
        if (delta < 0)
            line.lineText.resize(oldSize + delta);
        span.endIdx = start + output.size() - 1;
        // Earlier spans that start here end where the new text ends; later ones that start
        // elsewhere move with the change.
        for (qsizetype p = k - 1; p >= 0 && spans[p]->startIdx == start; --p)
            spans[p]->endIdx += delta;
        for (qsizetype q = k + 1; q < spans.size(); ++q) {
            LineMetaData& later = *spans[q];
            if (later.startIdx == start) {
                later.endIdx = later.startIdx + output.size() - 1;
            } else {
                later.startIdx += delta;
                later.endIdx += delta;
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
