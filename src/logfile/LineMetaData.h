#pragma once

#include <QString>
#include <QVarLengthArray>
#include <QVariant>

// One recorded command on a span of a result line. The value is held by reference: an action's
// argument record (a shared pointer in the variant), a colour, or an empty text.
class CmdDescriptor
{
public:
    CmdDescriptor() = default;
    CmdDescriptor(QString keyword, QVariant argument) : cmd(std::move(keyword)), value(std::move(argument)) {}

    // A copy of its own that shares the value.
    CmdDescriptor clone() const { return *this; }

    QString cmd;
    QVariant value;
};

// A span of a line's characters (endIdx inclusive; endIdx = startIdx - 1 is empty) with the
// commands recorded on it, in the order they were added. Spans live in place in their line's list
// and hold their commands in place, so a copy of a span is a copy of its commands.
class LineMetaData
{
public:
    LineMetaData() = default;
    LineMetaData(qint64 startIdx, qint64 endIdx) : startIdx(startIdx), endIdx(endIdx) {}
    LineMetaData(qint64 startIdx, qint64 endIdx, const QString& cmd, const QVariant& value)
        : startIdx(startIdx), endIdx(endIdx)
    {
        cmds.emplace_back(cmd, value);
    }

    LineMetaData Clone() const { return *this; }

    qint64 startIdx = 0;
    qint64 endIdx = 0;
    qint64 origStartIdx = 0;
    qint64 origEndIdx = 0;
    // Almost every span holds exactly one command, and keeps it in place.
    QVarLengthArray<CmdDescriptor, 1> cmds;
};
