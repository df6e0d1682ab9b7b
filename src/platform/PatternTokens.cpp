/*
 * Splits a PCRE2 pattern into a flat list of tokens that covers it from start to end, and answers
 * questions from that list, such as where the capture groups lie. The constructor runs a Reader
 * once over the text: first the settings that may open a pattern, then step() after step() from
 * the shared position i. Tokens are measured by push() from their start to i, so a method moves i
 * past its item before it pushes. The options in force, the capture count and the stack of open
 * groups decide how later text reads. Text the reader cannot follow goes to stop(), which makes
 * the rest one Unknown token and ends the reading.
 */
#include "platform/PatternTokens.h"

#include <QByteArray>
#include <QList>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace {

using Kind = PatternTokens::Kind;
using Group = PatternTokens::Group;
using Token = PatternTokens::Token;

// What a code point reads as where the pattern holds half a surrogate pair: nothing PCRE2 takes.
constexpr char32_t kBroken = 0x110000;
// No character: where a class's range has no low end yet.
constexpr char32_t kNoCharacter = 0xFFFFFFFF;
// The options that a leading ^ in a group such as (?^i) turns off before its letters apply; see
// optionChange().
constexpr uint32_t kImnsx = PCRE2_CASELESS | PCRE2_MULTILINE | PCRE2_NO_AUTO_CAPTURE | PCRE2_DOTALL |
                            PCRE2_EXTENDED | PCRE2_EXTENDED_MORE;
// The options that letters inside a pattern can change. The Reader masks the caller's options with
// this, so no other bit reaches a token's options.
constexpr uint32_t kLetterOptions = kImnsx | PCRE2_UNGREEDY | PCRE2_DUPNAMES;
// PCRE2's own bounds: a repeat count, a group number, a name, a callout number.
constexpr long kMostRepeat = 65535;
constexpr long kMostGroup = 65535;
// Counted in UTF-16 units by name(), which accepts ASCII word characters alone, so units,
// characters and bytes agree.
constexpr qsizetype kMostName = 32;
constexpr long kMostCallout = 255;
constexpr char32_t kMostCode = 0x10FFFF;
constexpr int kWidestUtf8 = 4;

bool isDigit(char32_t c)
{
    return c >= '0' && c <= '9';
}

bool isOctal(char32_t c)
{
    return c >= '0' && c <= '7';
}

// Gives -1 for anything but a hex digit. bracedCode() also compares the result with its base, so
// the same function serves octal digits.
int hexValue(char32_t c)
{
    if (isDigit(c))
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

bool isAsciiLetter(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isWordCharacter(char32_t c)
{
    return isAsciiLetter(c) || isDigit(c) || c == '_';
}

bool isSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

// Bytes the code point takes in UTF-8: U+007F takes 1, U+0080 takes 2, U+20AC takes 3 and U+1F600
// takes 4. Surrogates are not told apart here, so callers refuse them first.
int utf8Length(char32_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
}

// Whether from..to holds an ASCII letter PCRE2 matches caselessly with a character beyond ASCII
// as well: K with the Kelvin sign, S with the long s.
bool holdsThirdCase(char32_t from, char32_t to)
{
    for (const char32_t letter : {U'K', U'S', U'k', U's'})
        if (from <= letter && letter <= to)
            return true;
    return false;
}

// An upper bound on the UTF-8 bytes one literal can match, not an exact figure. A caseless k gives
// 3, because the Kelvin sign takes three bytes; s gives 3 too, though the long s takes two. A
// caseless x stays at 1.
int literalWidest(char32_t c, bool caseless)
{
    if (!caseless)
        return utf8Length(c);
    if (c < 0x80)
        return holdsThirdCase(c, c) ? 3 : 1;
    // Another case of a character beyond ASCII may take more bytes.
    return kWidestUtf8;
}

// What (?x) passes over outside a class: Unicode's pattern white space.
bool isPatternWhiteSpace(char32_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == ' ' || c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 ||
           c == 0x2029;
}

// Maps A-Z to bits 0-25 and a-z to bits 26-51, so \D (bit 3) and \d (bit 29) stay apart within one
// 64-bit mask. The letter must be an ASCII letter, or the shift made from it is meaningless.
int typeBit(char letter)
{
    return letter >= 'a' ? 26 + (letter - 'a') : letter - 'A';
}

// The newline the library was built with, asked for once and kept. The value starts as LF, which
// stands if the call does not write one. newlineAt() falls back on it when the pattern sets no
// newline of its own.
uint32_t defaultNewline()
{
    static const uint32_t newline = [] {
        uint32_t value = PCRE2_NEWLINE_LF;
        pcre2_config_8(PCRE2_CONFIG_NEWLINE, &value);
        return value;
    }();
    return newline;
}

// Settings that PCRE2 reads only at the very start of a pattern, in the order it tries them; those
// with '=' take a number.
using Setting = PatternTokens::Setting;
// One entry of the table below. What value means depends on kind: option bits to add, or a newline
// or BSR code to store. It is 0 and unread for NO_JIT and the limits.
struct StartSetting
{
    const char* name;
    Setting kind;
    uint32_t value;
};
// Some names begin others, such as NOTEMPTY and NOTEMPTY_ATSTART or CR and CRLF. The order does no
// harm, because readStartSettings() takes an entry only when a closing parenthesis follows it
// directly.
constexpr StartSetting kStartSettings[] = {
    {"UTF", Setting::CompileOption, PCRE2_UTF},
    {"UCP", Setting::CompileOption, PCRE2_UCP},
    {"NOTEMPTY", Setting::MatchOption, PCRE2_NOTEMPTY},
    {"NOTEMPTY_ATSTART", Setting::MatchOption, PCRE2_NOTEMPTY_ATSTART},
    {"NO_AUTO_POSSESS", Setting::CompileOption, PCRE2_NO_AUTO_POSSESS},
    {"NO_DOTSTAR_ANCHOR", Setting::CompileOption, PCRE2_NO_DOTSTAR_ANCHOR},
    {"NO_JIT", Setting::NoJit, 0},
    {"NO_START_OPT", Setting::CompileOption, PCRE2_NO_START_OPTIMIZE},
    {"LIMIT_HEAP=", Setting::Limit, 0},
    {"LIMIT_MATCH=", Setting::Limit, 0},
    {"LIMIT_DEPTH=", Setting::Limit, 0},
    {"LIMIT_RECURSION=", Setting::Limit, 0},
    {"CR", Setting::Newline, PCRE2_NEWLINE_CR},
    {"LF", Setting::Newline, PCRE2_NEWLINE_LF},
    {"CRLF", Setting::Newline, PCRE2_NEWLINE_CRLF},
    {"ANY", Setting::Newline, PCRE2_NEWLINE_ANY},
    {"NUL", Setting::Newline, PCRE2_NEWLINE_NUL},
    {"ANYCRLF", Setting::Newline, PCRE2_NEWLINE_ANYCRLF},
    {"BSR_ANYCRLF", Setting::Bsr, PCRE2_BSR_ANYCRLF},
    {"BSR_UNICODE", Setting::Bsr, PCRE2_BSR_UNICODE},
};

// A group's spelling in letters, as in (*pla:...). Short and long spellings map to the same Group,
// so later code need not know which one the pattern used.
struct AlphaName
{
    const char* name;
    Group group;
};
constexpr AlphaName kAlphaNames[] = {
    {"pla", Group::Lookahead},
    {"positive_lookahead", Group::Lookahead},
    {"nla", Group::NegativeLookahead},
    {"negative_lookahead", Group::NegativeLookahead},
    {"plb", Group::Lookbehind},
    {"positive_lookbehind", Group::Lookbehind},
    {"nlb", Group::NegativeLookbehind},
    {"negative_lookbehind", Group::NegativeLookbehind},
    {"napla", Group::NonAtomicLookahead},
    {"non_atomic_positive_lookahead", Group::NonAtomicLookahead},
    {"naplb", Group::NonAtomicLookbehind},
    {"non_atomic_positive_lookbehind", Group::NonAtomicLookbehind},
    {"atomic", Group::Atomic},
    {"sr", Group::ScriptRun},
    {"script_run", Group::ScriptRun},
    {"asr", Group::AtomicScriptRun},
    {"atomic_script_run", Group::AtomicScriptRun},
};

// Groups told by the one character after "(?".
constexpr std::pair<char, Group> kMarkedGroups[] = {
    {'|', Group::BranchReset},        {'>', Group::Atomic},
    {'=', Group::Lookahead},          {'!', Group::NegativeLookahead},
    {'*', Group::NonAtomicLookahead},
};

// The empty entry stands for (*:NAME), where no letters come before the colon. starGroup() then
// insists on a name for it.
constexpr const char* kVerbs[] = {"ACCEPT", "FAIL", "F", "COMMIT", "PRUNE", "SKIP", "THEN", "MARK", ""};

// Compared without a leading ^, which characterClass() strips first. Case counts, so [:Alpha:] is
// not known and stops the reading.
constexpr const char* kPosixNames[] = {"alpha", "lower", "upper", "alnum", "ascii", "blank", "cntrl",
                                       "digit", "graph", "print", "punct", "space", "word",  "xdigit"};

bool equals(QStringView text, const char* ascii)
{
    return text == QLatin1String(ascii);
}

} // namespace

// openGroup() uses this to decide whether a group can be the condition of a conditional group. An
// assertion kind left out here would make such a condition stop the reading.
bool PatternTokens::isLookaround(Group group)
{
    switch (group) {
    case Group::Lookahead:
    case Group::NegativeLookahead:
    case Group::Lookbehind:
    case Group::NegativeLookbehind:
    case Group::NonAtomicLookahead:
    case Group::NonAtomicLookbehind:
        return true;
    default:
        return false;
    }
}

// The letter has to be an ASCII letter, as typeBit() requires. For \p and \P the bit tells only
// that some property was there, not which one.
bool PatternTokens::Token::holds(char letter) const
{
    return (typesHeld >> typeBit(letter)) & 1;
}

// Reads the version once from the linked library. From "10.42 2022-12-11" the part before the
// blank is split at the dot into 10 and 42. When either part is not a plain number, the
// default-constructed Version is returned, and braces() compares against that.
PatternTokens::Version PatternTokens::runtimeVersion()
{
    static const Version version = [] {
        // "10.42 2022-12-11"
        char text[64] = {};
        Version read;
        if (pcre2_config_8(PCRE2_CONFIG_VERSION, text) > 0) {
            const QByteArray words(text);
            const QList<QByteArray> parts = words.split(' ').value(0).split('.');
            bool majorOk = false;
            bool minorOk = false;
            const int major = parts.value(0).toInt(&majorOk);
            const int minor = parts.value(1).toInt(&minorOk);
            if (majorOk && minorOk)
                read = {major, minor};
        }
        return read;
    }();
    return version;
}

// Follows the order in which PCRE2 reads a pattern: a quote first, then what (?x) passes over and
// comments, then a ? or + that changes the quantifier before, then the item.
class PatternTokens::Reader
{
public:
    // Keeps a view of the text and references to the caller's containers, so all of them must
    // outlive the Reader. Results are written straight into those containers, and there is nothing
    // to fetch afterwards.
    Reader(QStringView text, Version release, uint32_t given, std::vector<Token>& tokens,
           std::vector<ClassItem>& classItems, StartSettings& start)
        : p(text), n(text.size()), version(release), options(given & kLetterOptions), out(tokens),
          items(classItems), settings(start)
    {
    }

    // Each step() either moves i forward or stops the reading, which is why the loop ends.
    void read()
    {
        readStartSettings();
        while (!stopped && i < n)
            step();
        if (!stopped && !open.empty()) {
            // A group that never closes: PCRE2 refuses the pattern.
            const qsizetype first = open.front().token;
            // Cuts back to the outermost group left open, since everything from there on hangs on
            // a group without an end. For "a(b" the token of a stays and one Unknown token covers
            // "(b".
            const qsizetype from = out[size_t(first)].begin;
            out.resize(size_t(first));
            i = from;
            stop(from);
        }
    }

private:
    // What close() needs to undo a group. token is the index of its GroupOpen, and options are
    // those in force outside it. For a branch reset, resetStart is the capture count every branch
    // begins from and resetMost the highest count an ended branch reached.
    struct Open
    {
        qsizetype token;
        uint32_t options;
        bool branchReset;
        int resetStart;
        int resetMost;
    };
    // Unsure means that the braces may be an error or may read differently between releases;
    // step() stops there rather than pick a reading.
    enum class Braces { Literal, Repeat, Unsure };

    // The code point at k, with its length in UTF-16 units: 2 for a surrogate pair, else 1.
    // Outside the text it gives 0, so methods can look ahead without bounds checks. A real NUL in
    // the pattern gives 0 too, so code for which the difference matters also compares k with n.
    char32_t at(qsizetype k, int* length = nullptr) const
    {
        if (length)
            *length = 1;
        if (k < 0 || k >= n)
            return 0;
        const QChar c = p[k];
        if (c.isHighSurrogate() && k + 1 < n && p[k + 1].isLowSurrogate()) {
            if (length)
                *length = 2;
            return QChar::surrogateToUcs4(c, p[k + 1]);
        }
        return c.isSurrogate() ? kBroken : char32_t(c.unicode());
    }

    // Taken from the start settings, because options is masked to the letter options and cannot
    // hold this bit.
    bool ucp() const { return settings.compileOptions & PCRE2_UCP; }

    // Requires i to stand just past the item already, as the length is i - start. The token also
    // records the options in force at this moment, so a caller that changes options must choose
    // whether to do so before or after. The reference is good until the list next grows or
    // shrinks.
    Token& push(Kind kind, qsizetype start)
    {
        Token token;
        token.kind = kind;
        token.begin = start;
        token.length = i - start;
        token.options = options;
        out.push_back(token);
        return out.back();
    }

    // Moves i to the end first, so that the Unknown token covers everything from start and the
    // loop in read() finishes. Tokens before start stay, including any GroupOpen still without a
    // partner, so partners may be followed only when the whole pattern was read.
    void stop(qsizetype start)
    {
        i = n;
        push(Kind::Unknown, start);
        stopped = true;
    }

    // Refuses codes that are no character. The first test also catches kBroken, which lies one
    // past U+10FFFF. asWritten is false for a character that came from an escape or a quote, where
    // the token's text and its code may differ.
    void literal(qsizetype start, char32_t code, bool asWritten)
    {
        if (code > kMostCode || isSurrogate(code))
            return stop(start);
        Token& token = push(Kind::Literal, start);
        token.code = code;
        token.asWritten = asWritten;
        token.widest = literalWidest(code, options & PCRE2_CASELESS);
        repeatable = true;
    }

    void type(qsizetype start, char32_t letter, int widest)
    {
        Token& token = push(Kind::Type, start);
        token.code = letter;
        token.widest = widest;
        repeatable = true;
    }

    // Most bytes of UTF-8 that one match of the type can take, or -1 for \X, whose cluster of
    // characters has no fixed bound. The default also covers \R, as a CR LF pair takes just two
    // bytes. characterClass() relies on the result 1 to mean ASCII alone.
    int widestOfType(char32_t letter) const
    {
        switch (letter) {
        case 'd':
        case 'w':
        case 's':
            // ASCII alone without Unicode properties.
            return ucp() ? kWidestUtf8 : 1;
        case 'C':
            // One byte, but one that may begin a character: what reads it reads the whole
            // character to tell whether it is one.
            return kWidestUtf8;
        case 'X':
            return -1;
        default:
            return kWidestUtf8;
        }
    }

    // Length of the newline that starts at k, or 0 when there is none. Where CR LF counts as one
    // newline, the pair is tested before the single characters; otherwise the LF would be left
    // over as pattern text after a # comment.
    qsizetype newlineAt(qsizetype k) const
    {
        const char32_t c = at(k);
        // Zero in settings.newline means that the pattern did not choose one.
        switch (settings.newline ? settings.newline : defaultNewline()) {
        case PCRE2_NEWLINE_CR:
            return c == '\r' ? 1 : 0;
        case PCRE2_NEWLINE_LF:
            return c == '\n' ? 1 : 0;
        case PCRE2_NEWLINE_CRLF:
            return c == '\r' && at(k + 1) == '\n' ? 2 : 0;
        case PCRE2_NEWLINE_ANYCRLF:
            return c == '\r' && at(k + 1) == '\n' ? 2 : (c == '\r' || c == '\n') ? 1 : 0;
        case PCRE2_NEWLINE_ANY:
            if (c == '\r' && at(k + 1) == '\n')
                return 2;
            return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029 ? 1 : 0;
        case PCRE2_NEWLINE_NUL:
            // at() gives 0 past the end as well, so k < n is what tells a real NUL from the end of
            // the pattern.
            return k < n && c == 0 ? 1 : 0;
        default:
            return 0;
        }
    }

    // Decimal digits at k, at most limit: the value, -1 when there are none or too many.
    long number(qsizetype& k, long limit) const
    {
        const qsizetype from = k;
        long value = 0;
        while (isDigit(at(k))) {
            value = value * 10 + long(at(k) - '0');
            // Testing after each digit keeps a long run of digits from growing the value without
            // end. With the limit 65535, "65536" gives -1 and leaves k on its last digit, so
            // callers must not go on from k after a failure.
            if (value > limit)
                return -1;
            ++k;
        }
        // No digits and too many give the same -1. A caller that must tell them apart, as braces()
        // does, looks for a digit first.
        return k == from ? -1 : value;
    }

    // A group's name at k as PCRE2 reads it, ending before terminator: false when there is none.
    // Names beyond ASCII are left unread, since releases differ on them.
    bool name(qsizetype& k, char32_t terminator) const
    {
        const qsizetype from = k;
        if (isDigit(at(k)))
            return false;
        while (isWordCharacter(at(k)))
            ++k;
        // On success k stands on the terminator, not past it, and callers step over it themselves.
        // A name of 33 characters fails as a whole rather than being cut short.
        return k > from && k - from <= kMostName && k < n && at(k) == terminator;
    }

    // [+-]digits, or a name, ending before terminator.
    bool reference(qsizetype& k, char32_t terminator) const
    {
        // A sign must be followed by digits, since number() then gives -1 for a name: "+2" is read
        // and "+a" is refused. As in name(), k ends on the terminator.
        if (at(k) == '+' || at(k) == '-')
            ++k;
        else if (!isDigit(at(k)))
            return name(k, terminator);
        return number(k, kMostGroup) >= 0 && at(k) == terminator;
    }

    // The braces at k: a repeat (its counts and where it ends), literal text, or text that this
    // release may read either way. From 10.43 on a blank may stand around the numbers and the comma
    // and {,n} is {0,n}; before, only {n}, {n,} and {n,m} are repeats.
    Braces braces(qsizetype k, int& least, int& most, qsizetype& end) const
    {
        const bool later = version >= Version{10, 43};
        qsizetype j = k + 1;
        const auto blanks = [&] {
            while (later && (at(j) == ' ' || at(j) == '\t'))
                ++j;
        };
        // A count past PCRE2's bound is an error, not text.
        bool tooLarge = false;
        // Tries to read a repeat and writes least, most and end only when it succeeds. A missing
        // count is -2, one past the bound -1. {3} gives 3 and 3, {2,} gives 2 and -1 for no upper
        // bound, and {,5} gives 0 and 5 from 10.43 on.
        const auto fits = [&]() -> bool {
            blanks();
            const long first = isDigit(at(j)) ? number(j, kMostRepeat) : -2;
            tooLarge = first == -1;
            if (tooLarge)
                return false;
            blanks();
            if (at(j) == '}' && first >= 0) {
                least = most = int(first);
                end = j + 1;
                return true;
            }
            // Before 10.43 a missing first count means that the braces are text, so {,5} is turned
            // away here and ends up as Literal.
            if (at(j) != ',' || (!later && first < 0))
                return false;
            ++j;
            blanks();
            const long second = isDigit(at(j)) ? number(j, kMostRepeat) : -2;
            tooLarge = second == -1;
            if (tooLarge || (first < 0 && second < 0))
                return false;
            blanks();
            if (at(j) != '}')
                return false;
            least = first < 0 ? 0 : int(first);
            most = second < 0 ? -1 : int(second);
            end = j + 1;
            return true;
        };
        // Counts in the wrong order, as in {5,2}, have the form of a repeat but cannot be one, so
        // the caller stops instead of reading them as text.
        if (fits())
            return (most >= 0 && least > most) ? Braces::Unsure : Braces::Repeat;
        if (tooLarge)
            return Braces::Unsure;
        if (!later)
            return Braces::Literal;
        // Later releases may yet read other braces of counts and blanks as repeats.
        bool digitsOnly = true;
        // Looks for anything but digits, commas and blanks before the closing brace. {a} is plain
        // text, and so are braces that do not close, but {1 2} is Unsure.
        qsizetype m = k + 1;
        for (; m < n && at(m) != '}'; ++m) {
            const char32_t c = at(m);
            digitsOnly = digitsOnly && (isDigit(c) || c == ',' || c == ' ' || c == '\t');
        }
        if (m >= n || !digitsOnly)
            return Braces::Literal;
        const QStringView inside = p.mid(k + 1, m - k - 1);
        return inside.isEmpty() || inside == u"," ? Braces::Literal : Braces::Unsure;
    }

    // Takes settings one after another while each matches the table. The first that does not match
    // is left where it is, and step() reads it as an ordinary verb or group. It has to run before
    // any step(), because the newline and UCP choices change how the rest reads.
    void readStartSettings()
    {
        while (at(i) == '(' && at(i + 1) == '*') {
            const qsizetype start = i;
            const StartSetting* found = nullptr;
            qsizetype end = -1;
            for (const StartSetting& setting : kStartSettings) {
                const qsizetype length = qsizetype(std::strlen(setting.name));
                if (p.mid(i + 2, length) != QLatin1String(setting.name))
                    continue;
                qsizetype k = i + 2 + length;
                // A name with '=' needs a number within 32 bits; number() moves k past the digits
                // so that the parenthesis test below looks at the right place.
                if (setting.name[length - 1] == '=' &&
                    number(k, long(std::numeric_limits<uint32_t>::max())) < 0)
                    continue;
                // The whole setting must match up to its parenthesis. For (*CRLF) the entry CR
                // finds an L here, and the search goes on to CRLF.
                if (at(k) == ')') {
                    found = &setting;
                    end = k + 1;
                    break;
                }
            }
            if (!found)
                return;
            i = end;
            push(Kind::Verb, start).setting = found->kind;
            switch (found->kind) {
            case Setting::CompileOption:
                settings.compileOptions |= found->value;
                break;
            case Setting::MatchOption:
                settings.matchOptions |= found->value;
                break;
            case Setting::NoJit:
                settings.noJit = true;
                break;
            case Setting::Limit:
                // Only the presence of a limit is noted; its number is not kept.
                settings.limits = true;
                break;
            case Setting::Newline:
                // Assigned, not added, so the last of several newline settings wins, and the same
                // goes for BSR. The option settings above gather bits instead.
                settings.newline = found->value;
                break;
            case Setting::Bsr:
                settings.bsr = found->value;
                break;
            case Setting::None:
                break;
            }
            // The number of leading tokens that are settings: for (*UTF)(*UCP)a it ends at 2, and
            // the token of a has index 2.
            settings.tokens = qsizetype(out.size());
        }
    }

    void step()
    {
        const qsizetype start = i;
        int length = 1;
        const char32_t c = at(i, &length);
        if (c == kBroken)
            return stop(start);
        // Within \Q...\E only \E has a meaning, and every other character becomes a literal of its
        // own. Clearing lastQuantifier keeps a quoted + from changing the quantifier before the
        // quote: in a+\Q+\E the second + is text.
        if (inQuote) {
            if (c == '\\' && at(i + 1) == 'E') {
                i += 2;
                inQuote = false;
                push(Kind::Comment, start);
                return;
            }
            i += length;
            lastQuantifier = -1;
            literal(start, c, false);
            return;
        }
        // \Q and \E stand for nothing, even between an item and its quantifier.
        if (c == '\\' && (at(i + 1) == 'Q' || at(i + 1) == 'E')) {
            inQuote = at(i + 1) == 'Q';
            i += 2;
            push(Kind::Comment, start);
            return;
        }
        if (options & PCRE2_EXTENDED) {
            if (isPatternWhiteSpace(c)) {
                i += length;
                push(Kind::Comment, start);
                return;
            }
            if (c == '#') {
                ++i;
                while (i < n) {
                    // The newline belongs to the comment. A comment without one runs to the end of
                    // the pattern.
                    const qsizetype end = newlineAt(i);
                    if (end > 0) {
                        i += end;
                        break;
                    }
                    // Called for the length alone, so that a surrogate pair is passed over as one
                    // character.
                    at(i, &length);
                    i += length;
                }
                push(Kind::Comment, start);
                return;
            }
        }
        if (c == '(' && at(i + 1) == '?' && at(i + 2) == '#') {
            // The first closing parenthesis ends the comment, even one after a backslash.
            const qsizetype close = p.indexOf(u')', i + 3);
            if (close < 0)
                return stop(start);
            i = close + 1;
            push(Kind::Comment, start);
            return;
        }
        // Both states are taken and cleared only after quotes, white space and comments have
        // returned, so these leave them untouched and a quantifier may still follow the item
        // before them. Whatever is read next must set repeatable again if it can be repeated.
        const bool afterRepeatable = repeatable;
        repeatable = false;
        const qsizetype quantifier = lastQuantifier;
        lastQuantifier = -1;
        // In a+\Q\E+ the two quote tokens are dropped and the quantifier grows to cover "+\Q\E+",
        // six characters. Only Comment tokens can lie behind the quantifier, as any other item
        // clears lastQuantifier, so cutting the list breaks no partner index.
        if (quantifier >= 0 && (c == '?' || c == '+')) {
            // The comments between belong to the quantifier.
            out.resize(size_t(quantifier) + 1);
            Token& token = out.back();
            // A ? swaps lazy and greedy instead of setting lazy, because under PCRE2_UNGREEDY a
            // plain quantifier is already lazy and ? makes it greedy.
            token.repeat = c == '+' ? Repeat::Possessive
                                    : (token.repeat == Repeat::Lazy ? Repeat::Greedy : Repeat::Lazy);
            ++i;
            token.length = i - token.begin;
            return;
        }
        // After (?( an assertion must come. Comments have returned above, and a callout starts
        // with a parenthesis, so both may stand in between.
        if (expectAssertion && c != '(')
            return stop(start);
        switch (c) {
        case '\\':
            return escape(start);
        case '^':
        case '$':
            ++i;
            // repeatable stays false after an anchor, here and for \b and the like in escape(), so
            // a quantifier that follows one stops the reading.
            push(Kind::Anchor, start).code = c;
            return;
        case '.': {
            ++i;
            Token& token = push(Kind::Dot, start);
            token.widest = kWidestUtf8;
            repeatable = true;
            return;
        }
        case '|':
            ++i;
            push(Kind::Bar, start);
            // Every branch of a branch reset counts from the same start. In (?|(a)(b)|(c))(d) the
            // bar notes 2 and goes back to 0, (c) becomes 1, close() restores 2 and (d) becomes 3.
            // Only the innermost open group is looked at, so a bar within a nested group does not
            // reset the count.
            if (!open.empty() && open.back().branchReset) {
                open.back().resetMost = std::max(open.back().resetMost, captures);
                captures = open.back().resetStart;
            }
            return;
        case '(':
            return group(start);
        case ')':
            return close(start);
        case '?':
            ++i;
            return quantify(start, 0, 1, afterRepeatable);
        case '*':
            ++i;
            return quantify(start, 0, -1, afterRepeatable);
        case '+':
            ++i;
            return quantify(start, 1, -1, afterRepeatable);
        case '{': {
            int least = 0;
            int most = 0;
            qsizetype end = i;
            switch (braces(i, least, most, end)) {
            case Braces::Literal:
                ++i;
                return literal(start, c, true);
            case Braces::Repeat:
                i = end;
                return quantify(start, least, most, afterRepeatable);
            case Braces::Unsure:
                return stop(start);
            }
            return;
        }
        case '[':
            return characterClass(start);
        default:
            i += length;
            return literal(start, c, true);
        }
    }

    // most is -1 for no upper bound. As repeatable is left false, a second quantifier straight
    // after this one stops the reading, except for a ? or + that step() merges into it.
    void quantify(qsizetype start, int least, int most, bool afterRepeatable)
    {
        if (!afterRepeatable)
            return stop(start);
        Token& token = push(Kind::Quantifier, start);
        token.least = least;
        token.most = most;
        token.repeat = (options & PCRE2_UNGREEDY) ? Repeat::Lazy : Repeat::Greedy;
        // Remembered as an index and not a pointer, since comment tokens may be added to the list
        // before the ? or + arrives.
        lastQuantifier = qsizetype(out.size()) - 1;
    }

    // A character's code from an escape that names one (\x, \o, \0, \c, \N{U+...}), k just after
    // the escape's letter and moved past it: none when the text is not one.
    std::optional<char32_t> codeEscape(qsizetype& k, char32_t letter, bool inClass) const
    {
        // Shared by escape() and characterClass(), and const, so it leaves pushing to them. Where
        // it gives none, k may already have moved; both callers then stop, so that does not
        // matter.
        switch (letter) {
        case 'a':
            return 0x07;
        case 'e':
            return 0x1B;
        case 'f':
            return 0x0C;
        case 'n':
            return 0x0A;
        case 'r':
            return 0x0D;
        case 't':
            return 0x09;
        case 'x':
            // Without braces at most two hex digits are taken: \x414 is A followed by the digit 4.
            // With no digit at all the code is 0.
            if (at(k) != '{') {
                char32_t code = 0;
                for (int digits = 0; digits < 2 && hexValue(at(k)) >= 0; ++digits)
                    code = code * 16 + char32_t(hexValue(at(k++)));
                return code;
            }
            ++k;
            return bracedCode(k, 16);
        case 'o':
            if (at(k) != '{')
                return std::nullopt;
            ++k;
            return bracedCode(k, 8);
        case 'N':
            if (at(k) != '{' || at(k + 1) != 'U' || at(k + 2) != '+')
                return std::nullopt;
            k += 3;
            return bracedCode(k, 16);
        case 'c': {
            // A lower-case letter is raised first, so \ca and \cA agree: 0x41 ^ 0x40 is 1. The k
            // >= n test is needed because at() gives 0 there.
            char32_t x = at(k);
            if (k >= n || x < 32 || x > 126)
                return std::nullopt;
            ++k;
            if (x >= 'a' && x <= 'z')
                x -= 'a' - 'A';
            return x ^ 0x40;
        }
        case '0':
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7': {
            // Up to three octal digits in all.
            char32_t code = letter - '0';
            // The digit after the backslash counts as the first, so two more may follow. \101 goes
            // 1, 8, 65 and gives A; in \018 the 8 is left as a character of its own.
            for (int digits = 1; digits < 3 && isOctal(at(k)); ++digits)
                code = code * 8 + (at(k++) - '0');
            return code;
        }
        case '8':
        case '9':
            // In a class 8 and 9 stand for themselves. Outside one, escape() deals with both
            // before it calls this.
            if (inClass)
                return letter;
            return std::nullopt;
        default:
            return std::nullopt;
        }
    }

    // The property after \p at k: one letter of a general category, or a name in braces (not
    // checked, which PCRE2 does).
    bool property(qsizetype& k) const
    {
        // The text up to the first closing brace is passed over unread, so a name unknown to PCRE2
        // still becomes a token here.
        if (at(k) == '{') {
            const qsizetype close = p.indexOf(u'}', k);
            if (close < 0)
                return false;
            k = close + 1;
            return true;
        }
        if (!QStringView(u"CLMNPSZclmnpsz").contains(QChar(char16_t(at(k)))) || at(k) == 0)
            return false;
        ++k;
        return true;
    }

    // Digits of the base up to a closing brace, k after the opening one.
    std::optional<char32_t> bracedCode(qsizetype& k, int base) const
    {
        char32_t code = 0;
        const qsizetype from = k;
        for (; k < n && at(k) != '}'; ++k) {
            const int digit = hexValue(at(k));
            if (digit < 0 || digit >= base)
                return std::nullopt;
            code = code * char32_t(base) + char32_t(digit);
            // Checked after each digit, which keeps the next multiplication within 32 bits however
            // many digits follow.
            if (code > kMostCode)
                return std::nullopt;
        }
        // Refuses empty braces, braces that do not close and codes of surrogates. The step past
        // the closing brace comes only after these tests.
        if (k >= n || k == from || isSurrogate(code))
            return std::nullopt;
        ++k;
        return code;
    }

    void escape(qsizetype start)
    {
        int length = 1;
        const char32_t d = at(i + 1, &length);
        // at() gives 0 past the end, so a backslash that ends the pattern has to be told by its
        // position.
        if (i + 1 >= n || d == kBroken)
            return stop(start);
        // A backslash before anything but an ASCII letter or digit makes that character literal.
        // The added length takes in both halves of a surrogate pair.
        if (!isAsciiLetter(d) && !isDigit(d)) {
            i += 1 + length;
            return literal(start, d, false);
        }
        // From here on i is past the letter, where property() and codeEscape() expect it. Both
        // move i itself, so the token covers the whole escape.
        i += 2;
        switch (d) {
        case 'd':
        case 'D':
        case 's':
        case 'S':
        case 'w':
        case 'W':
        case 'h':
        case 'H':
        case 'v':
        case 'V':
        case 'R':
        case 'X':
        case 'C':
            return type(start, d, widestOfType(d));
        case 'p':
        case 'P':
            if (!property(i))
                return stop(start);
            return type(start, d, kWidestUtf8);
        case 'N':
            // \N alone is a type, \N{U+41} a character and \N{3} a repeated type. For the repeat i
            // stays on the brace, so the next step() reads it as a quantifier; other braces stop
            // the reading.
            if (at(i) != '{')
                return type(start, d, kWidestUtf8);
            if (at(i + 1) != 'U' || at(i + 2) != '+') {
                // \N before a repeat, which is read next.
                int least = 0;
                int most = 0;
                qsizetype end = i;
                if (braces(i, least, most, end) != Braces::Repeat)
                    return stop(start);
                return type(start, d, kWidestUtf8);
            }
            break;
        case 'b':
        case 'B':
        case 'A':
        case 'Z':
        case 'z':
        case 'G':
        case 'K':
            push(Kind::Anchor, start).code = d;
            return;
        case 'g':
            return gReference(start);
        case 'k': {
            const char32_t opening = at(i);
            // The opening character decides the closing one, and 0 marks an opening that \k does
            // not take. A number is refused too, since name() accepts no leading digit.
            const char32_t terminator = opening == '<'    ? '>'
                                        : opening == '\'' ? '\''
                                        : opening == '{'  ? '}'
                                                          : 0;
            qsizetype k = i + 1;
            if (!terminator || !name(k, terminator))
                return stop(start);
            i = k + 1;
            push(Kind::BackReference, start);
            repeatable = true;
            return;
        }
        case '1':
        case '2':
        case '3':
        case '4':
        case '5':
        case '6':
        case '7':
        case '8':
        case '9': {
            // A reference below 10, from 8 or 9 on, or to a group already opened; else octal.
            qsizetype k = i - 1;
            const long group = number(k, kMostGroup);
            // With fewer than 12 groups opened so far, \12 is octal and gives the code 10; once 12
            // are open it refers to group 12. captures must therefore be right at every point of
            // the reading, also within a branch reset.
            if (group >= 0 && (group < 10 || d >= '8' || group <= captures)) {
                i = k;
                push(Kind::BackReference, start);
                repeatable = true;
                return;
            }
            if (d >= '8') {
                // PCRE2 takes the digit itself when the number is past its bound.
                return literal(start, d, false);
            }
            break;
        }
        default:
            break;
        }
        // Letters that name no character end up here as well, and having no code they stop the
        // reading.
        const std::optional<char32_t> code = codeEscape(i, d, false);
        if (!code)
            return stop(start);
        literal(start, *code, false);
    }

    // Angle brackets or quotes make a call of the group, while braces or a bare number refer back
    // to what it matched: \g<1> against \g{1} or \g1. The bare form takes a signed number but no
    // name.
    void gReference(qsizetype start)
    {
        const char32_t opening = at(i);
        if (opening == '<' || opening == '\'') {
            qsizetype k = i + 1;
            if (!reference(k, opening == '<' ? '>' : '\''))
                return stop(start);
            i = k + 1;
            push(Kind::Call, start);
            repeatable = true;
            return;
        }
        qsizetype k = i;
        if (opening == '{') {
            ++k;
            if (!reference(k, '}'))
                return stop(start);
            ++k;
        } else {
            if (at(k) == '+' || at(k) == '-')
                ++k;
            // Nothing closes the bare form; it ends at the first character that is not a digit.
            if (number(k, kMostGroup) < 0)
                return stop(start);
        }
        i = k;
        push(Kind::BackReference, start);
        repeatable = true;
    }

    // Expects i past the opening text. The options outside are saved on the stack before inside
    // replaces them, and the token is then given the inside ones. It may stop instead of opening,
    // so a caller must test stopped before it writes to out.back(), or it would mark the Unknown
    // token.
    void openGroup(qsizetype start, Group kind, uint32_t inside)
    {
        if (expectAssertion && !isLookaround(kind))
            return stop(start);
        expectAssertion = false;
        Token& token = push(Kind::GroupOpen, start);
        token.group = kind;
        const bool reset = kind == Group::BranchReset;
        open.push_back({qsizetype(out.size()) - 1, options, reset, captures, captures});
        options = inside;
        out.back().options = inside;
    }

    void group(qsizetype start)
    {
        const char32_t c1 = at(i + 1);
        if (c1 != '?' && c1 != '*') {
            ++i;
            const bool capturing = !(options & PCRE2_NO_AUTO_CAPTURE);
            // Counted before the group's content is read, so that an inner group gets a higher
            // number than the one around it. Under PCRE2_NO_AUTO_CAPTURE plain parentheses get no
            // number, while named groups still do.
            if (capturing)
                ++captures;
            openGroup(start, capturing ? Group::Capturing : Group::NonCapturing, options);
            if (capturing && !stopped)
                out.back().number = captures;
            return;
        }
        if (c1 == '*')
            return starGroup(start);
        const char32_t c2 = at(i + 2);
        qsizetype k = i + 3;
        for (const auto& [mark, kind] : kMarkedGroups)
            if (c2 == char32_t(mark)) {
                i = k;
                return openGroup(start, kind, options);
            }
        switch (c2) {
        case '<': {
            // The next character parts lookbehinds from a named group: (?<=a), (?<!a) and (?<*a)
            // against (?<a>.
            const char32_t c3 = at(k);
            if (c3 == '=' || c3 == '!' || c3 == '*') {
                i = k + 1;
                return openGroup(start,
                                 c3 == '='
                                     ? Group::Lookbehind
                                     : (c3 == '!' ? Group::NegativeLookbehind : Group::NonAtomicLookbehind),
                                 options);
            }
            return namedGroup(start, k, '>');
        }
        case '\'':
            return namedGroup(start, k, '\'');
        case 'P': {
            // (?P<n> opens a group, (?P=n) refers back to one and (?P>n) calls it.
            const char32_t c3 = at(k);
            ++k;
            if (c3 == '<')
                return namedGroup(start, k, '>');
            if ((c3 != '=' && c3 != '>') || !name(k, ')'))
                return stop(start);
            i = k + 1;
            return groupReference(start, c3 == '=' ? Kind::BackReference : Kind::Call);
        }
        case '&':
            if (!name(k, ')'))
                return stop(start);
            i = k + 1;
            return groupReference(start, Kind::Call);
        case 'R':
            if (at(k) != ')')
                return stop(start);
            i = k + 1;
            return groupReference(start, Kind::Call);
        case 'C':
            return callout(start, k);
        case '(':
            return conditional(start, k);
        default:
            break;
        }
        // A minus counts as a relative call only before a digit: (?-1) is a call and (?-i) an
        // option change. k goes back to the sign so that reference() reads it as well.
        if (isDigit(c2) || ((c2 == '+' || c2 == '-') && isDigit(at(k)))) {
            k = i + 2;
            if (!reference(k, ')'))
                return stop(start);
            i = k + 1;
            return groupReference(start, Kind::Call);
        }
        // What remains must be option letters. (?:...) comes here too, as a change with no
        // letters.
        optionChange(start);
    }

    // A call or a back reference is no assertion, so it cannot be the condition that (?( waits
    // for.
    void groupReference(qsizetype start, Kind kind)
    {
        if (expectAssertion)
            return stop(start);
        push(kind, start);
        repeatable = true;
    }

    void namedGroup(qsizetype start, qsizetype k, char32_t terminator)
    {
        if (!name(k, terminator))
            return stop(start);
        i = k + 1;
        // A named group takes the next number like a plain one, whatever the options say.
        ++captures;
        openGroup(start, Group::Named, options);
        if (!stopped)
            out.back().number = captures;
    }

    // (?i) (?-s) (?^x) and (?i: ...: PCRE2's letters; ^ first unsets imnsx.
    void optionChange(qsizetype start)
    {
        qsizetype k = i + 2;
        uint32_t set = 0;
        uint32_t unset = 0;
        uint32_t caret = 0;
        bool hyphenAllowed = true;
        // Letters go to set until a hyphen turns target to unset. A second hyphen, or one after ^,
        // stops the reading.
        uint32_t* target = &set;
        if (at(k) == '^') {
            caret = kImnsx;
            hyphenAllowed = false;
            ++k;
        }
        for (; k < n && at(k) != ')' && at(k) != ':'; ++k) {
            switch (at(k)) {
            case '-':
                if (!hyphenAllowed)
                    return stop(start);
                target = &unset;
                hyphenAllowed = false;
                break;
            case 'i':
                *target |= PCRE2_CASELESS;
                break;
            case 'm':
                *target |= PCRE2_MULTILINE;
                break;
            case 'n':
                *target |= PCRE2_NO_AUTO_CAPTURE;
                break;
            case 's':
                *target |= PCRE2_DOTALL;
                break;
            case 'U':
                *target |= PCRE2_UNGREEDY;
                break;
            case 'J':
                *target |= PCRE2_DUPNAMES;
                break;
            case 'x':
                *target |= PCRE2_EXTENDED;
                // The second x is taken together with the first, so xx sets both bits at once.
                if (at(k + 1) == 'x') {
                    *target |= PCRE2_EXTENDED_MORE;
                    ++k;
                }
                break;
            default:
                return stop(start);
            }
        }
        if (k >= n)
            return stop(start);
        // (?x) alone turns (?xx) off, and either off turns both off.
        if ((set & (PCRE2_EXTENDED | PCRE2_EXTENDED_MORE)) == PCRE2_EXTENDED || (unset & PCRE2_EXTENDED))
            unset |= PCRE2_EXTENDED_MORE;
        // A letter on both sides of the hyphen ends up off. For (?^i) caret holds all of imnsx and
        // set holds i, so on is i and off the rest; options outside that set, such as U, stay as
        // they were.
        const uint32_t on = set & ~unset;
        const uint32_t off = (caret & ~set) | unset;
        const uint32_t changed = ((options & ~off) | on);
        const bool setting = at(k) == ')';
        i = k + 1;
        if (setting) {
            if (expectAssertion)
                return stop(start);
            // Changed before push(), so the token already carries the new options. They last until
            // the surrounding group closes, where close() puts back the ones from before it.
            options = changed;
            Token& token = push(Kind::OptionSetting, start);
            token.set = on;
            token.unset = off;
            return;
        }
        // (?:...) has no letters and is NonCapturing; (?i:...) is Options. The changed options
        // hold inside the group and go with it.
        openGroup(start, (on | off) ? Group::Options : Group::NonCapturing, changed);
        if (!stopped) {
            out.back().set = on;
            out.back().unset = off;
        }
    }

    // Reads (?C), (?C9) and (?C'text'). expectAssertion is left as it is, so a callout may stand
    // between (?( and the assertion that serves as condition.
    void callout(qsizetype start, qsizetype k)
    {
        const char32_t c = at(k);
        if (isDigit(c)) {
            if (number(k, kMostCallout) < 0)
                return stop(start);
        } else if (c == '`' || c == '\'' || c == '"' || c == '^' || c == '%' || c == '#' || c == '$' ||
                   c == '{') {
            const char32_t delimiter = c == '{' ? '}' : c;
            for (++k;; ++k) {
                if (k >= n)
                    return stop(start);
                // A doubled delimiter is part of the string: in (?C'it''s') the pair is skipped
                // and the quote before the parenthesis ends it.
                if (at(k) == delimiter) {
                    if (at(k + 1) != delimiter)
                        break;
                    ++k;
                }
            }
            ++k;
        }
        if (at(k) != ')')
            return stop(start);
        i = k + 1;
        push(Kind::Callout, start);
    }

    void conditional(qsizetype start, qsizetype k)
    {
        // k stands just past "(?(" here. A conditional group cannot itself be the condition of
        // another.
        if (expectAssertion)
            return stop(start);
        const char32_t c = at(k);
        if (c == '?' || c == '*') {
            // The condition is the assertion that follows, from its own parenthesis.
            i = start + 2;
            openGroup(start, Group::Conditional, options);
            // Set after openGroup(), which clears it. The Conditional token covers just "(?" in
            // this case; in the other form it runs through the parenthesis that ends the
            // condition.
            expectAssertion = true;
            return;
        }
        bool read = false;
        if (c == '+' || c == '-' || isDigit(c)) {
            read = reference(k, ')');
        } else if (p.mid(k, 7) == u"VERSION" && at(k + 7) != ')') {
            k += 7;
            if (at(k) == '>')
                ++k;
            // Both = and >= are taken, as in (?(VERSION>=10.4). The part after the dot may be left
            // out and is at most 99.
            read = at(k++) == '=' && number(k, kMostRepeat) >= 0;
            if (read && at(k) == '.') {
                ++k;
                read = number(k, 99) >= 0;
            }
            read = read && at(k) == ')';
        } else if (c == 'R' && at(k + 1) == '&') {
            k += 2;
            read = name(k, ')');
        } else if (c == '<' || c == '\'') {
            ++k;
            // name() leaves k on the closing delimiter, so ++k steps to the parenthesis that must
            // follow.
            read = name(k, c == '<' ? '>' : '\'') && at(++k) == ')';
        } else {
            // R, R1 and DEFINE consist of word characters and pass as names here; they are not
            // told apart from a group's name.
            read = name(k, ')');
        }
        if (!read)
            return stop(start);
        i = k + 1;
        openGroup(start, Group::Conditional, options);
    }

    // (*VERB), (*VERB:NAME) and (*pla: and the other groups named in letters.
    void starGroup(qsizetype start)
    {
        qsizetype k = i + 2;
        const char32_t c = at(k);
        if (k >= n || c == ')')
            return stop(start);
        const qsizetype from = k;
        while (isWordCharacter(at(k)))
            ++k;
        const QStringView word = p.mid(from, k - from);
        // A lower-case first letter means a group such as (*atomic:...), which needs its colon;
        // anything else is tried as a verb.
        if (c >= 'a' && c <= 'z') {
            if (at(k) != ':')
                return stop(start);
            for (const AlphaName& alpha : kAlphaNames)
                if (equals(word, alpha.name)) {
                    i = k + 1;
                    return openGroup(start, alpha.group, options);
                }
            return stop(start);
        }
        if (expectAssertion)
            return stop(start);
        const bool known = std::any_of(std::begin(kVerbs), std::end(kVerbs),
                                       [&](const char* verb) { return equals(word, verb); });
        if (!known || (at(k) != ':' && at(k) != ')'))
            return stop(start);
        // A name is the text up to the parenthesis; (*MARK) and (*:) need one.
        qsizetype close = k;
        if (at(k) == ':') {
            close = p.indexOf(u')', k);
            if (close < 0)
                return stop(start);
        }
        // Tells an empty name, whether the colon is missing or the parenthesis follows it at once:
        // (*MARK) and (*MARK:) both stop, while (*PRUNE) and (*PRUNE:) pass.
        if (close == k + (at(k) == ':' ? 1 : 0) && (word.isEmpty() || word == u"MARK"))
            return stop(start);
        k = close;
        i = k + 1;
        push(Kind::Verb, start);
        // Of the verbs, ACCEPT alone may be followed by a quantifier.
        repeatable = word == u"ACCEPT";
    }

    void close(qsizetype start)
    {
        // Stops at a parenthesis that closes nothing, and at one that comes while a condition
        // still waits for its assertion.
        if (open.empty() || expectAssertion)
            return stop(start);
        ++i;
        const Open was = open.back();
        open.pop_back();
        // The group counts as many captures as its largest branch. The last branch has no bar
        // after it, so its count is compared here.
        if (was.branchReset)
            captures = std::max(was.resetMost, captures);
        // Restored before push(), so the GroupClose token carries the options that hold after the
        // group.
        options = was.options;
        Token& token = push(Kind::GroupClose, start);
        token.partner = was.token;
        // The two tokens name each other by index, which stays true while the list grows.
        out[size_t(was.token)].partner = qsizetype(out.size()) - 1;
        repeatable = true;
    }

    // Whether [: (or [. or [=) at k - 1 starts a POSIX name, as PCRE2 tells it; end: its closing
    // ':' (or '.', '=').
    bool posixName(qsizetype k, qsizetype& end) const
    {
        // k is on the terminator after the bracket. Without the closing pair before the next ], as
        // in [[:a], the bracket is an ordinary member. An escaped ] or backslash is skipped and
        // does not end the search.
        const char32_t terminator = at(k);
        for (qsizetype j = k + 1; n - j >= 2; ++j) {
            if (at(j) == '\\' && (at(j + 1) == ']' || at(j + 1) == '\\'))
                ++j;
            else if ((at(j) == '[' && at(j + 1) == terminator) || at(j) == ']')
                return false;
            else if (at(j) == terminator && at(j + 1) == ']') {
                end = j;
                return true;
            }
        }
        return false;
    }

    // A class from its [: whether it is negated, which escapes of types it holds, and whether
    // every character it matches is ASCII.
    void characterClass(qsizetype start)
    {
        qsizetype end = 0;
        const QStringView after = p.mid(i + 1, 6);
        // These two spellings are word boundaries and not classes, so they are not read.
        if (after == u"[:<:]]" || after == u"[:>:]]")
            return stop(start);
        const char32_t first = at(i + 1);
        // A POSIX name outside a class, such as [:alpha:] by itself, stops the reading.
        if ((first == ':' || first == '.' || first == '=') && posixName(i + 1, end))
            return stop(start);
        const bool caseless = options & PCRE2_CASELESS;
        const bool blanksSkipped = options & PCRE2_EXTENDED_MORE;
        qsizetype j = i + 1;
        bool negated = false;
        const size_t firstItem = items.size();
        // Where a class this reading cannot tell stops it, it leaves no items.
        const auto unread = [&] {
            items.resize(firstItem);
            stop(start);
        };
        // Like push(), it expects j to have moved past the item, because it takes the length from
        // there.
        const auto item = [&](ClassItem::Kind kind, qsizetype from, char32_t code = 0) {
            items.push_back({kind, from, j - from, code});
        };
        for (;;) {
            // Takes what may stand before the first member without being one. A ] right after it
            // is still literal, and only the first ^ negates: in [^^] the second is a member.
            const char32_t c = at(j);
            const qsizetype from = j;
            if (c == '\\' && at(j + 1) == 'E') {
                j += 2;
                item(ClassItem::Kind::Quote, from);
            } else if (c == '\\' && p.mid(j + 1, 3) == u"Q\\E") {
                j += 4;
                item(ClassItem::Kind::Quote, from);
            } else if (blanksSkipped && (c == ' ' || c == '\t')) {
                ++j;
                item(ClassItem::Kind::Blank, from);
            } else if (!negated && c == '^') {
                negated = true;
                ++j;
                item(ClassItem::Kind::Caret, from);
            } else
                break;
        }
        uint64_t types = 0;
        // A negated class matches characters beyond ASCII whatever it lists, so it starts out
        // false. Members can only clear this, not set it.
        bool ascii = !negated;
        bool quote = false;
        bool firstMember = true;
        // A range's low end once a '-' follows a character; the character a '-' may follow.
        char32_t low = kNoCharacter;
        char32_t last = kNoCharacter;
        bool afterType = false;
        // Takes one character, either alone or as the high end of a range. In [a-z] the a sets
        // last, the hyphen moves it to low and z completes the range and clears both, so a further
        // hyphen is literal. A range that runs backwards, like [z-a], fails.
        const auto member = [&](char32_t code) -> bool {
            if (code > kMostCode || isSurrogate(code))
                return false;
            char32_t from = code;
            if (low != kNoCharacter) {
                if (code < low)
                    return false;
                from = low;
                low = kNoCharacter;
                last = kNoCharacter;
            } else {
                last = code;
            }
            afterType = false;
            // Looking at the high end is enough for the range, as the low end is no greater. The
            // whole range is searched for k and s, so a caseless [j-l] is not ASCII alone.
            if (code >= 0x80 || (caseless && holdsThirdCase(from, code)))
                ascii = false;
            return true;
        };
        // letter: the escape's, none for a POSIX name.
        const auto typeMember = [&](char letter, bool asciiOnly) -> bool {
            // A type cannot end a range, so [a-\d] fails. afterType makes a hyphen after a type
            // stop the reading as well, unless that hyphen is the last member.
            if (low != kNoCharacter)
                return false;
            last = kNoCharacter;
            afterType = true;
            // A POSIX name passes 0, which has no bit in the mask, so it leaves no trace in
            // typesHeld.
            if (letter)
                types |= uint64_t(1) << typeBit(letter);
            ascii = ascii && asciiOnly;
            return true;
        };
        using Item = ClassItem::Kind;
        for (;;) {
            if (j >= n)
                return unread();
            int length = 1;
            const char32_t c = at(j, &length);
            const qsizetype from = j;
            if (c == kBroken)
                return unread();
            if (quote) {
                if (c == '\\' && at(j + 1) == 'E') {
                    quote = false;
                    j += 2;
                    item(Item::Quote, from);
                    continue;
                }
                // Inside a quote ] and - are plain members. A quoted character still sets last, so
                // it can begin a range once the quote has ended.
                j += length;
                if (!member(c))
                    return unread();
                item(Item::Character, from, c);
                firstMember = false;
                continue;
            }
            // As the first member ] is literal: []a] holds ] and a.
            if (c == ']' && !firstMember) {
                if (low != kNoCharacter)
                    return unread();
                ++j;
                break;
            }
            firstMember = false;
            if (blanksSkipped && (c == ' ' || c == '\t')) {
                // A blank between a range's hyphen and its high end is not followed.
                if (low != kNoCharacter)
                    return unread();
                ++j;
                item(Item::Blank, from);
                continue;
            }
            if (c == '[' && (at(j + 1) == ':' || at(j + 1) == '.' || at(j + 1) == '=') &&
                posixName(j + 1, end)) {
                if (at(j + 1) != ':')
                    return unread();
                // end is the closing colon, so the name lies between the opening colon, or the ^
                // after it, and end; end + 2 further down is past ":]".
                const bool posixNegated = at(j + 2) == '^';
                const QStringView posix =
                    p.mid(j + 2 + (posixNegated ? 1 : 0), end - j - 2 - (posixNegated ? 1 : 0));
                if (std::none_of(std::begin(kPosixNames), std::end(kPosixNames),
                                 [&](const char* known) { return equals(posix, known); }))
                    return unread();
                // Without Unicode properties the names take ASCII alone.
                if (!typeMember(0, !posixNegated && !ucp() && !caseless))
                    return unread();
                j = end + 2;
                item(Item::Name, from);
                continue;
            }
            // A hyphen just before the closing bracket, as in [a-], is a literal member and begins
            // no range.
            if (c == '-' && at(j + 1) != ']' && j + 1 < n) {
                if (afterType)
                    return unread();
                if (last != kNoCharacter && low == kNoCharacter) {
                    low = last;
                    ++j;
                    item(Item::Range, from);
                    continue;
                }
            }
            if (c != '\\') {
                j += length;
                if (!member(c))
                    return unread();
                item(Item::Character, from, c);
                continue;
            }
            int escapedLength = 1;
            const char32_t d = at(j + 1, &escapedLength);
            if (j + 1 >= n || d == kBroken)
                return unread();
            if (!isAsciiLetter(d) && !isDigit(d)) {
                j += 1 + escapedLength;
                if (!member(d))
                    return unread();
                item(Item::Character, from, d);
                continue;
            }
            j += 2;
            switch (d) {
            case 'Q':
                if (low != kNoCharacter)
                    return unread();
                quote = true;
                item(Item::Quote, from);
                continue;
            case 'E':
                if (low != kNoCharacter)
                    return unread();
                item(Item::Quote, from);
                continue;
            case 'b':
                // Within a class \b is the backspace and not a word boundary.
                if (!member(0x08))
                    return unread();
                item(Item::Character, from, 0x08);
                continue;
            case 'd':
            case 's':
            case 'w':
            case 'D':
            case 'S':
            case 'W':
            case 'h':
            case 'H':
            case 'v':
            case 'V':
                // Just \d, \s and \w without Unicode properties have the width 1, so any other
                // type makes the class reach beyond ASCII.
                if (!typeMember(char(d), widestOfType(d) == 1))
                    return unread();
                item(Item::Type, from, d);
                continue;
            case 'p':
            case 'P':
                if (!property(j) || !typeMember(char(d), false))
                    return unread();
                item(Item::Type, from, d);
                continue;
            default:
                break;
            }
            // In a class a backslash before a digit is never a back reference: \1 is the character
            // with code 1. Escapes that name no single character, such as \R or \X, stop the
            // reading.
            const std::optional<char32_t> code = codeEscape(j, d, true);
            if (!code || !member(*code))
                return unread();
            item(Item::Character, from, *code);
        }
        // i moves only now, at the end, so that until then the class start stays at hand and
        // push() measures the whole class.
        i = j;
        Token& token = push(Kind::Class, start);
        token.negated = negated;
        token.typesHeld = types;
        token.widest = ascii ? 1 : kWidestUtf8;
        // All classes share one item list, and the token keeps its own stretch of it as a first
        // index and a count.
        token.firstItem = qsizetype(firstItem);
        token.items = qsizetype(items.size() - firstItem);
        repeatable = true;
    }

    QStringView p;
    qsizetype n;
    Version version;
    // Those in force at i. They change at option settings and at the borders of groups.
    uint32_t options;
    std::vector<Token>& out;
    std::vector<ClassItem>& items;
    qsizetype i = 0;
    StartSettings& settings;
    bool inQuote = false;
    bool stopped = false;
    // Capturing groups opened so far, as PCRE2 counts them for \10 and the like.
    int captures = 0;
    // Innermost group last. What is left on it when the text ends did not close.
    std::vector<Open> open;
    // Whether the last item may take a quantifier; the quantifier that a ? or + may still change.
    bool repeatable = false;
    qsizetype lastQuantifier = -1;
    // Just after (?( of a condition that is an assertion.
    bool expectAssertion = false;
};

// The Reader views mPattern, the object's own string, and is gone once the constructor ends. A
// token covers at least one UTF-16 unit, so the reserved room is enough for the whole reading.
PatternTokens::PatternTokens(const QString& pattern, Version version, uint32_t options) : mPattern(pattern)
{
    mTokens.reserve(size_t(pattern.size()) + 1);
    Reader(mPattern, version, options, mTokens, mClassItems, mSettings).read();
}

bool PatternTokens::has(Kind kind) const
{
    return std::any_of(mTokens.begin(), mTokens.end(),
                       [kind](const Token& token) { return token.kind == kind; });
}

// Gives the first index at or after the given one whose token is not a Comment, or size() when
// there is none, so a caller must check the result before using it as an index.
qsizetype PatternTokens::significantFrom(qsizetype index) const
{
    while (index < size() && mTokens[size_t(index)].kind == Kind::Comment)
        ++index;
    return index;
}

// Gives nothing unless the whole pattern was read, because only then has every GroupOpen a
// partner. Tokens lie in the order of the text, so the spans come out ordered by their opening
// parenthesis.
QList<PatternTokens::GroupSpan> PatternTokens::captureGroups(int expectedCount) const
{
    QList<GroupSpan> spans;
    if (!readWhole())
        return spans;
    int most = 0;
    for (const Token& token : mTokens)
        if (token.kind == Kind::GroupOpen && token.number > 0) {
            const Token& close = mTokens[size_t(token.partner)];
            spans.append({token.number, token.begin, close.begin + close.length});
            // Compares the highest number and not the count of spans, since the branches of a
            // branch reset share numbers: (?|(a)|(b)) gives two spans, both numbered 1, and fits
            // an expected count of 1.
            most = std::max(most, token.number);
        }
    // A negative count skips the check. On a mismatch all spans go, as the numbers could then not
    // be relied on.
    if (expectedCount >= 0 && most != expectedCount)
        spans.clear();
    return spans;
}
