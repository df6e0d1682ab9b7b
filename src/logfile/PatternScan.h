#pragma once

#include "logfile/ScanChunk.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class LiteralScan;
class PatternTokens;
class Pcre2Bytes;

// One pattern as the scan runs it: line by line; over a whole chunk at once where that misses no
// line; and, where every match holds one of a few literal texts, only on the lines that hold one.
struct PatternScan
{
    std::shared_ptr<const Pcre2Bytes> line;
    std::shared_ptr<const Pcre2Bytes> chunk; // null: every line is matched on its own
    std::shared_ptr<const LiteralScan> needles;
    // The pattern is its needles and nothing more: a needle where it stands is the match.
    bool exact = false;
    // Without a lookaround a match over the chunk that lies inside one line is the match the line
    // gives on its own: PCRE2 tries the same starts in the same order and a path that needs the
    // next line fails or ends past the line.
    bool chunkMatchIsLineMatch = false;
    // Literal runs every match holds, each with the most bytes a match goes on past it, where
    // nothing in the pattern looks past the match: a line is matched only up to the nearest bound
    // they give (a run's last place in it plus what may follow), since no match ends later and no
    // path that reads on can succeed; a line without one of the runs does not match. rare: the byte
    // of the run looked for first, the one least often in the file.
    struct Ending
    {
        QByteArray text;
        qint64 after = 0;
        qsizetype rare = 0;
    };
    std::vector<Ending> endings;
    // The least PCRE2 takes a match of the line's code to be: it tries no start with fewer bytes
    // after it, and it can take that for more than a match is ((:\d\d|\1?):\d matches ":0" only
    // with three bytes more after it). So a line cut at the endings' bound keeps that many bytes
    // past it, and a match over a chunk is the line's own only where that many follow its start.
    qint64 leastMatch = 0;
    // Whether a line is read for bytes beyond ASCII before the line matcher runs, so that the
    // pattern's ASCII form may.
    bool asciiLines = false;
    int groupCount = 1;

    // A pattern whose every start reads to the end of a line and fails, such as (?=[a-z]+Z), never
    // reaches PCRE2's match limit: over a line of a million letters one match of the chunk would run
    // for minutes with no look at Cancel. A chunk that holds a line this long is matched line by line.
    static constexpr qint64 kLongLine = 16 * 1024;

    // chunked: whether the pattern may be matched over a chunk at all (a window walk matches line
    // by line); sample: bytes of the file, to tell its rare bytes by.
    static PatternScan of(const QString& pattern, bool chunked, const QByteArray& sample);

    // Whether a pattern may be searched over a whole chunk at once (MULTILINE) with every
    // candidate checked on its own line, without missing a line that matches on its own.
    static bool chunkScanIsSafe(const PatternTokens& tokens);
    // Whether the lines are matched over the chunk at once, once its every start is taken: the
    // pattern has a chunk matcher (planChunk) and no line of the chunk is long.
    bool scansWhole(const ScanChunk& lines) const { return chunk && lines.longestLine() <= kLongLine; }

private:
    // The chunk matcher and what its matches tell, where the pattern may be matched over a chunk.
    void planChunk(const QString& pattern, const PatternTokens& tokens);
    void keepWaysForTests();
};
