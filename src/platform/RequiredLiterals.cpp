#include "platform/RequiredLiterals.h"

#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace {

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

// Moves i past the class that begins at it; false when the class does not close or holds a quote,
// whose text may hold the ']' that seems to close it.
bool skipClass(const QString& p, qsizetype& i)
{
    ++i; // '['
    if (i < p.size() && p[i] == QLatin1Char('^'))
        ++i;
    if (i < p.size() && p[i] == QLatin1Char(']'))
        ++i; // a leading ']' is a member
    while (i < p.size()) {
        const QChar c = p[i];
        if (c == QLatin1Char('\\')) {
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

// Moves i past the braces that begin at it, if any; false when they do not close.
bool skipBraces(const QString& p, qsizetype& i)
{
    if (i < p.size() && p[i] == QLatin1Char('{')) {
        const qsizetype close = p.indexOf(QLatin1Char('}'), i);
        if (close < 0)
            return false;
        i = close + 1;
    }
    return true;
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
    // Whether the first run stands at the pattern's start: every match begins with it.
    bool firstLeads = false;

private:
    void append(QChar c)
    {
        if (runs.isEmpty() && current.isEmpty())
            firstLeads = i == 0;
        current += c;
    }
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
    bool skipClass() { return ::skipClass(p, i); }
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
    bool skipBraces() { return ::skipBraces(p, i); }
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

// Cuts a pattern at the bars of its top level; none when its groups, classes or quotes do not close.
std::optional<QStringList> topLevelAlternatives(const QString& p)
{
    QStringList parts;
    qsizetype begin = 0;
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = p.size();
    while (i < n) {
        const QChar c = p[i];
        if (c == QLatin1Char('\\')) {
            if (i + 1 < n && p[i + 1] == QLatin1Char('Q')) {
                const qsizetype end = p.indexOf(QLatin1String("\\E"), i + 2);
                if (end < 0)
                    return std::nullopt;
                i = end + 2;
                continue;
            }
            i += 2;
            continue;
        }
        if (c == QLatin1Char('[')) {
            ++i;
            if (i < n && p[i] == QLatin1Char('^'))
                ++i;
            if (i < n && p[i] == QLatin1Char(']'))
                ++i;
            while (i < n && p[i] != QLatin1Char(']')) {
                if (p[i] == QLatin1Char('\\'))
                    ++i;
                else if (p[i] == QLatin1Char('[') && i + 1 < n && p[i + 1] == QLatin1Char(':')) {
                    const qsizetype close = p.indexOf(QLatin1String(":]"), i + 2);
                    if (close < 0)
                        return std::nullopt;
                    i = close + 1;
                }
                ++i;
            }
            if (i >= n)
                return std::nullopt;
            ++i;
            continue;
        }
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return std::nullopt;
        else if (c == QLatin1Char('|') && depth == 0) {
            parts.append(p.mid(begin, i - begin));
            begin = i + 1;
        }
        ++i;
    }
    if (depth != 0)
        return std::nullopt;
    parts.append(p.mid(begin));
    return parts;
}

// Under (?i) PCRE2 matches K and S with a third character each (the Kelvin sign, the long s): a
// needle compared in two cases would miss those.
bool caselessSafe(const QByteArray& needle)
{
    for (const char c : needle) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || u == 'k' || u == 'K' || u == 's' || u == 'S')
            return false;
    }
    return true;
}

bool holdsLineEnd(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

bool isAscii(const QString& text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Reads the top level of a pattern as a row of atoms, each with the most bytes of UTF-8 it can
// match (without UCP \d, \w and \s match ASCII alone), to tell how far past a literal run a match
// can end.
class EndingReader
{
public:
    explicit EndingReader(const QString& pattern) : p(pattern) {}

    static constexpr qint64 kUnbounded = -1;

    struct Atom
    {
        QString literal; // a plain character standing once; empty for any other atom
        qint64 most = 0; // kUnbounded when a repeat or a reference has no bound
    };

    // False when the pattern is beyond this reading.
    bool read()
    {
        while (i < p.size()) {
            if (p[i] == QLatin1Char('|') || p[i] == QLatin1Char(')'))
                return false;
            Atom atom;
            if (!readRepeated(atom))
                return false;
            atoms.push_back(atom);
        }
        return true;
    }

    std::vector<Atom> atoms;

private:
    static qint64 product(qint64 most, qint64 times)
    {
        if (most == 0 || times == 0)
            return 0;
        if (most == kUnbounded || times == kUnbounded)
            return kUnbounded;
        // Past this a cut of the line gains nothing.
        constexpr qint64 kMost = 1 << 20;
        return most > kMost / times ? kUnbounded : most * times;
    }

    // The most bytes a group's alternatives match, i at the character after its '('.
    bool readGroup(qint64& most)
    {
        most = 0;
        qint64 sequence = 0;
        while (i < p.size()) {
            const QChar c = p[i];
            if (c == QLatin1Char('|') || c == QLatin1Char(')')) {
                most = (most == kUnbounded || sequence == kUnbounded) ? kUnbounded : std::max(most, sequence);
                sequence = 0;
                ++i;
                if (c == QLatin1Char(')'))
                    return true;
                continue;
            }
            Atom atom;
            if (!readRepeated(atom))
                return false;
            sequence =
                (sequence == kUnbounded || atom.most == kUnbounded) ? kUnbounded : sequence + atom.most;
        }
        return false;
    }

    // An atom and its quantifier: a repeated character is no plain one.
    bool readRepeated(Atom& atom)
    {
        qint64 times = 1;
        bool repeated = false;
        if (!readAtom(atom) || !readQuantifier(times, repeated))
            return false;
        if (repeated) {
            atom.literal.clear();
            atom.most = product(atom.most, times);
        }
        return true;
    }

    bool readAtom(Atom& atom)
    {
        const QChar c = p[i];
        switch (c.unicode()) {
        case '(':
            if (i + 1 < p.size() && (p[i + 1] == QLatin1Char('?') || p[i + 1] == QLatin1Char('*')))
                return false;
            ++i;
            return readGroup(atom.most);
        case '[':
            atom.most = 4;
            return skipClass();
        case '.':
            atom.most = 4;
            ++i;
            return true;
        case '^':
            ++i;
            return true;
        case '$':
        case '|':
        case ')':
        case '?':
        case '*':
        case '+':
            return false;
        case '{': {
            qint64 least = 0;
            qint64 last = 0;
            if (quantifierEnd(least, last) >= 0 || (i + 1 < p.size() && p[i + 1] == QLatin1Char(',')))
                return false; // a quantifier with nothing to repeat, or {,m}, a quantifier in later PCRE2
            break;
        }
        case '\\':
            return readEscape(atom);
        default:
            break;
        }
        // A character that stands for itself.
        const qsizetype length =
            (c.isHighSurrogate() && i + 1 < p.size() && p[i + 1].isLowSurrogate()) ? 2 : 1;
        atom.literal = p.mid(i, length);
        atom.most = atom.literal.toUtf8().size();
        i += length;
        return true;
    }

    bool readEscape(Atom& atom)
    {
        if (i + 1 >= p.size())
            return false;
        const QChar d = p[i + 1];
        i += 2;
        if (!isAsciiAlnum(d)) {
            atom.literal = d;
            atom.most = QString(d).toUtf8().size();
            return !d.isSurrogate();
        }
        switch (d.unicode()) {
        case 'd':
        case 'w':
        case 's':
        case 'C':
        case 't':
        case 'n':
        case 'r':
        case 'f':
        case 'e':
        case 'a':
            atom.most = 1;
            return true;
        case 'c':
            atom.most = 1;
            ++i;
            return true;
        case 'A':
            return true;
        case 'D':
        case 'W':
        case 'S':
        case 'N':
        case 'h':
        case 'H':
        case 'v':
        case 'V':
        case 'R':
            atom.most = 4;
            return !(d == QLatin1Char('N') && i < p.size() && p[i] == QLatin1Char('{'));
        case 'p':
        case 'P':
            atom.most = 4;
            if (i < p.size() && p[i] != QLatin1Char('{')) {
                ++i;
                return true;
            }
            return skipBraces();
        case 'x':
            atom.most = 4;
            if (i < p.size() && p[i] == QLatin1Char('{'))
                return skipBraces();
            for (int n = 0; n < 2 && i < p.size() && isHex(p[i]); ++n)
                ++i;
            return true;
        case 'o':
            atom.most = 4;
            return skipBraces();
        case '0':
            atom.most = 4;
            for (int n = 0; n < 2 && i < p.size() && p[i] >= QLatin1Char('0') && p[i] <= QLatin1Char('7');
                 ++n)
                ++i;
            return true;
        default:
            // References (\1, \g, \k) match what their group took; other letters are no escape
            // this reading knows.
            return false;
        }
    }

    // {n}, {n,} or {n,m} at i: the index after it, its least and most counts (most kUnbounded for
    // {n,}); -1 when it is none.
    qsizetype quantifierEnd(qint64& least, qint64& most) const
    {
        qsizetype k = i + 1;
        const qsizetype digits = k;
        while (k < p.size() && p[k].isDigit() && p[k].unicode() < 128)
            ++k;
        if (k == digits || k - digits > 6)
            return -1;
        least = p.mid(digits, k - digits).toLongLong();
        most = least;
        if (k < p.size() && p[k] == QLatin1Char(',')) {
            ++k;
            const qsizetype upper = k;
            while (k < p.size() && p[k].isDigit() && p[k].unicode() < 128)
                ++k;
            if (k - upper > 6)
                return -1;
            most = k == upper ? kUnbounded : p.mid(upper, k - upper).toLongLong();
        }
        if (k >= p.size() || p[k] != QLatin1Char('}'))
            return -1;
        return k + 1;
    }

    // The most times the quantifier at i repeats its atom: 1 when there is none.
    bool readQuantifier(qint64& times, bool& repeated)
    {
        times = 1;
        repeated = false;
        if (i >= p.size())
            return true;
        const QChar c = p[i];
        if (c == QLatin1Char('?')) {
            ++i;
        } else if (c == QLatin1Char('*') || c == QLatin1Char('+')) {
            times = kUnbounded;
            ++i;
        } else if (c == QLatin1Char('{')) {
            qint64 least = 0;
            const qsizetype end = quantifierEnd(least, times);
            if (end < 0) {
                times = 1;
                return !(i + 1 < p.size() && p[i + 1] == QLatin1Char(','));
            }
            i = end;
        } else {
            return true;
        }
        repeated = true;
        // A lazy or possessive repeat goes no farther.
        if (i < p.size() && (p[i] == QLatin1Char('?') || p[i] == QLatin1Char('+')))
            ++i;
        return i >= p.size() || (p[i] != QLatin1Char('?') && p[i] != QLatin1Char('*') &&
                                 p[i] != QLatin1Char('+') && !(p[i] == QLatin1Char('{') && isRepeat()));
    }

    bool isRepeat() const
    {
        qint64 least = 0;
        qint64 most = 0;
        return quantifierEnd(least, most) >= 0;
    }

    bool skipClass() { return ::skipClass(p, i); }

    bool skipBraces() { return ::skipBraces(p, i); }

    const QString& p;
    qsizetype i = 0;
};

} // namespace

QList<RequiredLiterals::Ending> RequiredLiterals::endings(const QString& pattern)
{
    // Anything that reads past the match's end, or changes what the rest means.
    static const QRegularExpression looksOn(QStringLiteral(R"(\(\?|\(\*|\$|\\[zZGKbBQE])"));
    if (pattern.contains(looksOn))
        return {};
    EndingReader reader(pattern);
    if (!reader.read())
        return {};
    // The runs' texts and what may follow each, from the last atom back.
    constexpr qsizetype kMostEndings = 3;
    QList<Ending> found;
    qint64 after = 0;
    const auto& atoms = reader.atoms;
    for (qsizetype k = qsizetype(atoms.size()) - 1; k >= 0 && found.size() < kMostEndings;) {
        if (atoms[size_t(k)].literal.isEmpty()) {
            const qint64 most = atoms[size_t(k)].most;
            if (most == EndingReader::kUnbounded)
                break;
            after += most;
            --k;
            continue;
        }
        QString run;
        qint64 bytes = 0;
        for (; k >= 0 && !atoms[size_t(k)].literal.isEmpty(); --k) {
            run.prepend(atoms[size_t(k)].literal);
            bytes += atoms[size_t(k)].most;
        }
        found.prepend(Ending{run.toUtf8(), after});
        after += bytes;
    }
    return found;
}

qint64 RequiredLiterals::mostBytes(const QString& pattern)
{
    static const QRegularExpression beyond(QStringLiteral(R"(\(\?|\(\*|\\[QE])"));
    EndingReader reader(pattern);
    if (pattern.contains(beyond) || !reader.read())
        return -1;
    qint64 most = 0;
    for (const EndingReader::Atom& atom : reader.atoms) {
        if (atom.most == EndingReader::kUnbounded)
            return -1;
        most += atom.most;
    }
    return most;
}

QStringList RequiredLiterals::of(const QString& pattern)
{
    LiteralReader reader(pattern);
    return reader.read() ? reader.runs : QStringList();
}

QString RequiredLiterals::leading(const QString& pattern)
{
    LiteralReader reader(pattern);
    return reader.read() && reader.firstLeads ? reader.runs.first() : QString();
}

bool RequiredLiterals::isPlainText(const QString& pattern)
{
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    if (pattern.isEmpty())
        return false;
    for (const QChar c : pattern)
        if (special.contains(c))
            return false;
    return true;
}

std::optional<RequiredLiterals::Prefilter> RequiredLiterals::prefilter(const QString& pattern, int maxNeedles)
{
    Prefilter result;
    QString rest = pattern;
    if (rest.startsWith(QLatin1String("(?i)"))) {
        result.caseless = true;
        rest = rest.mid(4);
    }
    const std::optional<QStringList> alternatives = topLevelAlternatives(rest);
    if (!alternatives || alternatives->size() > maxNeedles)
        return std::nullopt;
    bool exact = true;
    for (const QString& alternative : *alternatives) {
        if (alternative.isEmpty())
            return std::nullopt;
        if (isPlainText(alternative) && isAscii(alternative) && !holdsLineEnd(alternative)) {
            result.needles.append(alternative.toUtf8());
            continue;
        }
        exact = false;
        QByteArray longest;
        for (const QString& run : of(alternative)) {
            const QByteArray bytes = run.toUtf8();
            if (bytes.size() > longest.size() && (!result.caseless || caselessSafe(bytes)))
                longest = bytes;
        }
        if (longest.isEmpty())
            return std::nullopt;
        result.needles.append(longest);
    }
    for (const QByteArray& needle : result.needles)
        if (result.caseless && !caselessSafe(needle))
            return std::nullopt;
    result.exact = exact;
    return result;
}
