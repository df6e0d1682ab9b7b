#include "platform/RequiredLiterals.h"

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

} // namespace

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
