#pragma once

#include "PatternGenerator.h"
#include "logfile/FileSearch.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QList>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>

#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

class DynamicBuffer;

// The differential of the file search's two PCRE2 paths (the in-process scan, every way of it, on
// one thread and on many; the line-search library's PCRE2 mode) against a plain match of each line
// alone, over a log with bytes that are not UTF-8, CR LF, NUL and long lines. Used by the suite's
// test and by the long-run tool.
namespace PatternDifferential {

// A log of the generator's words, seeded: about lines lines of an application log, some of them
// with 2-4 byte UTF-8, bytes that are not UTF-8 (a line's first and last bytes among them), lone
// CRs, NUL, other line separators, empty lines; CR LF and LF line ends, the last line without
// one; a line of 70 KiB and one longer than the library's 2 MiB slice.
QByteArray log(uint64_t seed, int lines, bool longLines = true);

// The lines of a file's bytes: up to each LF, less a CR right before it, or ending the file.
struct Line
{
    const char* data;
    qsizetype size;
};
std::vector<Line> lines(const QByteArray& bytes);

// The plain match: each line alone, with PCRE2's 8-bit JIT, UTF with invalid UTF allowed. A byte
// that is not UTF-8 is a barrier that nothing matches and no match crosses; it is never a line's
// start or end (the JIT's reading: its interpreter takes the text before such a byte for a subject
// of its own, where \z and \Z match and after which $ is never tried). The JIT runs the generator's
// form of the pattern, which its faults do not touch; where the JIT cannot run a pattern at all
// (\C with invalid UTF allowed), the interpreter runs it, and its reading of those bytes is taken.
// No leading .* ties the match to the line's start, and no repeat is made possessive, so a
// shortcut of PCRE2's own that misreads a pattern is not copied. Whether the pattern compiles is
// PCRE2's verdict on the pattern as typed.
class Reference
{
public:
    // referenceText: the pattern in the form the JIT matches right (the generator's).
    Reference(const QString& pattern, const QString& referenceText);
    ~Reference();
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    bool compiled() const { return mCode != nullptr; }
    QString error() const { return mError; }
    bool jit() const { return mJit; }
    int groupCount() const;

    // Failed: a match error (a limit); Unfinished: the deadline came first.
    enum class Outcome { NoMatch, Match, Failed, Unfinished };
    // The match of one line; its groups' byte offsets (-1 unset) go to groups. A long line is
    // matched a run of start positions at a time, the deadline asked between them, where the
    // pattern allows it.
    Outcome match(const char* data, qsizetype size, std::vector<qint64>* groups = nullptr,
                  const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever));

private:
    pcre2_code_8* mCode = nullptr;
    pcre2_code_8* mTyped = nullptr;
    pcre2_match_data_8* mData = nullptr;
    pcre2_match_context_8* mContext = nullptr;
    pcre2_jit_stack_8* mStack = nullptr;
    bool mJit = false;
    bool mInRuns = false;
    QString mError;
};

// A hit line as compared: its number and its groups as positions in its decoded text (each byte
// that is not UTF-8 one replacement character).
struct Hit
{
    qint64 line;
    QList<qsizetype> groups;
    // A group begins or ends inside a character (\C took a part of it): the text has no position
    // there, and the groups are not compared.
    bool splitsCharacter = false;
    bool agrees(const Hit& found) const
    {
        return line == found.line && (splitsCharacter || groups == found.groups);
    }
};

struct Expected
{
    bool compiled = false;
    QString error;
    std::vector<Hit> hits;
    // Lines the plain match failed on (a match limit): left out of the comparison.
    std::vector<qint64> failed;
    // The plain match took longer than it was given: the pattern backtracks for a time that grows
    // faster than the length of the lines it fails on. The hits are not complete.
    bool costly = false;
};
// budget: the milliseconds the plain match of every line may take, 0 for no bound.
Expected expected(const std::vector<Line>& lines, const QString& pattern, const QString& referenceText,
                  qint64 budget = 0);

// One way a search runs.
struct Path
{
    enum class Engine { InProcess, Library };
    Engine engine = Engine::InProcess;
    FileSearch::ScanWays ways = FileSearch::ScanWays::Any;
    bool oneThread = false;
    QString name() const;
};
// The in-process scan every way on one thread and on many, and the library on both.
std::vector<Path> everyPath();

struct Found
{
    std::vector<Hit> hits;
    QStringList errors;
};
// Runs the patterns at once on one path over the buffer's whole file.
std::vector<Found> run(DynamicBuffer& buffer, const Path& path, const QStringList& patterns);

// What a path found that the plain match does not: empty text where they agree; the first line
// where they differ, -1 where they differ on the whole pattern (refused or not).
struct Difference
{
    QString text;
    qint64 line = -1;
    bool none() const { return text.isEmpty(); }
};
Difference difference(const Expected& expected, const Found& found);
// The path's notice of the lines it could not search ("3 lines could not be searched: ..."); empty
// where it searched every line.
QString unsearchedNotice(const Found& found);

// A log searched by many patterns: its file, its buffer and its lines.
class Log
{
public:
    Log(const QString& path, QByteArray bytes);
    ~Log();
    Log(const Log&) = delete;
    Log& operator=(const Log&) = delete;

    const QByteArray& bytes() const { return mBytes; }
    const std::vector<Line>& lines() const { return mLines; }
    DynamicBuffer& buffer() { return *mBuffer; }

private:
    QByteArray mBytes;
    std::vector<Line> mLines;
    std::unique_ptr<DynamicBuffer> mBuffer;
};

// Where a pattern is checked: over the whole log, over the log without its long lines where the
// plain match of the whole log takes too long, or nowhere where that too takes too long (a
// pattern that backtracks without end on some line).
struct Plan
{
    enum class Where { Whole, Short, Nowhere };
    Where where = Where::Whole;
    Expected expected;
};
Plan plan(const Log& whole, const Log& withoutLongLines, const PatternGenerator::Pattern& pattern);

struct Disagreement
{
    // Of the batch.
    size_t pattern;
    Path path;
    Difference difference;
};
// Checks a batch of patterns on every path given over the log, against what the plain match
// expects of each; and that every path could not search the same lines as the first, since each
// line is told by its own match from its start, whatever way, engine or count of processors.
// notices: where given, gets each pattern's notice of those lines (unsearchedNotice).
std::vector<Disagreement> check(Log& log, const std::vector<PatternGenerator::Pattern>& batch,
                                const std::vector<Expected>& expected, const std::vector<Path>& paths,
                                std::vector<QString>* notices = nullptr);

} // namespace PatternDifferential
