#include "platform/RequiredLiterals.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

using Kind = PatternTokens::Kind;
using Group = PatternTokens::Group;
using Token = PatternTokens::Token;

// What the reading cannot see past: text it could not read, and a verb ((*ACCEPT) ends a match
// before the runs after it).
bool beyondReading(const PatternTokens& tokens)
{
    return !tokens.readWhole() || tokens.has(Kind::Verb);
}

bool isCaseless(const Token& token)
{
    return token.options & PCRE2_CASELESS;
}

QString characterOf(const Token& token)
{
    return QString::fromUcs4(&token.code, 1);
}

// Reads a row of tokens (the pattern's top level or one alternative of it) as far as it can tell
// which literal runs every match holds.
class LiteralReader
{
public:
    // caselessToo: characters matched in either case count, for needles compared so.
    LiteralReader(const PatternTokens& read, qsizetype first, qsizetype end, bool alsoCaseless)
        : tokens(read), from(first), to(end), caselessToo(alsoCaseless)
    {
    }

    // False when the row is beyond this reading; the runs are then not to be used.
    bool read()
    {
        for (qsizetype k = from; k < to; ++k) {
            const Token& token = tokens[k];
            switch (token.kind) {
            case Kind::Comment:
            case Kind::OptionSetting:
                // Nothing to match; a setting shows in the options of the characters after it.
                continue;
            case Kind::Literal:
                if (isCaseless(token) && !caselessToo) {
                    endRun();
                    break;
                }
                if (runs.isEmpty() && current.isEmpty())
                    firstLeads = !seenItem;
                current += characterOf(token);
                lastInRun = true;
                seenItem = true;
                continue;
            case Kind::Quantifier:
                // A repeat that allows none takes its character out of the run; any other ends the
                // run after it.
                if (lastInRun && token.least == 0)
                    dropLast();
                endRun();
                break;
            case Kind::GroupOpen:
                // An alternative of the group may lack what another holds: its runs are not read.
                endRun();
                if (token.partner < 0 || token.partner >= to)
                    return false;
                k = token.partner;
                break;
            case Kind::Bar:
            case Kind::GroupClose:
            case Kind::Verb:
            case Kind::Unknown:
                return false;
            default:
                endRun();
                break;
            }
            lastInRun = false;
            seenItem = true;
        }
        endRun();
        return true;
    }

    QStringList runs;
    // Whether the first run stands at the row's start: every match begins with it.
    bool firstLeads = false;

private:
    void endRun()
    {
        if (!current.isEmpty())
            runs.append(current);
        current.clear();
    }
    void dropLast()
    {
        const bool pair = current.size() >= 2 && current.back().isLowSurrogate() &&
                          current.at(current.size() - 2).isHighSurrogate();
        current.chop(pair ? 2 : 1);
        // A first run that loses its one character leads no match: the next run stands later.
        if (current.isEmpty() && runs.isEmpty())
            firstLeads = false;
    }

    const PatternTokens& tokens;
    const qsizetype from;
    const qsizetype to;
    const bool caselessToo;
    QString current;
    bool lastInRun = false;
    bool seenItem = false;
};

// The rows of tokens between the bars of the pattern's top level, from index from on.
std::vector<std::pair<qsizetype, qsizetype>> topLevelAlternatives(const PatternTokens& tokens, qsizetype from)
{
    std::vector<std::pair<qsizetype, qsizetype>> rows;
    qsizetype begin = from;
    for (qsizetype k = from; k < tokens.size(); ++k) {
        const Token& token = tokens[k];
        if (token.kind == Kind::GroupOpen) {
            k = token.partner;
        } else if (token.kind == Kind::Bar) {
            rows.emplace_back(begin, k);
            begin = k + 1;
        }
    }
    rows.emplace_back(begin, tokens.size());
    return rows;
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

// The row's text when it is characters as typed and nothing more (comments aside), ASCII without a
// line end, each matched in either case or none as caseless says: where that text stands, the row
// matches.
std::optional<QByteArray> plainNeedle(const PatternTokens& tokens, qsizetype from, qsizetype to,
                                      bool caseless)
{
    QByteArray text;
    for (qsizetype k = from; k < to; ++k) {
        const Token& token = tokens[k];
        if (token.kind == Kind::Comment)
            continue;
        if (token.kind != Kind::Literal || !token.asWritten || token.code >= 0x80 || token.code == '\n' ||
            token.code == '\r' || isCaseless(token) != caseless)
            return std::nullopt;
        text += char(token.code);
    }
    return text;
}

// Reads the top level of a pattern as a row of atoms, each with the most bytes of UTF-8 it can
// match, to tell how far past a literal run a match can end.
class EndingReader
{
public:
    // endings: for the runs a match ends near, when nothing may look past the match's end.
    EndingReader(const PatternTokens& read, bool forEndings) : tokens(read), endings(forEndings) {}

    static constexpr qint64 kUnbounded = -1;

    struct Atom
    {
        QString literal; // a plain character standing once; empty for any other atom
        qint64 most = 0; // kUnbounded when a repeat or a reference has no bound
    };

    // False when the pattern is beyond this reading.
    bool read()
    {
        if (beyondReading(tokens) ||
            !std::all_of(tokens.begin(), tokens.end(), [this](const Token& token) { return allowed(token); }))
            return false;
        for (qsizetype k = tokens.significantFrom(0); k < tokens.size(); k = tokens.significantFrom(k)) {
            if (tokens[k].kind == Kind::Bar)
                return false;
            Atom atom;
            k = readRepeated(k, atom);
            atoms.push_back(atom);
        }
        return true;
    }

    std::vector<Atom> atoms;

private:
    // Options change what characters mean and lookarounds read past the match; for endings so do
    // assertions of what follows.
    bool allowed(const Token& token) const
    {
        switch (token.kind) {
        case Kind::OptionSetting:
        case Kind::Callout:
            return false;
        case Kind::Literal:
            return !isCaseless(token);
        case Kind::GroupOpen:
            return token.group == Group::Capturing || token.group == Group::NonCapturing ||
                   token.group == Group::Named || token.group == Group::Atomic;
        case Kind::Anchor:
            return !endings || token.code == '^' || token.code == 'A';
        default:
            return true;
        }
    }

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

    static qint64 sum(qint64 a, qint64 b)
    {
        return (a == kUnbounded || b == kUnbounded) ? kUnbounded : a + b;
    }

    // The atom at k and its quantifier: a repeated character is no plain one. Returns the index
    // after them.
    qsizetype readRepeated(qsizetype k, Atom& atom)
    {
        k = readAtom(k, atom);
        const qsizetype next = tokens.significantFrom(k);
        if (next >= tokens.size() || tokens[next].kind != Kind::Quantifier)
            return k;
        const Token& quantifier = tokens[next];
        atom.literal.clear();
        atom.most = product(atom.most, quantifier.most < 0 ? kUnbounded : quantifier.most);
        return next + 1;
    }

    qsizetype readAtom(qsizetype k, Atom& atom)
    {
        const Token& token = tokens[k];
        switch (token.kind) {
        case Kind::Literal:
            atom.literal = characterOf(token);
            atom.most = token.widest;
            break;
        case Kind::Dot:
        case Kind::Type:
        case Kind::Class:
            atom.most = token.widest < 0 ? kUnbounded : token.widest;
            break;
        case Kind::BackReference:
        case Kind::Call:
            // What the group took, or its pattern matched again.
            atom.most = kUnbounded;
            break;
        case Kind::GroupOpen:
            atom.most = mostOf(k + 1, token.partner);
            return token.partner + 1;
        default:
            // An assertion takes nothing.
            atom.most = 0;
            break;
        }
        return k + 1;
    }

    // The most bytes the alternatives of the tokens from..to match.
    qint64 mostOf(qsizetype from, qsizetype to)
    {
        qint64 most = 0;
        qint64 sequence = 0;
        for (qsizetype k = tokens.significantFrom(from);; k = tokens.significantFrom(k)) {
            if (k >= to || tokens[k].kind == Kind::Bar) {
                most = (most == kUnbounded || sequence == kUnbounded) ? kUnbounded : std::max(most, sequence);
                sequence = 0;
                if (k >= to)
                    return most;
                ++k;
                continue;
            }
            Atom atom;
            k = readRepeated(k, atom);
            sequence = sum(sequence, atom.most);
        }
    }

    const PatternTokens& tokens;
    const bool endings;
};

} // namespace

QList<RequiredLiterals::Ending> RequiredLiterals::endings(const QString& pattern)
{
    return endings(PatternTokens(pattern));
}

QList<RequiredLiterals::Ending> RequiredLiterals::endings(const PatternTokens& tokens)
{
    EndingReader reader(tokens, true);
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
    return mostBytes(PatternTokens(pattern));
}

qint64 RequiredLiterals::mostBytes(const PatternTokens& tokens)
{
    EndingReader reader(tokens, false);
    if (!reader.read())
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
    return of(PatternTokens(pattern));
}

QStringList RequiredLiterals::of(const PatternTokens& tokens)
{
    if (beyondReading(tokens))
        return {};
    LiteralReader reader(tokens, 0, tokens.size(), false);
    return reader.read() ? reader.runs : QStringList();
}

QString RequiredLiterals::leading(const QString& pattern)
{
    return leading(PatternTokens(pattern));
}

QString RequiredLiterals::leading(const PatternTokens& tokens)
{
    if (beyondReading(tokens))
        return {};
    LiteralReader reader(tokens, 0, tokens.size(), false);
    return reader.read() && reader.firstLeads && !reader.runs.isEmpty() ? reader.runs.first() : QString();
}

bool RequiredLiterals::isPlainText(const QString& pattern)
{
    return isPlainText(PatternTokens(pattern));
}

bool RequiredLiterals::isPlainText(const PatternTokens& tokens)
{
    return tokens.size() > 0 && std::all_of(tokens.begin(), tokens.end(), [](const Token& token) {
               return token.kind == Kind::Literal && token.asWritten && !isCaseless(token);
           });
}

std::optional<RequiredLiterals::Prefilter> RequiredLiterals::prefilter(const QString& pattern, int maxNeedles)
{
    return prefilter(PatternTokens(pattern), maxNeedles);
}

std::optional<RequiredLiterals::Prefilter> RequiredLiterals::prefilter(const PatternTokens& tokens,
                                                                       int maxNeedles)
{
    if (beyondReading(tokens))
        return std::nullopt;
    Prefilter result;
    qsizetype from = tokens.significantFrom(0);
    if (from < tokens.size() && tokens[from].kind == Kind::OptionSetting &&
        tokens[from].set == PCRE2_CASELESS && tokens[from].unset == 0) {
        result.caseless = true;
        ++from;
    }
    const auto alternatives = topLevelAlternatives(tokens, from);
    if (qsizetype(alternatives.size()) > maxNeedles)
        return std::nullopt;
    bool exact = true;
    for (const auto& [begin, end] : alternatives) {
        if (tokens.significantFrom(begin) >= end)
            return std::nullopt;
        if (const std::optional<QByteArray> needle = plainNeedle(tokens, begin, end, result.caseless)) {
            result.needles.append(*needle);
            continue;
        }
        exact = false;
        LiteralReader reader(tokens, begin, end, result.caseless);
        if (!reader.read())
            return std::nullopt;
        QByteArray longest;
        for (const QString& run : reader.runs) {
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
