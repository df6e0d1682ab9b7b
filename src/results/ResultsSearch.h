#pragma once

#include "platform/Exceptions.h"
#include "platform/LiteralScan.h"
#include "platform/UnsearchedLines.h"
#include "results/ManagedLines.h"

#include <QString>
#include <QStringView>
#include <atomic>
#include <optional>
#include <vector>

class ResultsSearchIndex;

// The find bar's search: the positions of the result lines a pattern matches (one per line, the
// first match decides), on several threads. A line that lacks the longest text every match holds
// is passed over before the engine reads it; with an index made for the same lines, lines whose
// signature lacks the pattern's required literals are passed over unread.
class ResultsSearch
{
public:
    // Throws RegexException when the pattern does not compile. A line the engine cannot finish
    // (a match limit) counts as not matched and the search goes on; such lines go to unsearched,
    // when given, by the numbers the viewer shows them with. A set cancel flag, asked between lines
    // and inside the match of a long line, ends the search with CancelledException.
    static std::vector<qint64> find(const ManagedLines& lines, const QString& pattern,
                                    const ResultsSearchIndex* index = nullptr,
                                    const std::atomic<bool>* cancel = nullptr,
                                    UnsearchedLines* unsearched = nullptr);

    // Where a text holds one literal text, compared character for character; looks at eight
    // characters at a time where the processor allows.
    class LiteralFinder
    {
    public:
        explicit LiteralFinder(QString literal);
        // Where the literal first stands in the text, -1 when nowhere.
        qsizetype indexIn(QStringView text) const;
        const QString& literal() const { return mLiteral; }

    private:
        QString mLiteral;
    };

    // The same for an ASCII literal on a line's bytes, whatever they are: each ASCII character of a
    // line's text is an ASCII byte of the file, in the same order, and every other byte decodes to
    // characters that are not ASCII, so the text holds the literal exactly when the bytes do. Lines
    // read one after another in the file are looked at in one look over the bytes at hand after the
    // first: where the literal stands next tells for all the lines before. One per thread.
    class ByteFinder
    {
    public:
        // None when the literal is not ASCII. sample: bytes like those to be searched.
        static std::optional<ByteFinder> of(const QString& literal, const QByteArray& sample);
        // Where the literal first stands in the line, as a byte of it; -1 when nowhere.
        qsizetype indexIn(const SourceBytes& line);

    private:
        ByteFinder(LiteralScan scan, qsizetype size) : mScan(std::move(scan)), mSize(size) {}

        LiteralScan mScan;
        qsizetype mSize;
        // The bytes [mFrom, mTo) of mFile looked at last, and where the literal first stands in them
        // (-1: nowhere).
        const LineIndex* mFile = nullptr;
        qint64 mFrom = 0;
        qint64 mTo = 0;
        qint64 mAt = -1;
    };
};
