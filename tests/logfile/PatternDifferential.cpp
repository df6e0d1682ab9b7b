#include "PatternDifferential.h"

#include "SeededRandom.h"
#include "TestTargets.h"
#include "logfile/DynamicBuffer.h"
#include "platform/PinnedProcessor.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <limits>
#include <stdexcept>

namespace PatternDifferential {

namespace {

using Random = SeededRandom;

// Bytes that are not UTF-8 (alone, cut short, a surrogate, an overlong form, past U+10FFFF), and
// what PCRE2 may take for a newline, a blank or a mark.
const QByteArray kAwkward[] = {"\xff",         "\xc3",
                               "\xe2\x82",     "\xed\xa0\x80",
                               "\xc0\xaf",     "\xf4\x90\x80\x80",
                               "\r",           QByteArray(1, '\0'),
                               "\t",           "\x0b",
                               "\x0c",         "\xc2\x85",
                               "\xe2\x80\xa8", "e\xcc\x81",
                               "\xc2\xa0",     "\xff\xfe",
                               "\r\r"};

QByteArray appLine(Random& random, int index)
{
    return PatternGenerator::logLine(random.next(), index);
}

// A line awkward in one or more ways.
QByteArray awkward(Random& random, QByteArray line)
{
    const std::vector<QByteArray>& words = PatternGenerator::words();
    const int pieces = int(random.below(4));
    for (int i = 0; i < pieces; ++i) {
        const QByteArray piece = random.chance(50) ? words[random.below(words.size())]
                                                   : kAwkward[random.below(std::size(kAwkward))];
        const uint64_t where = random.below(10);
        if (where == 0 || line.isEmpty())
            line.prepend(piece);
        else if (where == 1)
            line.append(piece);
        else
            line.insert(qsizetype(random.below(uint64_t(line.size()))), piece);
    }
    return line;
}

// Bytes of the log's words and lines, with a byte that is not UTF-8 every so often: no match of a
// pattern that stops short at each start (.*x where a line holds no x) crosses one, so that its
// plain match, and the search, take a time that grows with the line's length, not with its square.
QByteArray longLine(Random& random, qsizetype size, qsizetype barrierEvery)
{
    const std::vector<QByteArray>& words = PatternGenerator::words();
    QByteArray line;
    line.reserve(size + 256);
    qsizetype lastBarrier = 0;
    for (int k = 0; line.size() < size; ++k) {
        line += random.chance(30) ? words[random.below(words.size())] : appLine(random, k);
        line += ' ';
        if (line.size() - lastBarrier >= barrierEvery) {
            line += "\xff ";
            lastBarrier = line.size();
        }
    }
    return line + "ERROR took=1ms";
}

} // namespace

QByteArray log(uint64_t seed, int count, bool longLines)
{
    Random random{seed * 0x9E3779B97F4A7C15ULL | 1};
    QByteArray bytes;
    const std::vector<QByteArray>& words = PatternGenerator::words();
    for (int i = 0; i < count; ++i) {
        QByteArray line;
        const uint64_t roll = random.below(1000);
        if (longLines && i == count / 3) {
            line = longLine(random, 70 * 1024, 8 * 1024);
        } else if (longLines && i == 2 * count / 3) {
            line = longLine(random, (2 << 20) + 300 * 1024, 1024);
        } else if (roll < 25) {
        } else if (roll < 40) {
            line = QByteArray(qsizetype(1 + random.below(4)), ' ');
        } else if (roll < 90) {
            line = words[random.below(words.size())];
        } else if (roll < 110) {
            line = kAwkward[random.below(std::size(kAwkward))];
        } else {
            line = appLine(random, i);
            if (random.chance(20))
                line += ' ' + words[random.below(words.size())];
        }
        if (random.chance(25))
            line = awkward(random, line);
        bytes += line;
        const uint64_t end = random.below(100);
        bytes += end < 20 ? "\r\n" : end < 21 ? "\r\r\n" : "\n";
    }
    // The last line without a line end, a CR at its end now and then.
    bytes += random.chance(50) ? "last ERROR" : "last ERROR\r";
    return bytes;
}

std::vector<Line> lines(const QByteArray& bytes)
{
    std::vector<Line> found;
    for (qsizetype start = 0; start < bytes.size();) {
        qsizetype end = bytes.indexOf('\n', start);
        const qsizetype next = end < 0 ? bytes.size() : end + 1;
        end = end < 0 ? bytes.size() : end;
        if (end > start && bytes[end - 1] == '\r')
            --end;
        found.push_back({bytes.constData() + start, end - start});
        start = next;
    }
    return found;
}

namespace {

bool isContinuation(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whether the text decoded from the line's bytes has no place for byte offset at: the bytes before
// it and after it do not decode apart as they decode together.
bool splitsCharacter(const Line& line, qint64 at)
{
    if (at <= 0 || at >= line.size || !isContinuation(line.data[at]))
        return false;
    qint64 from = at - 1;
    while (from > 0 && from > at - 4 && isContinuation(line.data[from]))
        --from;
    qint64 to = at;
    while (to < line.size && to < at + 4 && isContinuation(line.data[to]))
        ++to;
    const QString apart = QString::fromUtf8(line.data + from, qsizetype(at - from)) +
                          QString::fromUtf8(line.data + at, qsizetype(to - at));
    return apart != QString::fromUtf8(line.data + from, qsizetype(to - from));
}

constexpr uint32_t kOptions = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_NO_DOTSTAR_ANCHOR |
                              PCRE2_NO_AUTO_POSSESS | PCRE2_USE_OFFSET_LIMIT;

// The start positions a match of a long line tries at once, between looks at the clock, and the
// steps it may take at each; a line longer than the last is not matched at all in one call.
constexpr qsizetype kStartsAtOnce = 256;
constexpr uint32_t kStepsAtOneStart = 200000;
constexpr qsizetype kLongestUncut = 64 * 1024;

// PCRE2 10.42's JIT, started at an earlier position, backtracks into an atomic group's later
// branch ((?>.+|a)x matches "ax" in "aax"); without its start-of-match shortcuts it does not, and
// those change nothing where no verb acts on where a match starts.
uint32_t everyStart(const QString& pattern)
{
    static const char* const verbs[] = {"(*COMMIT", "(*PRUNE", "(*SKIP",   "(*THEN",
                                        "(*MARK",   "(*:",     "(*ACCEPT", "(*F"};
    static const char* const atomic[] = {"(?>", "(*atomic:", "(*asr:", "(*atomic_script_run:"};
    for (const char* verb : verbs)
        if (pattern.contains(QLatin1String(verb)))
            return 0;
    for (const char* group : atomic)
        if (pattern.contains(QLatin1String(group)))
            return PCRE2_NO_START_OPTIMIZE;
    return 0;
}

pcre2_code_8* compile(const QString& pattern, uint32_t options, int& error, PCRE2_SIZE& offset)
{
    const QByteArray bytes = pattern.toUtf8();
    return pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(bytes.constData()), PCRE2_SIZE(bytes.size()),
                           kOptions | options, &error, &offset, nullptr);
}

} // namespace

Reference::Reference(const QString& pattern, const QString& referenceText)
{
    int error = 0;
    PCRE2_SIZE offset = 0;
    const uint32_t options = everyStart(pattern);
    mTyped = compile(pattern, options, error, offset);
    // A match may be made of runs of its start positions where nothing but the start position
    // tells them apart: not with \G, which names it, nor with verbs that end or skip the starts
    // after it, nor where an empty match at the start position is refused.
    mInRuns = !pattern.contains(QStringLiteral("\\G")) && !pattern.contains(QStringLiteral("(*COMMIT")) &&
              !pattern.contains(QStringLiteral("(*SKIP")) &&
              !pattern.contains(QStringLiteral("NOTEMPTY_ATSTART"));
    if (!mTyped) {
        PCRE2_UCHAR8 text[256] = {};
        pcre2_get_error_message_8(error, text, sizeof text);
        mError = QString::fromUtf8(reinterpret_cast<const char*>(text)) + QStringLiteral(" at offset ") +
                 QString::number(offset);
        return;
    }
    mCode = compile(referenceText, options, error, offset);
    if (mCode && pcre2_jit_compile_8(mCode, PCRE2_JIT_COMPLETE) == 0) {
        size_t size = 0;
        pcre2_pattern_info_8(mCode, PCRE2_INFO_JITSIZE, &size);
        mJit = size > 0;
    }
    if (!mJit) {
        // The interpreter, on the pattern as typed: the JIT cannot run it.
        pcre2_code_free_8(mCode);
        mCode = pcre2_code_copy_8(mTyped);
    }
    mData = pcre2_match_data_create_from_pattern_8(mCode, nullptr);
    mContext = pcre2_match_context_create_8(nullptr);
    mStack = pcre2_jit_stack_create_8(32 * 1024, 4 * 1024 * 1024, nullptr);
    pcre2_jit_stack_assign_8(mContext, nullptr, mStack);
}

Reference::~Reference()
{
    pcre2_jit_stack_free_8(mStack);
    pcre2_match_context_free_8(mContext);
    pcre2_match_data_free_8(mData);
    pcre2_code_free_8(mCode);
    pcre2_code_free_8(mTyped);
}

int Reference::groupCount() const
{
    uint32_t count = 0;
    pcre2_pattern_info_8(mCode, PCRE2_INFO_CAPTURECOUNT, &count);
    return int(count) + 1;
}

Reference::Outcome Reference::match(const char* data, qsizetype size, std::vector<qint64>* groups,
                                    const QDeadlineTimer& deadline)
{
    const auto* subject = reinterpret_cast<PCRE2_SPTR8>(data);
    // Over a long line with a deadline, each start position gets a bounded number of steps, so
    // that each run of them ends soon: a pattern that needs more is too costly for this line.
    const bool bounded = !deadline.isForever() && size > kStartsAtOnce;
    if (bounded && !mInRuns && size > kLongestUncut)
        return Outcome::Unfinished;
    uint32_t limit = 0;
    pcre2_config_8(PCRE2_CONFIG_MATCHLIMIT, &limit);
    pcre2_set_match_limit_8(mContext, bounded ? std::min(limit, kStepsAtOneStart) : limit);
    int rc = PCRE2_ERROR_NOMATCH;
    if (!mInRuns || !bounded) {
        pcre2_set_offset_limit_8(mContext, PCRE2_UNSET);
        rc = pcre2_match_8(mCode, subject, PCRE2_SIZE(size), 0, 0, mData, mContext);
    } else {
        // The first match that starts among each run of starts in turn is the first match. A run
        // begins at an ASCII byte, where a character begins whatever the bytes before it are.
        for (qsizetype from = 0; from <= size && rc == PCRE2_ERROR_NOMATCH;) {
            if (deadline.hasExpired())
                return Outcome::Unfinished;
            qsizetype next = std::min(size, from + kStartsAtOnce);
            while (next < size && static_cast<unsigned char>(data[next]) >= 0x80)
                ++next;
            pcre2_set_offset_limit_8(mContext, PCRE2_SIZE(next < size ? next - 1 : size));
            rc = pcre2_match_8(mCode, subject, PCRE2_SIZE(size), PCRE2_SIZE(from), 0, mData, mContext);
            from = next < size ? next : size + 1;
        }
    }
    if (rc == PCRE2_ERROR_NOMATCH)
        return Outcome::NoMatch;
    if (bounded && rc == PCRE2_ERROR_MATCHLIMIT)
        return Outcome::Unfinished;
    if (rc < 0)
        return Outcome::Failed;
    if (groups) {
        const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer_8(mData);
        groups->clear();
        for (int g = 0; g < 2 * groupCount(); ++g)
            groups->push_back(ovector[g] == PCRE2_UNSET ? -1 : qint64(ovector[g]));
    }
    return Outcome::Match;
}

Expected expected(const std::vector<Line>& lines, const QString& pattern, const QString& referenceText,
                  qint64 budget)
{
    Expected result;
    Reference reference(pattern, referenceText);
    result.compiled = reference.compiled();
    result.error = reference.error();
    if (!result.compiled)
        return result;
    const QDeadlineTimer deadline =
        budget > 0 ? QDeadlineTimer(budget) : QDeadlineTimer(QDeadlineTimer::Forever);
    std::vector<qint64> groups;
    for (size_t n = 0; n < lines.size(); ++n) {
        const Line& line = lines[n];
        const Reference::Outcome outcome = reference.match(line.data, line.size, &groups, deadline);
        if (outcome == Reference::Outcome::Unfinished || deadline.hasExpired()) {
            result.costly = true;
            return result;
        }
        if (outcome == Reference::Outcome::Failed) {
            result.failed.push_back(qint64(n));
            continue;
        }
        if (outcome == Reference::Outcome::NoMatch)
            continue;
        Hit hit{qint64(n), {}};
        for (const qint64 at : groups) {
            hit.groups.append(at < 0 ? -1 : QString::fromUtf8(line.data, qsizetype(at)).size());
            hit.splitsCharacter = hit.splitsCharacter || (at >= 0 && splitsCharacter(line, at));
        }
        result.hits.push_back(std::move(hit));
    }
    return result;
}

QString Path::name() const
{
    static const char* const names[] = {"every way", "needles or lines", "chunk or lines", "line by line"};
    const QString threads = oneThread ? QStringLiteral("one thread") : QStringLiteral("many threads");
    if (engine == Engine::Library)
        return QStringLiteral("library PCRE2, %1").arg(threads);
    return QStringLiteral("in process, %1, %2").arg(QString::fromLatin1(names[int(ways)]), threads);
}

std::vector<Path> everyPath()
{
    std::vector<Path> paths;
    for (const bool one : {true, false}) {
        for (const FileSearch::ScanWays ways :
             {FileSearch::ScanWays::Any, FileSearch::ScanWays::NeedlesOrLines,
              FileSearch::ScanWays::ChunkOrLines, FileSearch::ScanWays::LineByLine})
            paths.push_back({Path::Engine::InProcess, ways, one});
        paths.push_back({Path::Engine::Library, FileSearch::ScanWays::Any, one});
    }
    return paths;
}

std::vector<Found> run(DynamicBuffer& buffer, const Path& path, const QStringList& patterns)
{
    const PinnedProcessor pinned(path.oneThread);
    FileSearch::setScanWaysForTests(path.ways);
    std::vector<std::unique_ptr<TestTarget>> targets;
    QList<FileSearchTarget*> searches;
    for (qsizetype i = 0; i < patterns.size(); ++i) {
        targets.push_back(std::make_unique<TestTarget>(
            path.engine == Path::Engine::Library ? FileSearchTarget::RP_PCRE2 : FileSearchTarget::PCRE2));
        searches.append(targets.back().get());
    }
    try {
        buffer.doParallelSearch(buffer.getMinFileLine(), buffer.getMaxFileLine(), patterns, searches,
                                nullptr);
    } catch (const RegexException&) {
        // An in-process pattern the scan refuses ends the whole call: each pattern is searched on
        // its own then, the refusal becoming its search's error.
        for (qsizetype i = 0; i < patterns.size(); ++i) {
            targets[size_t(i)] = std::make_unique<TestTarget>(FileSearchTarget::PCRE2);
            try {
                buffer.doParallelSearch(buffer.getMinFileLine(), buffer.getMaxFileLine(), {patterns[i]},
                                        {targets[size_t(i)].get()}, nullptr);
            } catch (const RegexException& e) {
                targets[size_t(i)]->errors.append(e.message());
            }
        }
    }
    FileSearch::setScanWaysForTests(FileSearch::ScanWays::Any);
    std::vector<Found> found;
    for (const auto& target : targets) {
        Found one;
        one.errors = target->errors;
        for (const auto& hit : target->results) {
            Hit line{hit->lineDesc->lineNumber, {}};
            for (int g = 0; hit->rxMatch && g < hit->rxMatch->groupCount(); ++g)
                line.groups << hit->rxMatch->start(g) << hit->rxMatch->end(g);
            one.hits.push_back(std::move(line));
        }
        found.push_back(std::move(one));
    }
    return found;
}

namespace {

QString entry(const Hit& hit)
{
    QString text = QString::number(hit.line);
    for (qsizetype g = 0; g + 1 < hit.groups.size(); g += 2)
        text += QStringLiteral(" %1-%2").arg(hit.groups[g]).arg(hit.groups[g + 1]);
    return text;
}

// How many lines the path could not search, as its notice says ("3 lines could not be searched").
qint64 unsearched(const QStringList& errors)
{
    static const QRegularExpression notice(QStringLiteral("^(\\d+) lines? could not be searched"));
    qint64 count = 0;
    for (const QString& error : errors)
        if (const QRegularExpressionMatch match = notice.match(error); match.hasMatch())
            count += match.captured(1).toLongLong();
    return count;
}

} // namespace

QString unsearchedNotice(const Found& found)
{
    QStringList notices;
    for (const QString& error : found.errors)
        if (error.contains(QStringLiteral("could not be searched")))
            notices.append(error);
    return notices.join(QLatin1Char('\n'));
}

Difference difference(const Expected& expected, const Found& found)
{
    if (!expected.compiled) {
        if (found.errors.isEmpty())
            return {QStringLiteral("accepted a pattern PCRE2 refuses (%1) with %2 hits")
                        .arg(expected.error)
                        .arg(found.hits.size())};
        if (!found.hits.empty())
            return {QStringLiteral("refused the pattern and still gave %1 hits").arg(found.hits.size())};
        return {};
    }
    // A path may fail on lines the plain match fails on too (a match limit, the JIT's stack), as
    // many as it says: each engine counts its steps in its own way.
    const qint64 notSearched = expected.failed.empty() ? 0 : unsearched(found.errors);
    for (const QString& error : found.errors)
        if (!error.contains(QStringLiteral("could not be searched")) || expected.failed.empty())
            return {QStringLiteral("error: %1").arg(error)};
    // The lines the plain match failed on count as neither found nor missed.
    std::vector<Hit> hits;
    for (const Hit& hit : found.hits)
        if (!std::binary_search(expected.failed.begin(), expected.failed.end(), hit.line))
            hits.push_back(hit);
    // A line the path could not search is missed, up to as many as it says.
    qint64 missed = 0;
    size_t f = 0;
    for (size_t e = 0; e < expected.hits.size() || f < hits.size();) {
        if (e < expected.hits.size() && f < hits.size() && expected.hits[e].agrees(hits[f])) {
            ++e;
            ++f;
            continue;
        }
        if (e < expected.hits.size() && (f == hits.size() || expected.hits[e].line < hits[f].line) &&
            missed < notSearched) {
            ++missed;
            ++e;
            continue;
        }
        const QString foundText = f < hits.size() ? entry(hits[f]) : QStringLiteral("none");
        const QString expectedText =
            e < expected.hits.size() ? entry(expected.hits[e]) : QStringLiteral("none");
        const qint64 line =
            std::min(f < hits.size() ? hits[f].line : std::numeric_limits<qint64>::max(),
                     e < expected.hits.size() ? expected.hits[e].line : std::numeric_limits<qint64>::max());
        return {QStringLiteral(
                    "found %1 hits, the plain match %2; first differ: found \"%3\", the plain match \"%4\"")
                    .arg(hits.size())
                    .arg(expected.hits.size())
                    .arg(foundText, expectedText),
                line};
    }
    return {};
}

Log::Log(const QString& path, QByteArray bytes)
    : mBytes(std::move(bytes)), mLines(PatternDifferential::lines(mBytes))
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(mBytes) != mBytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();
    mBuffer = std::make_unique<DynamicBuffer>(QFileInfo(path));
    mBuffer->setFrameworksDir(QStringLiteral(SKELVANE_FRAMEWORKS_DIR));
}

Log::~Log() = default;

Plan plan(const Log& whole, const Log& withoutLongLines, const PatternGenerator::Pattern& pattern)
{
    // Most patterns take a few milliseconds over either log.
    constexpr qint64 kWholeBudget = 300;
    constexpr qint64 kShortBudget = 1000;
    Plan planned;
    planned.expected = expected(whole.lines(), pattern.text, pattern.referenceText, kWholeBudget);
    if (!planned.expected.costly)
        return planned;
    planned.where = Plan::Where::Short;
    planned.expected = expected(withoutLongLines.lines(), pattern.text, pattern.referenceText, kShortBudget);
    if (planned.expected.costly)
        planned.where = Plan::Where::Nowhere;
    return planned;
}

std::vector<Disagreement> check(Log& log, const std::vector<PatternGenerator::Pattern>& batch,
                                const std::vector<Expected>& expected, const std::vector<Path>& paths,
                                std::vector<QString>* notices)
{
    std::vector<Disagreement> found;
    QStringList texts;
    for (const PatternGenerator::Pattern& pattern : batch)
        texts.append(pattern.text);
    // Per pattern, the lines the first path could not search: every other path must say the same.
    std::vector<QString> firstNotices;
    for (const Path& path : paths) {
        QElapsedTimer timer;
        timer.start();
        const std::vector<Found> results = run(log.buffer(), path, texts);
        if (qEnvironmentVariableIsSet("SKELVANE_DIFFERENTIAL_TIMES"))
            std::fprintf(stderr, "  %s: %lld ms\n", qPrintable(path.name()),
                         static_cast<long long>(timer.elapsed()));
        for (size_t i = 0; i < batch.size(); ++i) {
            Difference differs = difference(expected[i], results[i]);
            const QString notice = unsearchedNotice(results[i]);
            if (firstNotices.size() < batch.size())
                firstNotices.push_back(notice);
            else if (differs.none() && notice != firstNotices[i])
                differs = {QStringLiteral("could not search \"%1\" where %2 could not search \"%3\"")
                               .arg(notice, paths.front().name(), firstNotices[i])};
            if (!differs.none())
                found.push_back({i, path, differs});
        }
    }
    if (notices)
        *notices = firstNotices;
    return found;
}

} // namespace PatternDifferential
