#include "logfile/MatchWays.h"

#include "logfile/PatternScan.h"
#include "platform/LiteralScan.h"
#include "platform/PatternTokens.h"
#include "platform/Pcre2Bytes.h"

#include <algorithm>
#include <bitset>
#include <cmath>

namespace {

using Kind = PatternTokens::Kind;
using Token = PatternTokens::Token;

// The characters one item may match: the ASCII ones, and whether any beyond (or a byte that is not
// UTF-8) is among them.
struct CharSet
{
    std::bitset<128> ascii;
    bool beyond = false;

    static CharSet all()
    {
        CharSet set;
        set.ascii.set();
        set.beyond = true;
        return set;
    }
    bool disjoint(const CharSet& other) const
    {
        return (ascii & other.ascii).none() && !(beyond && other.beyond);
    }
};

CharSet range(char first, char last)
{
    CharSet set;
    for (int c = first; c <= last; ++c)
        set.ascii.set(size_t(c));
    return set;
}

CharSet complement(CharSet set)
{
    set.ascii.flip();
    set.beyond = true;
    return set;
}

// What \d, \s... match, with every character beyond ASCII taken to be among them, as under (*UCP).
CharSet typeSet(char32_t letter)
{
    CharSet set;
    switch (letter) {
    case 'd':
    case 'D':
        set = range('0', '9');
        break;
    case 'w':
    case 'W':
        set = range('a', 'z');
        set.ascii |= range('A', 'Z').ascii | range('0', '9').ascii;
        set.ascii.set('_');
        break;
    case 's':
    case 'S':
        set = range('\t', '\r');
        set.ascii.set(' ');
        break;
    case 'h':
    case 'H':
        set.ascii.set('\t');
        set.ascii.set(' ');
        break;
    case 'v':
    case 'V':
        set = range('\n', '\r');
        break;
    default:
        return CharSet::all();
    }
    set.beyond = true;
    return letter >= 'A' && letter <= 'Z' ? complement(set) : set;
}

// The character one escape of a class stands for, or -1 where it is more than a plain character.
int escapedCharacter(char32_t letter)
{
    switch (letter) {
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'r':
        return '\r';
    case 'f':
        return '\f';
    case 'e':
        return 0x1b;
    case 'a':
        return 0x07;
    default:
        // Punctuation escaped stands for itself; a letter or digit names something else.
        return letter < 128 && !QChar::isLetterOrNumber(letter) ? int(letter) : -1;
    }
}

// The characters a class of plain members matches: characters, ranges of them, \d \s \w \h \v
// and their negations; every character for any other class (a POSIX name, a property, \x{...},
// a quote, blanks skipped under (?xx)).
CharSet classSet(const Token& token, QStringView text)
{
    if (token.options & PCRE2_EXTENDED_MORE)
        return CharSet::all();
    CharSet set;
    qsizetype i = 1;
    if (text.size() > i && text[i] == u'^')
        ++i;
    const qsizetype end = text.size() - 1;
    if (end < i || text[end] != u']')
        return CharSet::all();
    // The character at i, moving i past it; -1 where it is no plain character.
    const auto character = [&](qsizetype& at) -> int {
        const char32_t c = text[at].unicode();
        if (c == '[' || QChar::isSurrogate(c))
            return -1;
        if (c != '\\') {
            ++at;
            return int(c);
        }
        if (at + 1 >= end)
            return -1;
        const int escaped = escapedCharacter(text[at + 1].unicode());
        at += 2;
        return escaped;
    };
    for (bool first = true; i < end; first = false) {
        const char32_t c = text[i].unicode();
        if (c == '\\' && i + 1 < end && QStringView(u"dDsSwWhHvV").contains(text[i + 1])) {
            const CharSet type = typeSet(text[i + 1].unicode());
            set.ascii |= type.ascii;
            set.beyond = set.beyond || type.beyond;
            i += 2;
            continue;
        }
        // A ] first in the class is one of its members.
        const int low = first && c == ']' ? int(text[i++].unicode()) : character(i);
        if (low < 0)
            return CharSet::all();
        int high = low;
        if (i + 1 < end && text[i] == u'-') {
            qsizetype at = i + 1;
            high = character(at);
            if (high < low)
                return CharSet::all();
            i = at;
        }
        for (int code = low; code <= std::min(high, 127); ++code)
            set.ascii.set(size_t(code));
        set.beyond = set.beyond || high >= 128;
    }
    // A letter matched in either case also matches the Kelvin sign, the long s and the like.
    if (token.options & PCRE2_CASELESS) {
        for (int code = 'a'; code <= 'z'; ++code)
            if (set.ascii[size_t(code)] || set.ascii[size_t(code - 32)]) {
                set.ascii.set(size_t(code));
                set.ascii.set(size_t(code - 32));
                set.beyond = true;
            }
    }
    return token.negated ? complement(set) : set;
}

// The characters a single-character item may match; every one for anything else.
CharSet setOf(const Token& token, QStringView text)
{
    switch (token.kind) {
    case Kind::Literal: {
        // A letter matched in either case also matches the Kelvin sign, the long s and the like.
        const bool asciiLetter = (token.code | 0x20) >= 'a' && (token.code | 0x20) <= 'z';
        if (token.code >= 128 || ((token.options & PCRE2_CASELESS) && asciiLetter))
            return CharSet::all();
        CharSet set;
        set.ascii.set(size_t(token.code));
        return set;
    }
    case Kind::Type:
        return typeSet(token.code);
    case Kind::Class:
        return classSet(token, text);
    default:
        return CharSet::all();
    }
}

bool isCharacter(const Token& token)
{
    return token.kind == Kind::Literal || token.kind == Kind::Dot || token.kind == Kind::Type ||
           token.kind == Kind::Class;
}

// The backtracking of a part of the pattern: it takes at most factor times (n + 1)^degree ways
// through a subject of n bytes; none where nothing bounds them.
struct Ways
{
    int degree = 0;
    double factor = 1;
    bool unbounded = false;
    // A group repeated without a bound: PCRE2 keeps a frame for each turn, on its stack or heap.
    bool turns = false;
    // Repeats of one character without a bound that may give back, each reading on as far as the
    // line goes.
    int freeRepeats = 0;

    void times(const Ways& other)
    {
        degree += other.degree;
        factor *= other.factor;
        unbounded = unbounded || other.unbounded;
        turns = turns || other.turns;
        freeRepeats += other.freeRepeats;
    }
};

// What must come right after a part: a character of set, the end of the pattern (nothing can make
// the part give back), or anything.
struct Follow
{
    enum class What { Anything, Character, End } what = What::Anything;
    CharSet set;
};

class Reading
{
public:
    Reading(const PatternTokens& tokens, bool autoPossess) : mTokens(tokens), mAutoPossess(autoPossess) {}

    Ways whole()
    {
        // Where an empty match is refused, the pattern's end may send it back to give more.
        const PatternTokens::StartSettings& settings = mTokens.startSettings();
        const Follow end = settings.matchOptions ? Follow{} : Follow{Follow::What::End, {}};
        return alternation(settings.tokens, mTokens.size(), end);
    }

private:
    const Token& at(qsizetype i) const { return mTokens[i]; }

    qsizetype skipComments(qsizetype i, qsizetype to) const
    {
        while (i < to && (at(i).kind == Kind::Comment || at(i).kind == Kind::OptionSetting))
            ++i;
        return i;
    }

    // The end of the item at i (past a group's closing parenthesis) and its quantifier, or -1.
    qsizetype itemEnd(qsizetype i) const { return at(i).kind == Kind::GroupOpen ? at(i).partner + 1 : i + 1; }
    qsizetype quantifierOf(qsizetype end, qsizetype to) const
    {
        const qsizetype q = skipComments(end, to);
        return q < to && at(q).kind == Kind::Quantifier ? q : -1;
    }

    // What the item at i must begin with, where it must match one character first.
    Follow firstOf(qsizetype i, qsizetype to) const
    {
        i = skipComments(i, to);
        if (i >= to)
            return {Follow::What::Anything, {}};
        const Token& token = at(i);
        const qsizetype q = quantifierOf(itemEnd(i), to);
        if (q >= 0 && at(q).least == 0)
            return {Follow::What::Anything, {}};
        if (isCharacter(token))
            return {Follow::What::Character, setOf(token, mTokens.text(token))};
        if (token.kind == Kind::GroupOpen && !PatternTokens::isLookaround(token.group) &&
            token.group != PatternTokens::Group::Conditional && !hasBar(i + 1, token.partner))
            return firstOf(i + 1, token.partner);
        return {Follow::What::Anything, {}};
    }

    bool hasBar(qsizetype from, qsizetype to) const
    {
        for (qsizetype i = from; i < to; i = itemEnd(i))
            if (at(i).kind == Kind::Bar)
                return true;
        return false;
    }

    Ways alternation(qsizetype from, qsizetype to, const Follow& follow)
    {
        Ways ways;
        ways.factor = 0;
        qsizetype begin = from;
        for (qsizetype i = from;; i = itemEnd(i)) {
            if (i < to && at(i).kind != Kind::Bar)
                continue;
            const Ways branch = sequence(begin, i, follow);
            ways.degree = std::max(ways.degree, branch.degree);
            ways.factor += branch.factor;
            ways.unbounded = ways.unbounded || branch.unbounded;
            ways.turns = ways.turns || branch.turns;
            ways.freeRepeats = std::max(ways.freeRepeats, branch.freeRepeats);
            if (i >= to)
                return ways;
            begin = i + 1;
        }
    }

    Ways sequence(qsizetype from, qsizetype to, const Follow& follow)
    {
        Ways ways;
        for (qsizetype i = skipComments(from, to); i < to; i = skipComments(i, to)) {
            const Token& token = at(i);
            const qsizetype end = itemEnd(i);
            const qsizetype q = quantifierOf(end, to);
            const qsizetype next = q >= 0 ? q + 1 : end;
            if (q >= 0 && quantifierOf(next, to) >= 0)
                return unbounded();
            const qsizetype after = skipComments(next, to);
            const Follow following = after < to ? firstOf(after, to) : follow;
            if (isCharacter(token)) {
                if (q >= 0)
                    ways.times(repeat(at(q), setOf(token, mTokens.text(token)), following));
            } else if (token.kind == Kind::GroupOpen) {
                ways.times(group(i, q, following));
            } else if (token.kind == Kind::Anchor) {
                if (q >= 0)
                    return unbounded();
            } else {
                // A back reference, a call, a callout, a verb, or text beyond the reading.
                return unbounded();
            }
            if (ways.unbounded)
                return ways;
            i = next;
        }
        return ways;
    }

    Ways repeat(const Token& quantifier, const CharSet& set, const Follow& following) const
    {
        const bool givesNothingBack =
            quantifier.repeat == PatternTokens::Repeat::Possessive || following.what == Follow::What::End ||
            (mAutoPossess && quantifier.repeat == PatternTokens::Repeat::Greedy &&
             following.what == Follow::What::Character && set.disjoint(following.set));
        Ways ways;
        if (givesNothingBack)
            return ways;
        if (quantifier.most < 0) {
            ways.degree = 1;
            ways.freeRepeats = 1;
        } else
            ways.factor = double(quantifier.most - quantifier.least + 1);
        return ways;
    }

    Ways group(qsizetype open, qsizetype q, const Follow& following)
    {
        const Token& token = at(open);
        if (token.group == PatternTokens::Group::Conditional)
            return unbounded();
        // Inside a repeated group or a lookaround, what follows its last item is not known here.
        const bool plain = q < 0 && !PatternTokens::isLookaround(token.group);
        const Ways inside = alternation(open + 1, token.partner, plain ? following : Follow{});
        if (q < 0 || inside.unbounded)
            return inside;
        // A repeated group may split its subject among its turns in as many ways as the turns' own
        // ways multiply; only a few turns are bounded here.
        constexpr int kMostTurns = 8;
        const Token& quantifier = at(q);
        if (quantifier.most < 0 || quantifier.most > kMostTurns) {
            // A group with one way through it that takes a character first splits a subject into
            // its turns one way: the count of turns gives back as a repeat of one character does.
            if (inside.degree > 0 || inside.factor > 1 ||
                firstOf(open + 1, token.partner).what != Follow::What::Character)
                return unbounded();
            Ways ways;
            ways.degree = quantifier.repeat == PatternTokens::Repeat::Possessive ? 0 : 1;
            ways.turns = true;
            return ways;
        }
        Ways ways;
        ways.degree = quantifier.most * inside.degree;
        ways.freeRepeats = quantifier.most * inside.freeRepeats;
        ways.turns = inside.turns;
        ways.factor = double(quantifier.most - quantifier.least + 1) *
                      std::pow(std::max(inside.factor, 1.0), quantifier.most);
        return ways;
    }

    static Ways unbounded()
    {
        Ways ways;
        ways.unbounded = true;
        return ways;
    }

    const PatternTokens& mTokens;
    bool mAutoPossess;
};

} // namespace

qint64 MatchWays::limitFreeBytes(const PatternTokens& tokens, bool autoPossess, uint32_t limit)
{
    if (!tokens.readWhole() || tokens.startSettings().limits)
        return -1;
    const Ways ways = Reading(tokens, autoPossess).whole();
    if (ways.unbounded)
        return -1;
    // Each way through costs PCRE2 a step at most at each of the pattern's items.
    const double perWay = ways.factor * double(tokens.size() + 1);
    if (perWay >= double(limit))
        return -1;
    // PCRE2's JIT stack and heap hold the frames of a few thousand turns of a group with room to
    // spare (a turn of two bytes takes some twenty of the stack's four megabytes).
    constexpr qint64 kTurnsBytes = 16 * 1024;
    const qint64 most = ways.turns ? kTurnsBytes : kEveryLine;
    if (ways.degree == 0)
        return most;
    // The most n with perWay * (n + 1)^degree below the limit.
    const double bounded = std::floor(std::pow(double(limit) / perWay, 1.0 / ways.degree)) - 1;
    return std::min(most, qint64(std::max(bounded, 0.0)));
}

bool MatchWays::readsLittleAtEachStart(const PatternTokens& tokens, bool autoPossess)
{
    if (!tokens.readWhole())
        return false;
    const Ways ways = Reading(tokens, autoPossess).whole();
    return !ways.unbounded && ways.freeRepeats == 0;
}

MatchWays MatchWays::of(const PatternScan& scan, const QByteArray& sample)
{
    MatchWays ways;
    if (!scan.line)
        return ways;
    uint32_t options = 0;
    pcre2_pattern_info_8(scan.line->code(), PCRE2_INFO_ALLOPTIONS, &options);
    uint32_t limit = 0;
    pcre2_config_8(PCRE2_CONFIG_MATCHLIMIT, &limit);
    const PatternTokens tokens(scan.line->pattern());
    const bool autoPossess = !((options | tokens.startSettings().compileOptions) & PCRE2_NO_AUTO_POSSESS);
    ways.shortcutBytes = limitFreeBytes(tokens, autoPossess, limit);
    ways.startsReadLittle = readsLittleAtEachStart(tokens, autoPossess);
    if (!scan.chunk)
        return ways;
    const LiteralScan::ByteCounts counts = LiteralScan::countBytes(sample);
    const double lines = double(std::max<qint64>(counts[size_t('\n')], 1));
    uint32_t type = 0;
    pcre2_pattern_info_8(scan.chunk->code(), PCRE2_INFO_FIRSTCODETYPE, &type);
    const uint8_t* bitmap = nullptr;
    pcre2_pattern_info_8(scan.chunk->code(), PCRE2_INFO_FIRSTBITMAP, &bitmap);
    // A code tied to the lines' starts by a leading .* reads each line from its start: as many
    // steps as every start would cost. Tied by a ^, it tries each line's start alone.
    double starts = double(sample.size());
    if (type == 2 && !scan.chunk->plan().dotStarTied()) {
        starts = lines;
    } else if (type == 1) {
        uint32_t unit = 0;
        pcre2_pattern_info_8(scan.chunk->code(), PCRE2_INFO_FIRSTCODEUNIT, &unit);
        starts = double(counts[unit & 0xff]);
        // A letter is looked for in both cases where PCRE2 matches it so: an estimate in any case.
        if ((unit | 0x20) >= 'a' && (unit | 0x20) <= 'z')
            starts += double(counts[unit ^ 0x20]);
    } else if (type == 0 && bitmap) {
        starts = 0;
        for (size_t byte = 0; byte < 256; ++byte)
            if (bitmap[byte / 8] & (1u << (byte % 8)))
                starts += double(counts[byte]);
    }
    ways.chunkStartsPerLine = starts / lines;
    return ways;
}
