#pragma once

#include "logfile/LineDescriptor.h"
#include "model/ActionTreeNode.h"
#include "platform/Exceptions.h"

#include <QStringList>
#include <algorithm>

// A small stand-in for the mapping pass, for tests and the benchmark: executes a line's recorded
// commands through the handlers, span by span in start order, and splices each output into the line.
// Returns the messages of the commands that failed.
inline QStringList applyRecordedCommands(LineDescriptor& line, const ActionTreeNode::List& handlers,
                                         VariableTable* variables)
{
    QStringList errors;
    QList<std::shared_ptr<LineMetaData>> spans = line.metaData;
    const auto byStart = [](const auto& a, const auto& b) { return a->startIdx < b->startIdx; };
    if (!std::is_sorted(spans.cbegin(), spans.cend(), byStart))
        std::stable_sort(spans.begin(), spans.end(), byStart);
    const QString original = line.lineText;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        LineMetaData& span = *spans[i];
        for (const auto& command : span.cmds) {
            const qint64 length = span.endIdx - span.startIdx + 1;
            if (span.startIdx < 0 || length < 0 || span.startIdx + length > line.lineText.size())
                continue;
            // The span's text is read in place; the line is not changed until the handler is done.
            const QString value = QString::fromRawData(line.lineText.constData() + span.startIdx, length);
            // Until the line has changed the matched text is the value itself.
            const QStringView before = QStringView(original).mid(span.startIdx, length);
            const QString matched = before == value ? value : before.toString();
            QString output = value;
            bool done = false;
            try {
                for (const auto& handler : handlers)
                    if (handler->handleCmd(*command, value, output, variables, matched)) {
                        done = true;
                        break;
                    }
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
