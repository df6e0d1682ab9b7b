#pragma once

#include <QString>
#include <QVarLengthArray>
#include <QVariant>
#include <memory>

// One recorded command on a span of a result line. The value is held by reference: an action's
// argument record (a shared pointer in the variant), a colour, or an empty text.
class CmdDescriptor
{
public:
    CmdDescriptor() = default;
    CmdDescriptor(QString cmd, QVariant value) : cmd(std::move(cmd)), value(std::move(value)) {}

    std::shared_ptr<CmdDescriptor> clone() const { return std::make_shared<CmdDescriptor>(cmd, value); }

    QString cmd;
    QVariant value;
};

// A span of a line's characters (endIdx inclusive; endIdx = startIdx - 1 is empty) with the
// commands recorded on it, in the order they were added.
class LineMetaData
{
public:
    LineMetaData() = default;
    LineMetaData(qint64 startIdx, qint64 endIdx) : startIdx(startIdx), endIdx(endIdx) {}

    std::shared_ptr<LineMetaData> Clone() const
    {
        auto copy = std::make_shared<LineMetaData>(startIdx, endIdx);
        copy->origStartIdx = origStartIdx;
        copy->origEndIdx = origEndIdx;
        copy->cmds.reserve(cmds.size());
        for (const auto& command : cmds)
            copy->cmds.append(command ? command->clone() : nullptr);
        return copy;
    }

    qint64 startIdx = 0;
    qint64 endIdx = 0;
    qint64 origStartIdx = 0;
    qint64 origEndIdx = 0;
    // Almost every span holds exactly one command; its pointer is kept in place, so a span needs no
    // list allocation of its own.
    QVarLengthArray<std::shared_ptr<CmdDescriptor>, 1> cmds;
};
