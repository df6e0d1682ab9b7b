#pragma once

#include <QString>
#include <QtGlobal>

// The lines a search could not decide because the engine failed on them (PCRE2's match or depth
// limit, any other error while matching). Each counts as not matched and the search goes on; at the
// end the user is told how many there were and which came first. Lines are 0-based here and named
// 1-based in the message.
class UnsearchedLines
{
public:
    UnsearchedLines() = default;
    // count lines, the lowest of them firstLine with its error.
    UnsearchedLines(qint64 count, qint64 firstLine, QString firstError);

    // Adds one line; the error of the lowest line added is kept.
    void add(qint64 line, const QString& error);
    // Adds the lines of another part of the same search.
    void add(const UnsearchedLines& other);
    void clear() { *this = UnsearchedLines(); }

    bool isEmpty() const { return mCount == 0; }
    qint64 count() const { return mCount; }
    qint64 firstLine() const { return mFirstLine; }
    const QString& firstError() const { return mFirstError; }
    // "3 lines could not be searched: match limit exceeded (first at line 1)", or an empty text.
    QString message() const;

private:
    qint64 mCount = 0;
    qint64 mFirstLine = -1;
    QString mFirstError;
};
