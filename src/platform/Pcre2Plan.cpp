#include "platform/Pcre2Plan.h"

#include <algorithm>

namespace {

using Kind = PatternTokens::Kind;
using Token = PatternTokens::Token;
using Item = PatternTokens::ClassItem;

bool isAtomic(const Token& token)
{
    return token.kind == Kind::GroupOpen && (token.group == PatternTokens::Group::Atomic ||
                                             token.group == PatternTokens::Group::AtomicScriptRun);
}

// Text without what PCRE2 leaves out of a property's name (blanks, _ and -), in lower case.
QString looseName(QStringView text)
{
    QString name;
    for (const QChar c : text)
        if (c != QLatin1Char(' ') && c != QLatin1Char('_') && c != QLatin1Char('-'))
            name += c.toLower();
    return name;
}

// Whether the text of a \p or \P item stands for \p{Xuc}.
bool isUniversalName(QStringView item)
{
    if (item.size() < 4 || item[2] != QLatin1Char('{'))
        return false;
    QString name = looseName(item.mid(3, item.size() - 4));
    const bool negated = name.startsWith(QLatin1Char('^'));
    if (negated)
        name.remove(0, 1);
    return name == QStringLiteral("xuc") && (item[1] == QLatin1Char('p')) != negated;
}

// The characters \p{Xuc} stands for, written out for the JIT, which matches these right; caseless
// matching leaves a property as it is, and would add k and s to these.
const QString kUniversal = QStringLiteral("(?-i:[\\x24\\x40\\x60\\x{a0}-\\x{d7ff}\\x{e000}-\\x{10ffff}])");

// Whether a member of a class is [:print:], [:graph:] or the negation of one.
bool isPrintedName(QStringView item)
{
    return item == u"[:print:]" || item == u"[:graph:]" || item == u"[:^print:]" || item == u"[:^graph:]";
}

// The rules of the JIT's text. Each gives what a token is written as, or nothing where it leaves the
// token as typed.

// On bytes, PCRE2 10.42's JIT with invalid-UTF matching lets \D, \S and \W standing alone miss every
// character beyond ASCII (user=(\S+) takes "jos" of "josé"), though they match it inside a class:
// each of them outside a class is put in one, [\S], which means the same
// (Pcre2Bytes.NegatedTypesMatchCharactersBeyondAsciiAsTheInterpreterDoes).
std::optional<QString> negatedTypeInClass(const PatternTokens& tokens, const Token& token)
{
    if (token.kind != Kind::Type || (token.code != 'D' && token.code != 'S' && token.code != 'W'))
        return std::nullopt;
    return QStringLiteral("[%1]").arg(tokens.text(token));
}

// On bytes, PCRE2 10.42's JIT takes a byte that is not UTF-8 for the start of a character of
// \p{Xuc} and matches it with the bytes after it, past the subject's end: the characters it stands
// for are written out, which the JIT matches right
// (PatternDifferential.NoByteThatIsNotUtf8IsACharacterOfAUniversalName).
std::optional<QString> universalWrittenOut(const PatternTokens& tokens, const Token& token)
{
    if (token.kind != Kind::Type || (token.code != 'p' && token.code != 'P') ||
        !isUniversalName(tokens.text(token)))
        return std::nullopt;
    return kUniversal;
}

// PCRE2's interpreter reads a byte that is not UTF-8 as the end of a subject (b\z matches "ab\xff"),
// where the JIT's reading, that of every other pattern, holds: (*NO_JIT) is left out
// (PatternDifferential.AByteThatIsNotUtf8IsNeitherTheStartNorTheEndOfALine).
std::optional<QString> noJitLeftOut(const Token& token)
{
    if (token.kind != Kind::Verb || token.setting != PatternTokens::Setting::NoJit)
        return std::nullopt;
    return QString();
}

// On bytes, PCRE2 10.42's JIT takes a byte that is not UTF-8 for a character of a caseless negated
// class of one letter that has more than two cases, (?i)[^k] (k, K and the Kelvin sign): written as
// any character that is not the letter, which it reads right
// (PatternDifferential.NoByteThatIsNotUtf8IsACharacterOfACaselessNegatedLetter).
std::optional<QString> caselessNegatedLetter(const PatternTokens& tokens, const Token& token)
{
    if (!token.negated || (token.options & PCRE2_CASELESS) == 0)
        return std::nullopt;
    const Item* letter = nullptr;
    for (const Item& item : tokens.classItems(token)) {
        if (item.kind == Item::Kind::Caret)
            continue;
        if (item.kind != Item::Kind::Character || letter)
            return std::nullopt;
        letter = &item;
    }
    if (!letter || !QChar::isLetter(letter->code))
        return std::nullopt;
    return QStringLiteral("(?:(?!\\x{%1})(?s:.))").arg(uint(letter->code), 0, 16);
}

// A class as the JIT is to read it: its members in order, the names moved to its end, and whether
// \p{Xuc} goes beside it. A member taken out leaves a gap (null) where it stood.
struct ClassForm
{
    std::vector<const Item*> members;
    std::vector<const Item*> last;
    bool universal = false;
};

bool isPrintedName(const PatternTokens& tokens, const Item* item)
{
    return item && item->kind == Item::Kind::Name && isPrintedName(tokens.text(*item));
}

// Under (*UCP), PCRE2 10.42's JIT leaves out of a class a member after [:print:], [:graph:] or the
// negation of one that its table of the first 256 characters does not hold alone (\s, \w,
// [:punct:], a character beyond them or one with a case beyond them): (*UCP)[[:print:]\s] takes no
// CR, tab or NEL. It reads the class right with those names last
// (PatternDifferential.NoMemberAfterAPrintedNameIsLeftOutOfAClass,
// Pcre2Bytes.AClassWithAPrintedNameMovedLastMatchesAsTheInterpreterDoesWithTheJit).
bool printedNamesLast(const PatternTokens& tokens, ClassForm& form)
{
    bool printed = false;
    bool misordered = false;
    for (const Item* item : form.members) {
        const bool name = isPrintedName(tokens, item);
        misordered = misordered || (printed && item && !name && item->kind != Item::Kind::Blank);
        printed = printed || name;
    }
    if (!misordered)
        return false;
    for (const Item*& item : form.members)
        if (isPrintedName(tokens, item)) {
            form.last.push_back(item);
            item = nullptr;
        }
    return true;
}

// On bytes, a class that holds \p{Xuc} and is not negated ([^\p{Xuc}] the JIT reads right) takes a
// byte that is not UTF-8 for such a character, as \p{Xuc} alone: it is written as its other members
// or the characters \p{Xuc} stands for
// (PatternDifferential.NoByteThatIsNotUtf8IsACharacterOfAUniversalName).
bool universalBesideClass(const PatternTokens& tokens, const Token& token, ClassForm& form)
{
    if (token.negated)
        return false;
    for (const Item*& item : form.members)
        if (item && item->kind == Item::Kind::Type && (item->code == 'p' || item->code == 'P') &&
            isUniversalName(tokens.text(*item))) {
            form.universal = true;
            item = nullptr;
        }
    return form.universal;
}

// The text of a class in its form for the JIT.
QString classText(const PatternTokens& tokens, const Token& token, const ClassForm& form)
{
    QString members;
    // Where members ends in a - (last in the class, a member), and whether it holds a member.
    qsizetype hyphen = -1;
    bool kept = false;
    for (const Item* item : form.members) {
        if (!item) {
            // Nothing after the member taken out joins what was before it (\x4 and 1, [ and
            // :alpha:]); PCRE2 skips an \E, but not before the members, where it may come before a ^.
            if (kept)
                members += QStringLiteral("\\E");
            continue;
        }
        const QStringView text = tokens.text(*item);
        if (item->kind != Item::Kind::Blank) {
            hyphen = text == u"-" ? members.size() : -1;
            kept = true;
        }
        members += text;
    }
    if (!form.last.empty()) {
        // The names go last, where a - before them would make a range and a ^ first a negation.
        if (hyphen >= 0)
            members.replace(hyphen, 1, QStringLiteral("\\-"));
        qsizetype blanks = 0;
        while (blanks < members.size() &&
               (members[blanks] == QLatin1Char(' ') || members[blanks] == QLatin1Char('\t')))
            ++blanks;
        if (!token.negated && blanks < members.size() && members[blanks] == QLatin1Char('^'))
            members.insert(blanks, QLatin1Char('\\'));
        for (const Item* item : form.last)
            members += tokens.text(*item);
    }
    const QString open = token.negated ? QStringLiteral("[^") : QStringLiteral("[");
    if (!form.universal)
        return open + members + QLatin1Char(']');
    return members.isEmpty()
               ? kUniversal
               : QStringLiteral("(?:[") + members + QStringLiteral("]|") + kUniversal + QLatin1Char(')');
}

// A class as the JIT reads it right, by the rules above: none where none changes it; unread where
// one would and the class holds text this writing does not follow (\Q, \E).
struct ClassForJit
{
    std::optional<QString> text;
    bool unread = false;
};
ClassForJit classForJit(const PatternTokens& tokens, const Token& token, bool ucp, bool bytes)
{
    if (bytes)
        if (std::optional<QString> letter = caselessNegatedLetter(tokens, token))
            return {letter};
    ClassForm form;
    bool quoted = false;
    // What PCRE2 reads before the members, blanks under (?xx) and the ^ of a negated class, is
    // written anew.
    bool before = true;
    for (const Item& item : tokens.classItems(token)) {
        before = before && (item.kind == Item::Kind::Blank || item.kind == Item::Kind::Caret);
        quoted = quoted || item.kind == Item::Kind::Quote;
        if (!before)
            form.members.push_back(&item);
    }
    const bool universal = bytes && universalBesideClass(tokens, token, form);
    const bool moved = ucp && printedNamesLast(tokens, form);
    if (!universal && !moved)
        return {};
    if (quoted)
        return {std::nullopt, true};
    return {classText(tokens, token, form)};
}

template <typename Code>
Pcre2Plan::Starts readStarts(const Code* code, int (*info)(const Code*, uint32_t, void*))
{
    uint32_t options = 0;
    uint32_t firstCode = 0;
    uint32_t least = 0;
    info(code, PCRE2_INFO_ALLOPTIONS, &options);
    info(code, PCRE2_INFO_FIRSTCODETYPE, &firstCode);
    info(code, PCRE2_INFO_MINLENGTH, &least);
    return {(options & PCRE2_ANCHORED) != 0, firstCode == 2, least};
}

template <typename Code>
bool compileJit(Code* code, int (*compile)(Code*, uint32_t), int (*info)(const Code*, uint32_t, void*))
{
    if (compile(code, PCRE2_JIT_COMPLETE) != 0)
        return false;
    size_t size = 0;
    info(code, PCRE2_INFO_JITSIZE, &size);
    return size > 0;
}

} // namespace

Pcre2MatchError::Pcre2MatchError(int errorCode)
    : RegexException(Pcre2Plan::errorText(errorCode)), mCode(errorCode)
{
}

Pcre2Plan::Pcre2Plan(const PatternTokens& tokens, Width width, uint32_t extraOptions)
    : mPattern(tokens.pattern())
{
    mCompileOptions = kBaseOptions | noAutoPossess(tokens) | untiedForOneStart(tokens) |
                      noStartOptimize(tokens) | extraOptions;
    if (extraOptions & PCRE2_LITERAL) {
        // A literal pattern has no settings at its start, and nothing the JIT misreads.
        mJitPattern = mPattern;
        mStartsMaySplit = true;
        return;
    }
    mMatchOptions = startMatchOptions(tokens);
    mStartsMaySplit = startsMaySplit(tokens);
    if (width == Width::Text && !tokens.readWhole()) {
        // Text holds no unit that is not UTF-16, which the JIT would misread: a pattern that this
        // reading stops short in runs in the JIT as typed, but for (*NO_JIT).
        if (!tokens.startSettings().noJit)
            mJitPattern = mPattern;
        return;
    }
    mJitPattern = writtenForJit(tokens, width);
}

uint32_t Pcre2Plan::noAutoPossess(const PatternTokens& tokens)
{
    // A needless option only costs the shortcut.
    if (!tokens.readWhole())
        return PCRE2_NO_AUTO_POSSESS;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind == Kind::Type && (token.code == 'h' || token.code == 'v' || token.code == 'R'))
            return PCRE2_NO_AUTO_POSSESS;
        if (token.kind == Kind::Class && (token.holds('h') || token.holds('v')))
            return PCRE2_NO_AUTO_POSSESS;
        if (isAtomic(token))
            return PCRE2_NO_AUTO_POSSESS;
        if (token.kind == Kind::Quantifier && token.repeat == PatternTokens::Repeat::Possessive && i > 0 &&
            tokens[i - 1].kind == Kind::GroupClose)
            return PCRE2_NO_AUTO_POSSESS;
        // A repeat that ends a group, or the pattern, is made possessive as though nothing came
        // after it, which a call of that group or of the pattern gives something to do.
        if (token.kind == Kind::Call)
            return PCRE2_NO_AUTO_POSSESS;
    }
    return 0;
}

uint32_t Pcre2Plan::noStartOptimize(const PatternTokens& tokens)
{
    bool atomic = false;
    for (const Token& token : tokens) {
        atomic = atomic || isAtomic(token);
        if (token.kind == Kind::Verb && token.setting == PatternTokens::Setting::None)
            return 0;
    }
    return atomic && tokens.readWhole() ? PCRE2_NO_START_OPTIMIZE : 0;
}

uint32_t Pcre2Plan::untiedForOneStart(const PatternTokens& tokens)
{
    return (tokens.startSettings().matchOptions & PCRE2_NOTEMPTY_ATSTART) != 0 ? PCRE2_NO_DOTSTAR_ANCHOR : 0;
}

uint32_t Pcre2Plan::startMatchOptions(const PatternTokens& tokens)
{
    return tokens.startSettings().matchOptions;
}

bool Pcre2Plan::startsMaySplit(const PatternTokens& tokens)
{
    return tokens.readWhole() && !tokens.has(Kind::Verb) &&
           std::none_of(tokens.begin(), tokens.end(),
                        [](const Token& token) { return token.kind == Kind::Anchor && token.code == 'G'; });
}

std::vector<qsizetype> Pcre2Plan::laziesEndingAtomicGroups(const PatternTokens& tokens)
{
    using Group = PatternTokens::Group;
    std::vector<qsizetype> lazies;
    if (!tokens.readWhole())
        return lazies;
    // The opening tokens of the groups open at each token, innermost last.
    std::vector<qsizetype> open;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind == Kind::GroupOpen)
            open.push_back(i);
        else if (token.kind == Kind::GroupClose && !open.empty())
            open.pop_back();
        if (token.kind != Kind::Quantifier || token.repeat != PatternTokens::Repeat::Lazy)
            continue;
        // Whether nothing is matched after the repeat inside an atomic group: only the ends of the
        // groups around it and of their branches come before that group's end. A script run checks
        // what it took, which a longer take may pass.
        qsizetype at = tokens.significantFrom(i + 1);
        for (size_t depth = open.size(); at < tokens.size() && depth > 0;) {
            const Token& group = tokens[open[depth - 1]];
            if (group.group == Group::ScriptRun || group.group == Group::AtomicScriptRun || group.partner < 0)
                break;
            if (tokens[at].kind == Kind::Bar) {
                at = group.partner;
                continue;
            }
            if (tokens[at].kind != Kind::GroupClose)
                break;
            if (group.group == Group::Atomic) {
                lazies.push_back(i);
                break;
            }
            --depth;
            at = tokens.significantFrom(at + 1);
        }
    }
    return lazies;
}

std::vector<qsizetype> Pcre2Plan::possessiveStarsOfGroups(const PatternTokens& tokens)
{
    std::vector<qsizetype> stars;
    if (!tokens.readWhole())
        return stars;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        if (token.kind != Kind::Quantifier || token.repeat != PatternTokens::Repeat::Possessive ||
            token.least != 0 || token.most != -1)
            continue;
        // Under (?x) blanks may stand between the group and its repeat.
        qsizetype close = i - 1;
        while (close >= 0 && tokens[close].kind == Kind::Comment)
            --close;
        if (close < 0 || tokens[close].kind != Kind::GroupClose || tokens[close].partner < 0)
            continue;
        if (tokens[tokens[close].partner].number > 0)
            stars.push_back(i);
    }
    return stars;
}

std::optional<QString> Pcre2Plan::writtenForJit(const PatternTokens& tokens, Width width)
{
    if (!tokens.readWhole())
        return std::nullopt;
    const bool bytes = width == Width::Bytes;
    const QString& pattern = tokens.pattern();
    QString out;
    qsizetype copied = 0;
    const std::vector<qsizetype> lazies = laziesEndingAtomicGroups(tokens);
    const std::vector<qsizetype> stars = possessiveStarsOfGroups(tokens);
    std::vector<qsizetype> starredGroups;
    for (const qsizetype star : stars) {
        qsizetype close = star - 1;
        while (tokens[close].kind == Kind::Comment)
            --close;
        starredGroups.push_back(tokens[close].partner);
    }
    std::sort(starredGroups.begin(), starredGroups.end());
    const bool ucp = (tokens.startSettings().compileOptions & PCRE2_UCP) != 0;
    // What a token other than a class is written as, where a rule changes it.
    const auto writtenAs = [&](qsizetype i) -> std::optional<QString> {
        const Token& token = tokens[i];
        if (bytes) {
            if (std::optional<QString> written = negatedTypeInClass(tokens, token))
                return written;
            if (std::optional<QString> written = universalWrittenOut(tokens, token))
                return written;
        }
        if (std::binary_search(lazies.begin(), lazies.end(), i))
            return QStringLiteral("{%1}").arg(token.least);
        if (std::binary_search(stars.begin(), stars.end(), i))
            return QStringLiteral(")") + tokens.text(token).toString();
        if (std::binary_search(starredGroups.begin(), starredGroups.end(), i))
            return QStringLiteral("(?:") + tokens.text(token).toString();
        return noJitLeftOut(token);
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        std::optional<QString> written;
        if (token.kind == Kind::Class) {
            ClassForJit form = classForJit(tokens, token, ucp, bytes);
            if (form.unread)
                return std::nullopt;
            written = std::move(form.text);
        } else {
            written = writtenAs(i);
        }
        if (!written)
            continue;
        out += QStringView(pattern).mid(copied, token.begin - copied);
        out += *written;
        copied = token.begin + token.length;
    }
    if (copied == 0)
        return pattern;
    out += QStringView(pattern).mid(copied);
    return out;
}

QString Pcre2Plan::errorText(int errorCode)
{
    PCRE2_UCHAR16 buffer[256];
    const int length = pcre2_get_error_message_16(errorCode, buffer, sizeof(buffer) / sizeof(buffer[0]));
    if (length < 0)
        return QStringLiteral("PCRE2 error %1").arg(errorCode);
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(buffer), length);
}

Pcre2Plan::Starts Pcre2Plan::startsOf(const pcre2_code_8* code)
{
    return readStarts(code, &pcre2_pattern_info_8);
}

Pcre2Plan::Starts Pcre2Plan::startsOf(const pcre2_code_16* code)
{
    return readStarts(code, &pcre2_pattern_info_16);
}

bool Pcre2Plan::jitCompile(pcre2_code_8* code)
{
    return compileJit(code, &pcre2_jit_compile_8, &pcre2_pattern_info_8);
}

bool Pcre2Plan::jitCompile(pcre2_code_16* code)
{
    return compileJit(code, &pcre2_jit_compile_16, &pcre2_pattern_info_16);
}
