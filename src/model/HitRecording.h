#pragma once

#include <QString>
#include <QVariant>

class SearchDescriptor;

// The one place that appends recorded spans to a hit's line, so every action records alike.
namespace HitRecording {
// Appends a new span startIdx..endIdx holding one command (cmd, value) to the hit's line.
// Throws NilObjectException when the hit has no line.
void record(SearchDescriptor& hit, qint64 startIdx, qint64 endIdx, const QString& cmd, const QVariant& value);
} // namespace HitRecording
