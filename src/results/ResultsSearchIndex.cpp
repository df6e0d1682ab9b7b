#include "results/ResultsSearchIndex.h"

#include "platform/ParallelFor.h"

namespace {

constexpr qint64 kSerialBelow = 65536;
// How often the making looks at the cancel flag and for a search that wants the machine.
constexpr qint64 kCheckEvery = 1024;

inline unsigned bitOf(char16_t a, char16_t b, char16_t c)
{
    // A full mix: the runs of a log's fixed fields (dates, keys) must not share bits with others.
    quint64 h = ((quint64(a) << 32) | (quint64(b) << 16) | quint64(c)) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return unsigned(h & 255);
}

inline void setBit(ResultsSearchIndex::Mask& mask, unsigned bit)
{
    mask[bit >> 6] |= quint64(1) << (bit & 63);
}

bool isAsciiAlnum(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isHex(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// Reads a pattern as far as it can tell which literal runs every match holds.
class LiteralReader
{
public:
    explicit LiteralReader(const QString& pattern) : p(pattern) {}

    // False when the pattern is beyond this reading; the runs are then not to be used.
    bool read()
    {
        while (i < p.size()) {
            const QChar c = p[i];
            switch (c.unicode()) {
            case '|':
                return false;
            case '(':
                if (i + 1 < p.size() && (p[i + 1] == QLatin1Char('?') || p[i + 1] == QLatin1Char('*')))
                    return false;
                endRun();
                if (!skipGroup())
                    return false;
                break;
            case ')':
                return false;
            case '[':
                endRun();
                if (!skipClass())
                    return false;
                break;
            case '.':
            case '^':
            case '$':
                endRun();
                ++i;
                break;
            case '?':
            case '*':
                dropLast();
                ++i;
                break;
            case '+':
                endRun();
                ++i;
                break;
            case '{': {
                qint64 least = 0;
                const qsizetype end = quantifierEnd(least);
                if (end < 0) {
                    append(c); // not a quantifier: a literal brace
                    ++i;
                } else {
                    if (least == 0)
                        dropLast();
                    else
                        endRun();
                    i = end;
                }
                break;
            }
            case '\\':
                if (!readEscape())
                    return false;
                break;
            default:
                append(c);
                ++i;
            }
        }
        endRun();
        return true;
    }

    QStringList runs;

private:
    void append(QChar c) { current += c; }
    void endRun()
    {
        if (!current.isEmpty())
            runs.append(current);
        current.clear();
    }
    // A quantifier that allows none: the atom before it (one character, whole) is not required.
    void dropLast()
    {
        if (!current.isEmpty()) {
            const bool pair = current.size() >= 2 && current.back().isLowSurrogate() &&
                              current.at(current.size() - 2).isHighSurrogate();
            current.chop(pair ? 2 : 1);
        }
        endRun();
    }
    // {n}, {n,} or {n,m} at i: returns the index after it and its least count, -1 when it is none.
    qsizetype quantifierEnd(qint64& least) const
    {
        qsizetype k = i + 1;
        const qsizetype digits = k;
        while (k < p.size() && p[k].isDigit() && p[k].unicode() < 128)
            ++k;
        if (k == digits)
            return -1;
        least = p.mid(digits, k - digits).toLongLong();
        if (k < p.size() && p[k] == QLatin1Char(',')) {
            ++k;
            while (k < p.size() && p[k].isDigit() && p[k].unicode() < 128)
                ++k;
        }
        if (k >= p.size() || p[k] != QLatin1Char('}'))
            return -1;
        return k + 1;
    }
    bool skipClass()
    {
        ++i; // '['
        if (i < p.size() && p[i] == QLatin1Char('^'))
            ++i;
        if (i < p.size() && p[i] == QLatin1Char(']'))
            ++i; // a leading ']' is a member
        while (i < p.size()) {
            const QChar c = p[i];
            if (c == QLatin1Char('\\')) {
                // Quoted text may hold the ']' that seems to close the class.
                if (i + 1 < p.size() && p[i + 1] == QLatin1Char('Q'))
                    return false;
                i += 2;
                continue;
            }
            if (c == QLatin1Char('[') && i + 1 < p.size() && p[i + 1] == QLatin1Char(':')) {
                const qsizetype close = p.indexOf(QLatin1String(":]"), i + 2);
                if (close < 0)
                    return false;
                i = close + 2;
                continue;
            }
            ++i;
            if (c == QLatin1Char(']'))
                return true;
        }
        return false;
    }
    bool skipGroup()
    {
        int depth = 0;
        while (i < p.size()) {
            const QChar c = p[i];
            if (c == QLatin1Char('\\')) {
                i += 2;
                continue;
            }
            if (c == QLatin1Char('[')) {
                if (!skipClass())
                    return false;
                continue;
            }
            ++i;
            if (c == QLatin1Char('('))
                ++depth;
            else if (c == QLatin1Char(')') && --depth == 0)
                return true;
        }
        return false;
    }
    bool skipBraces()
    {
        if (i < p.size() && p[i] == QLatin1Char('{')) {
            const qsizetype close = p.indexOf(QLatin1Char('}'), i);
            if (close < 0)
                return false;
            i = close + 1;
        }
        return true;
    }
    bool readEscape()
    {
        if (i + 1 >= p.size())
            return false;
        const QChar d = p[i + 1];
        if (!isAsciiAlnum(d)) {
            append(d); // an escaped punctuation character stands for itself
            i += 2;
            return true;
        }
        if (d == QLatin1Char('E')) {
            // An \E without its \Q stands for nothing: a quantifier after it takes the character before.
            i += 2;
            return true;
        }
        endRun();
        i += 2;
        switch (d.unicode()) {
        case 'Q':
            return false;
        case 'x':
            if (i < p.size() && p[i] == QLatin1Char('{'))
                return skipBraces();
            for (int n = 0; n < 2 && i < p.size() && isHex(p[i]); ++n)
                ++i;
            return true;
        case 'p':
        case 'P':
            // A property of one letter (\pL) names it without braces; the letter is no literal.
            if (i < p.size() && p[i] != QLatin1Char('{')) {
                ++i;
                return true;
            }
            return skipBraces();
        case 'o':
        case 'N':
            return skipBraces();
        case 'c':
            ++i;
            return true;
        case 'g':
        case 'k':
            if (i < p.size() &&
                (p[i] == QLatin1Char('<') || p[i] == QLatin1Char('\'') || p[i] == QLatin1Char('{'))) {
                const QChar close = p[i] == QLatin1Char('<')
                                        ? QLatin1Char('>')
                                        : (p[i] == QLatin1Char('{') ? QLatin1Char('}') : QLatin1Char('\''));
                const qsizetype at = p.indexOf(close, i + 1);
                if (at < 0)
                    return false;
                i = at + 1;
                return true;
            }
            while (i < p.size() && (p[i].isDigit() || p[i] == QLatin1Char('-') || p[i] == QLatin1Char('+')))
                ++i;
            return true;
        default:
            if (d.isDigit()) {
                while (i < p.size() && p[i].isDigit() && p[i].unicode() < 128)
                    ++i;
            }
            return true;
        }
    }

    const QString& p;
    qsizetype i = 0;
    QString current;
};

} // namespace

ResultsSearchIndex::Mask ResultsSearchIndex::maskOf(QStringView text)
{
    Mask mask{0, 0, 0, 0};
    const char16_t* u = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype k = 2; k < n; ++k) {
        setBit(mask, bitOf(u[k - 2], u[k - 1], u[k]));
        // A long line soon has every bit: nothing more to learn from it.
        if ((k & 63) == 0 && (mask[0] & mask[1] & mask[2] & mask[3]) == ~quint64(0))
            break;
    }
    return mask;
}

ResultsSearchIndex::ResultsSearchIndex(const ManagedLines& lines)
    : mCount(lines.size()), mMasks(new Mask[size_t(mCount)]), mMade(new std::atomic<quint8>[size_t(parts())]),
      mLines(lines.identity())
{
    for (qint64 part = 0; part < parts(); ++part)
        mMade[size_t(part)].store(0, std::memory_order_relaxed);
}

ResultsSearchIndex::Hold::Hold(const ResultsSearchIndex& index) : mIndex(index)
{
    mIndex.mHolds.fetch_add(1, std::memory_order_acq_rel);
}

ResultsSearchIndex::Hold::~Hold()
{
    if (mIndex.mHolds.fetch_sub(1, std::memory_order_acq_rel) == 1)
        mIndex.mHolds.notify_all();
}

void ResultsSearchIndex::waitWhileHeld() const
{
    for (int holds = mHolds.load(std::memory_order_acquire); holds > 0;
         holds = mHolds.load(std::memory_order_acquire))
        mHolds.wait(holds, std::memory_order_acquire);
}

bool ResultsSearchIndex::make(const ManagedLines& lines, const std::atomic<bool>* cancel)
{
    const qint64 count = std::min<qint64>(mCount, lines.size());
    const qint64 partCount = (count + kPartLines - 1) / kPartLines;
    std::atomic<qint64> nextPart{0};
    const int workers = count < kSerialBelow ? 1 : scanWorkers();
    parallelFor(workers, workers, [&](qint64, qint64, int) {
        ManagedLines::Reader reader(lines);
        for (qint64 part = nextPart.fetch_add(1); part < partCount; part = nextPart.fetch_add(1)) {
            const qint64 begin = part * kPartLines;
            const qint64 end = std::min(count, begin + kPartLines);
            for (qint64 i = begin; i < end; ++i) {
                if ((i % kCheckEvery) == 0) {
                    waitWhileHeld();
                    if (cancel && cancel->load(std::memory_order_relaxed))
                        return;
                }
                mMasks[size_t(i)] = maskOf(reader.text(i));
            }
            mMade[size_t(part)].store(1, std::memory_order_release);
            mPartsMade.fetch_add(1, std::memory_order_acq_rel);
        }
    });
    return !(cancel && cancel->load());
}

std::shared_ptr<const ResultsSearchIndex> ResultsSearchIndex::build(const ManagedLines& lines,
                                                                    const std::atomic<bool>* cancel)
{
    auto index = std::make_shared<ResultsSearchIndex>(lines);
    if (!index->make(lines, cancel))
        return nullptr;
    return index;
}

QStringList ResultsSearchIndex::requiredLiterals(const QString& pattern)
{
    LiteralReader reader(pattern);
    return reader.read() ? reader.runs : QStringList();
}

std::optional<ResultsSearchIndex::Mask> ResultsSearchIndex::requiredMask(const QString& pattern)
{
    Mask required{0, 0, 0, 0};
    for (const QString& run : requiredLiterals(pattern)) {
        const Mask mask = maskOf(run);
        for (size_t w = 0; w < required.size(); ++w)
            required[w] |= mask[w];
    }
    if ((required[0] | required[1] | required[2] | required[3]) == 0)
        return std::nullopt;
    return required;
}

double ResultsSearchIndex::passRate(const Mask& required) const
{
    constexpr qint64 kSample = 4096;
    const qint64 count = size();
    const qint64 step = std::max<qint64>(1, count / kSample);
    qint64 tried = 0;
    qint64 passed = 0;
    for (qint64 i = 0; i < count; i += step) {
        if (!partMade(i / kPartLines))
            continue;
        ++tried;
        passed += mayMatch(i, required) ? 1 : 0;
    }
    return tried == 0 ? 1.0 : double(passed) / double(tried);
}
