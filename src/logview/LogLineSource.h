#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <atomic>
#include <functional>
#include <vector>

// One line as the log view canvases draw it: its 0-based number and its text.
struct LogLine
{
    qint64 lineNumber = -1;
    QString lineText;
};

// The hits of a whole-file search: the numbers of the matching lines, ascending, and the notice of
// the lines the match failed on ("3 lines could not be searched: ..."), empty when there were none.
struct FoundLines
{
    std::vector<qint64> lines;
    QString notice;
};

// What the main window's canvases need of an open log file. The main window wraps its buffer in
// one of these, so the canvases and the background jobs never depend on how the file is paged.
class LogLineSource
{
public:
    virtual ~LogLineSource() = default;

    virtual qint64 lineCount() const = 0;
    virtual qint64 maxLineLength() const = 0;
    // The lines first..last (both included) through the page the log view reads; UI thread.
    virtual QList<LogLine> lines(qint64 first, qint64 last) = 0;
    // A few lines read without moving the page the log view shows (the zoom view); UI thread.
    virtual QList<LogLine> peekLines(qint64 first, qint64 last) = 0;
    // The range of lines held in memory, -1 and -1 when nothing is held.
    virtual qint64 pageStartLine() const = 0;
    virtual qint64 pageEndLine() const = 0;

    // Safe on a worker thread: the length in characters of line k (0 outside the file).
    virtual qint64 lineLength(qint64 k) const = 0;
    // Safe on a worker thread: the lines that match the pattern, found by the file's one byte scan;
    // a line the match fails on (a match limit) counts as not matched and is told in the notice.
    // Throws RegexException for a pattern that does not compile and RuntimeException for a read
    // failure; returns what was found so far when cancel is set. linesDone counts the lines searched.
    virtual FoundLines findLines(const QString& pattern, const std::atomic<bool>& cancel,
                                 std::atomic<qint64>& linesDone) const = 0;
};
