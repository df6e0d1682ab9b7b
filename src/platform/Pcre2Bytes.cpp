#include "platform/Pcre2Bytes.h"

#include "platform/MatchRuns.h"
#include "platform/PatternTokens.h"
#include "platform/Pcre2Regex.h"
#include "platform/Utf8Check.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace {

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// Whether the JIT compiled the code: with (*NO_JIT) in the pattern the JIT compile succeeds and
// makes no code, which pcre2_jit_match refuses on every subject.
bool jitCompile(pcre2_code_8* code)
{
    if (pcre2_jit_compile_8(code, PCRE2_JIT_COMPLETE) != 0)
        return false;
    size_t size = 0;
    pcre2_pattern_info_8(code, PCRE2_INFO_JITSIZE, &size);
    return size > 0;
}

pcre2_code_8* compileBytes(const QByteArray& bytes, uint32_t options, int& errorCode, PCRE2_SIZE& errorOffset)
{
    return pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(bytes.constData()), PCRE2_SIZE(bytes.size()),
                           options, &errorCode, &errorOffset, nullptr);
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

// Whether a \p or \P item stands for \p{Xuc}.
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

enum class ClassForm { Same, Rewritten, Unread };

// The letter a class of one letter names, [^k] or [^\x{212a}]: -1 for another class.
char32_t loneLetter(QStringView text)
{
    QStringView body = text.mid(2, text.size() - 3);
    char32_t code = 0;
    if (body.size() == 1 || (body.size() == 2 && body[0].isHighSurrogate())) {
        code = body.toUcs4().value(0);
    } else if (body.startsWith(u"\\x{") && body.endsWith(u'}')) {
        bool ok = false;
        code = char32_t(body.mid(3, body.size() - 4).toUInt(&ok, 16));
        if (!ok)
            return char32_t(-1);
    } else if (body.size() == 4 && body.startsWith(u"\\x")) {
        bool ok = false;
        code = char32_t(body.mid(2).toUInt(&ok, 16));
        if (!ok)
            return char32_t(-1);
    } else {
        return char32_t(-1);
    }
    return QChar::isLetter(code) ? code : char32_t(-1);
}

// The end of the POSIX name that starts at from in a class, as PCRE2 reads one: [: up to the
// first :], with no [: or ] before it (\] and \\ pass); from where there is none.
qsizetype posixNameEnd(QStringView text, qsizetype from)
{
    if (text.mid(from, 2) != u"[:")
        return from;
    for (qsizetype i = from + 2; i + 1 < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\\') && (text[i + 1] == QLatin1Char(']') || text[i + 1] == QLatin1Char('\\')))
            ++i;
        else if ((c == QLatin1Char('[') && text[i + 1] == QLatin1Char(':')) || c == QLatin1Char(']'))
            return from;
        else if (c == QLatin1Char(':') && text[i + 1] == QLatin1Char(']'))
            return i + 2;
    }
    return from;
}

// Whether a member of a class is [:print:], [:graph:] or the negation of one.
bool isPrintedName(QStringView item)
{
    return item == u"[:print:]" || item == u"[:graph:]" || item == u"[:^print:]" || item == u"[:^graph:]";
}

// A class for the JIT, which misreads three kinds of class:
// - one that holds \p{Xuc} and is not negated ([^\p{Xuc}] it reads right): it takes a byte that is
//   not UTF-8 for such a character, as for \p{Xuc} alone. Written as its other members or the
//   characters \p{Xuc} stands for.
// - a caseless negated class of one letter that has more than two cases, (?i)[^k] (k, K and the
//   Kelvin sign): the same. Written as any character that is not the letter.
// - under (*UCP), one where [:print:], [:graph:] or the negation of one comes before a member
//   that its table of the first 256 characters does not hold alone (\s, \w, [:punct:], a
//   character beyond them or one with a case beyond them): it leaves that member out, (*UCP)
//   [[:print:]\s] takes no CR, tab or NEL. Written with those names last, as it reads it right.
// The first two only on bytes. Unread where the class needs one of these forms and holds text
// this reading does not follow (\Q, \E).
ClassForm classForJit(const PatternTokens::Token& token, QStringView text, bool ucp, bool bytes, QString& out)
{
    if (text.size() < 2)
        return ClassForm::Same;
    const bool caseless = (token.options & PCRE2_CASELESS) != 0;
    const bool blanksSkipped = (token.options & PCRE2_EXTENDED_MORE) != 0;
    if (bytes && token.negated && caseless && text.size() > 3 && text[1] == QLatin1Char('^')) {
        if (const char32_t letter = loneLetter(text); letter != char32_t(-1)) {
            out = QStringLiteral("(?:(?!\\x{%1})(?s:.))").arg(uint(letter), 0, 16);
            return ClassForm::Rewritten;
        }
    }
    const auto isBlank = [blanksSkipped](QChar c) {
        return blanksSkipped && (c == QLatin1Char(' ') || c == QLatin1Char('\t'));
    };
    // What PCRE2 reads before the members: blanks under (?xx) and the ^ of a negated class.
    qsizetype i = 1;
    for (bool caret = false; i < text.size() - 1; ++i) {
        if (token.negated && !caret && text[i] == QLatin1Char('^'))
            caret = true;
        else if (!isBlank(text[i]))
            break;
    }
    QString others;
    QString printed;
    bool universal = false;
    bool quoted = false;
    // A printed name before another member, which the JIT misreads.
    bool misordered = false;
    // Where others ends in a - (last in the class, a member), and whether it holds a member.
    qsizetype hyphen = -1;
    bool kept = false;
    // A ] first is a member.
    if (i < text.size() - 1 && text[i] == QLatin1Char(']'))
        others += text[i++];
    while (i < text.size() - 1) {
        qsizetype next = i + 1;
        bool escape = false;
        if (const qsizetype nameEnd = posixNameEnd(text, i); nameEnd > i) {
            next = nameEnd;
        } else if (text[i] == QLatin1Char('\\') && i + 1 < text.size()) {
            const QChar letter = text[i + 1];
            quoted = quoted || letter == QLatin1Char('Q') || letter == QLatin1Char('E');
            escape = true;
            next = i + 2;
            if (letter == QLatin1Char('c'))
                next = i + 3;
            else if (i + 2 < text.size() && text[i + 2] == QLatin1Char('{') &&
                     QStringLiteral("pPxoN").contains(letter)) {
                const qsizetype end = text.indexOf(QLatin1Char('}'), i + 3);
                if (end < 0)
                    return ClassForm::Unread;
                next = end + 1;
            }
        }
        const QStringView item = text.mid(i, next - i);
        const bool taken = ucp && isPrintedName(item);
        const bool universalItem = bytes && !token.negated && escape &&
                                   (item[1] == QLatin1Char('p') || item[1] == QLatin1Char('P')) &&
                                   isUniversalName(item);
        i = next;
        if (taken || universalItem) {
            if (taken)
                printed += item;
            universal = universal || universalItem;
            // Nothing after the member left out joins what was before it (\x4 and 1, [ and
            // :alpha:]); PCRE2 skips an \E, but not before the members, where it may come before a ^.
            if (kept)
                others += QStringLiteral("\\E");
            continue;
        }
        if (isBlank(item[0])) {
            others += item;
            continue;
        }
        misordered = misordered || !printed.isEmpty();
        hyphen = item == u"-" ? others.size() : -1;
        kept = true;
        others += item;
    }
    if (!universal && !misordered)
        return ClassForm::Same;
    if (quoted)
        return ClassForm::Unread;
    if (!printed.isEmpty()) {
        // The names go last, where a - before them would make a range and a ^ first a negation.
        if (hyphen >= 0)
            others.replace(hyphen, 1, QStringLiteral("\\-"));
        qsizetype first = 0;
        while (first < others.size() && isBlank(others[first]))
            ++first;
        if (!token.negated && first < others.size() && others[first] == QLatin1Char('^'))
            others.insert(first, QLatin1Char('\\'));
        others += printed;
    }
    const QString open = token.negated ? QStringLiteral("[^") : QStringLiteral("[");
    if (!universal)
        out = open + others + QLatin1Char(']');
    else
        out = others.isEmpty()
                  ? kUniversal
                  : QStringLiteral("(?:[") + others + QStringLiteral("]|") + kUniversal + QLatin1Char(')');
    return ClassForm::Rewritten;
}

// PCRE2 10.42's JIT with invalid-UTF matching lets \D, \S and \W standing alone miss every
// character beyond ASCII (user=(\S+) takes "jos" of "josé"), though they match it inside a class.
// The pattern with each of them outside a class put in one ([\S]) means the same and matches
// right. Its \p{Xuc}, alone or in a class, takes a byte that is not UTF-8 for the start of a
// character and matches it with the bytes after it, past the subject's end; the characters it
// stands for, written out, are matched right; so are some classes it misreads (see classForJit).
// A lazy repeat that ends an atomic group is written as its count (see
// Pcre2Regex::laziesEndingAtomicGroups). (*NO_JIT) is left out: the interpreter reads a byte that
// is not UTF-8 as the end of a subject (b\z matches "ab\xff"), where the JIT's reading, that of
// every other pattern, holds. Empty when there is nothing to change, none when the reading stops
// short of the pattern's end, where one may stand. On UTF-16 text only the lazy repeats, the
// classes under (*UCP) and (*NO_JIT).
std::optional<QByteArray> jitText(const PatternTokens& tokens, bool bytes)
{
    using Kind = PatternTokens::Kind;
    if (!tokens.readWhole())
        return std::nullopt;
    const QString& pattern = tokens.pattern();
    QString out;
    qsizetype copied = 0;
    bool changed = false;
    const std::vector<qsizetype> lazies = Pcre2Regex::laziesEndingAtomicGroups(tokens);
    const bool ucp = (tokens.startSettings().compileOptions & PCRE2_UCP) != 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const PatternTokens::Token& token = tokens[i];
        const QStringView text = tokens.text(token);
        QString replaced;
        const ClassForm form =
            token.kind == Kind::Class ? classForJit(token, text, ucp, bytes, replaced) : ClassForm::Same;
        if (form == ClassForm::Unread)
            return std::nullopt;
        const bool negatedType = bytes && token.kind == Kind::Type &&
                                 (token.code == 'D' || token.code == 'S' || token.code == 'W');
        const bool universal = bytes && token.kind == Kind::Type &&
                               (token.code == 'p' || token.code == 'P') && isUniversalName(text);
        const bool noJit = token.kind == Kind::Verb && text == u"(*NO_JIT)";
        if (universal)
            replaced = kUniversal;
        if (std::binary_search(lazies.begin(), lazies.end(), i))
            replaced = QStringLiteral("{%1}").arg(token.least);
        if (!negatedType && !noJit && replaced.isEmpty())
            continue;
        out += QStringView(pattern).mid(copied, token.begin - copied);
        if (negatedType) {
            out += QLatin1Char('[');
            out += text;
            out += QLatin1Char(']');
        } else {
            out += replaced;
        }
        copied = token.begin + token.length;
        changed = true;
    }
    if (!changed)
        return QByteArray();
    out += QStringView(pattern).mid(copied);
    return out.toUtf8();
}

// The pattern without UTF-8, where that means the same on ASCII subjects: its text is ASCII (a
// character beyond it would be its bytes one by one), names no verb such as (*UTF) and no script
// run, and compiles (\x{100} and up, \N{U+...} do not); and with the same groups, and JIT code.
pcre2_code_8* asciiFormOf(const QByteArray& bytes, const PatternTokens& tokens, uint32_t options,
                          int captures)
{
    using Group = PatternTokens::Group;
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return nullptr;
    if (!tokens.readWhole() || tokens.has(PatternTokens::Kind::Verb) ||
        std::any_of(tokens.begin(), tokens.end(), [](const PatternTokens::Token& token) {
            return token.kind == PatternTokens::Kind::GroupOpen &&
                   (token.group == Group::ScriptRun || token.group == Group::AtomicScriptRun);
        }))
        return nullptr;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_8* code =
        compileBytes(bytes, options & ~(PCRE2_UTF | PCRE2_MATCH_INVALID_UTF), errorCode, errorOffset);
    if (!code)
        return nullptr;
    uint32_t count = 0;
    pcre2_pattern_info_8(code, PCRE2_INFO_CAPTURECOUNT, &count);
    if (int(count) != captures || !jitCompile(code)) {
        pcre2_code_free_8(code);
        return nullptr;
    }
    return code;
}

// Where PCRE2 ties the code's starts: to the start offset, and to the subject's and lines' starts.
std::pair<bool, bool> startsTiedTo(const pcre2_code_8* code)
{
    uint32_t options = 0;
    uint32_t firstCode = 0;
    pcre2_pattern_info_8(code, PCRE2_INFO_ALLOPTIONS, &options);
    pcre2_pattern_info_8(code, PCRE2_INFO_FIRSTCODETYPE, &firstCode);
    return {(options & PCRE2_ANCHORED) != 0, firstCode == 2};
}

// The code compiled from the same bytes with PCRE2_NO_DOTSTAR_ANCHOR, where that unties its
// starts. jit: JIT-compiled where the tied code is, as the two must read a byte that is not UTF-8
// alike (the interpreter ends a subject before one, where \Z and $ match); jitted tells.
pcre2_code_8* untiedFormOf(const QByteArray& bytes, uint32_t options, const pcre2_code_8* code, bool jit,
                           bool& jitted)
{
    jitted = false;
    if ((options & (PCRE2_LITERAL | PCRE2_NO_DOTSTAR_ANCHOR)) != 0)
        return nullptr;
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_8* untied = compileBytes(bytes, options | PCRE2_NO_DOTSTAR_ANCHOR, errorCode, errorOffset);
    if (untied && startsTiedTo(untied) == startsTiedTo(code)) {
        pcre2_code_free_8(untied);
        return nullptr;
    }
    jitted = untied && jit && jitCompile(untied);
    return untied;
}

} // namespace

std::shared_ptr<const Pcre2Bytes> Pcre2Bytes::compile(const QString& pattern, uint32_t extraOptions, bool jit,
                                                      bool asciiForm)
{
    const QByteArray bytes = pattern.toUtf8();
    const PatternTokens tokens(pattern, PatternTokens::runtimeVersion(), extraOptions);
    const uint32_t options = kBaseOptions | PCRE2_USE_OFFSET_LIMIT | Pcre2Regex::addedOptions(tokens) |
                             Pcre2Regex::everyStartOptions(tokens) | extraOptions;
    const bool splitsStarts = (options & PCRE2_LITERAL) != 0 || Pcre2Regex::startsMaySplit(tokens);
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    pcre2_code_8* code = compileBytes(bytes, options, errorCode, errorOffset);
    if (!code) {
        // Report the offset in characters of the pattern as the user typed it.
        const qsizetype charOffset = QString::fromUtf8(bytes.left(qsizetype(errorOffset))).size();
        throw RegexException(Pcre2Regex::errorText(errorCode) + QStringLiteral(" at offset ") +
                             QString::number(charOffset));
    }
    // The bytes the code that runs was compiled from.
    QByteArray compiled = bytes;
    bool jitted = false;
    if (jit && (options & PCRE2_LITERAL) == 0) {
        // Only the JIT runs a rewritten pattern; without it the interpreter, which matches right,
        // runs the one typed.
        const std::optional<QByteArray> source = jitSource(tokens);
        if (!source) {
            jit = false;
        } else if (*source != bytes) {
            pcre2_code_8* jitCode = compileBytes(*source, options, errorCode, errorOffset);
            if (jitCode && jitCompile(jitCode)) {
                pcre2_code_free_8(code);
                code = jitCode;
                compiled = *source;
                jitted = true;
            } else {
                pcre2_code_free_8(jitCode);
            }
            jit = jitted;
        }
    }
    jitted = jitted || (jit && jitCompile(code));
    // A literal pattern has no settings at its start.
    const uint32_t matchOptions = (options & PCRE2_LITERAL) != 0 ? 0 : tokens.startSettings().matchOptions;
    // An anchored code tries its start offset alone, which a run would move: PCRE2 takes some
    // patterns for anchored that are not, (?(?!)|\A){0}x among them, and its reading holds.
    std::shared_ptr<Pcre2Bytes> result(
        new Pcre2Bytes(pattern, code, jitted, splitsStarts && !startsTiedTo(code).first, matchOptions));
    result->mUntiedCode = untiedFormOf(compiled, options, code, jitted, result->mUntiedJit);
    // Without the JIT both forms run in the interpreter, which gains little from it.
    if (asciiForm && jitted && (options & PCRE2_LITERAL) == 0)
        result->mAsciiCode = asciiFormOf(compiled, tokens, options, result->captureCount());
    return result;
}

std::optional<QByteArray> Pcre2Bytes::jitSource(const PatternTokens& tokens, bool bytes)
{
    std::optional<QByteArray> rewritten = jitText(tokens, bytes);
    if (rewritten && rewritten->isEmpty())
        return tokens.pattern().toUtf8();
    return rewritten;
}

Pcre2Bytes::Pcre2Bytes(QString pattern, pcre2_code_8* code, bool jit, bool splitsStarts,
                       uint32_t matchOptions)
    : mPattern(std::move(pattern)), mCode(code), mJit(jit), mSplitsStarts(splitsStarts),
      mMatchOptions(matchOptions)
{
}

int Pcre2Bytes::captureCount() const
{
    uint32_t count = 0;
    pcre2_pattern_info_8(mCode, PCRE2_INFO_CAPTURECOUNT, &count);
    return int(count);
}

Pcre2Bytes::~Pcre2Bytes()
{
    pcre2_code_free_8(mUntiedCode);
    pcre2_code_free_8(mAsciiCode);
    pcre2_code_free_8(mCode);
}

Pcre2BytesMatcher::Pcre2BytesMatcher(std::shared_ptr<const Pcre2Bytes> regex) : mRegex(std::move(regex))
{
    if (!mRegex)
        throw NilObjectException(QStringLiteral("Pcre2BytesMatcher needs a compiled pattern"));
    mData = pcre2_match_data_create_from_pattern_8(mRegex->code(), nullptr);
    mContext = pcre2_match_context_create_8(nullptr);
    if (mRegex->isJitCompiled()) {
        mJitStack = pcre2_jit_stack_create_8(32 * 1024, 4 * 1024 * 1024, nullptr);
        pcre2_jit_stack_assign_8(mContext, nullptr, mJitStack);
    }
    mOvector = pcre2_get_ovector_pointer_8(mData);
    mMatchOptions = mRegex->matchOptions();
    chooseDirectCode();
}

void Pcre2BytesMatcher::chooseDirectCode()
{
    // matchCode's runs need a stop to ask and a pattern whose result they keep.
    const bool inRuns = mStop && mRegex->splitsStarts();
    mDirectCode = mRegex->isJitCompiled() && !inRuns ? mRegex->code() : nullptr;
}

Pcre2BytesMatcher::~Pcre2BytesMatcher()
{
    pcre2_jit_stack_free_8(mJitStack);
    pcre2_match_context_free_8(mContext);
    pcre2_match_data_free_8(mData);
}

int Pcre2BytesMatcher::matchOnce(pcre2_code_8* code, const char* subject, size_t length, size_t startOffset,
                                 uint32_t options)
{
    const auto* units = reinterpret_cast<PCRE2_SPTR8>(subject);
    const bool jit = code == mRegex->untiedCode() ? mRegex->isUntiedJitCompiled() : mRegex->isJitCompiled();
    return jit ? pcre2_jit_match_8(code, units, length, startOffset, options | mMatchOptions, mData, mContext)
               : pcre2_match_8(code, units, length, startOffset, options, mData, mContext);
}

int Pcre2BytesMatcher::matchCode(pcre2_code_8* code, const char* subject, size_t length, size_t startOffset,
                                 uint32_t options)
{
    if (!MatchRuns::cuts(mStop, mRegex->splitsStarts(), qint64(length - startOffset), 1))
        return matchOnce(code, subject, length, startOffset, options);
    return MatchRuns::match(
        qint64(length), qint64(startOffset), 1, mStop,
        [&](qint64 k) { return isContinuationByte(subject[k]); },
        [&](PCRE2_SIZE limit) { pcre2_set_offset_limit_8(mContext, limit); },
        [&](qint64 from) { return matchOnce(code, subject, length, size_t(from), options); });
}

int Pcre2BytesMatcher::matchAfterInvalidBytes(pcre2_code_8* code, const char* subject, size_t length,
                                              size_t startOffset, uint32_t options)
{
    // Over many lines a tied code tries every line's start after the one asked for, which may lie
    // past the first match: the untied code tries each start in order.
    if (std::memchr(subject + startOffset, '\n', length - startOffset))
        return matchCode(mRegex->untiedCode(), subject, length, startOffset, options);
    // Within one line . takes every character up to such a byte: where a match begins inside a run
    // of UTF-8, one begins at its start. So the starts after those bytes are all there is to try.
    for (qint64 at = Utf8Check::firstInvalid(subject, qint64(startOffset), qint64(length)); at >= 0;
         at = Utf8Check::firstInvalid(subject, at, qint64(length))) {
        ++at;
        if (mStop && mStop())
            throw CancelledException(QStringLiteral("The search was cancelled"));
        const int rc = matchOnce(code, subject, length, size_t(at), options);
        if (rc != PCRE2_ERROR_NOMATCH)
            return rc;
    }
    return PCRE2_ERROR_NOMATCH;
}

bool Pcre2BytesMatcher::matched(int rc) const
{
    if (rc >= 0)
        return true;
    if (rc == PCRE2_ERROR_NOMATCH)
        return false;
    throw Pcre2MatchError(rc);
}

bool Pcre2BytesMatcher::match(const char* subject, size_t length, size_t startOffset, uint32_t options,
                              bool ascii)
{
    if (startOffset > length)
        return false;
    pcre2_code_8* code = ascii && mRegex->asciiCode() ? mRegex->asciiCode() : mRegex->code();
    if (ascii || !mRegex->untiedCode())
        return matched(matchCode(code, subject, length, startOffset, options));
    // A tied code's runs of starts on a long subject try starts within a run of UTF-8, which a byte
    // that is not UTF-8 before them can make match later than the first match: only a subject of
    // UTF-8 is matched in runs, as any other pattern.
    if (MatchRuns::cuts(mStop, mRegex->splitsStarts(), qint64(length - startOffset), 1) &&
        Utf8Check::isValid(subject + startOffset, qint64(length - startOffset)))
        return matched(matchCode(code, subject, length, startOffset, options));
    // Most subjects are UTF-8, where the tied starts are the only ones that can match: the bytes
    // are looked at only where those do not, or where a match begins at a later line's start.
    const int rc = matchOnce(code, subject, length, startOffset, options);
    if (rc == PCRE2_ERROR_NOMATCH)
        return matched(matchAfterInvalidBytes(code, subject, length, startOffset, options));
    const qint64 begun = rc >= 0 ? qint64(pcre2_get_startchar_8(mData)) : qint64(startOffset);
    if (begun > qint64(startOffset) && Utf8Check::firstInvalid(subject, qint64(startOffset), begun) >= 0)
        return matched(matchCode(mRegex->untiedCode(), subject, length, startOffset, options));
    return matched(rc);
}

bool Pcre2BytesMatcher::matchTiedInRuns(const char* subject, size_t length, size_t startOffset)
{
    return matched(matchCode(mRegex->code(), subject, length, startOffset, 0));
}
