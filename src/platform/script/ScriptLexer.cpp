/*
 * Turns script source into a token list ending in an End token, a table of number values and a
 * skeleton string. The skeleton is the key prefix followed by the source with each valid number
 * replaced by one marker character for its type, so sources that differ only in numbers of the
 * same types share a skeleton. A Number token carries an index into the literal table, while an
 * Error token carries an error code and scanning continues after it. String tokens keep only their
 * position, and stringValue later extracts the text from the same source.
 */
#include "platform/script/ScriptLexer.h"

#include "platform/script/ScriptErrorCodes.h"

#include <charconv>
#include <limits>

namespace {
// Letters are judged per UTF-16 unit, so accented letters start a name but either half of a
// surrogate pair does not.
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Accepts ASCII digits only, although names may contain other Unicode digits. Number scanning
// relies on this: digitValue and the narrowing to char would give wrong results for anything else.
// A radix other than 2, 8 or 10 is treated as 16.
bool isDigitIn(QChar c, int radix)
{
    const ushort u = c.unicode();
    if (radix == 2)
        return u == '0' || u == '1';
    if (radix == 8)
        return u >= '0' && u <= '7';
    if (radix == 10)
        return u >= '0' && u <= '9';
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// The character must already have passed isDigitIn, because whatever is not 0-9 or a-f is computed
// as an upper-case hex digit.
int digitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return u - 'A' + 10;
}

// Only the source text is folded, so word must be lower-case ASCII. The test of word[k] stops at
// the terminator when the text is longer ("remark" against "rem"), and the final test rejects a
// text that is merely a prefix ("re").
bool equalsIgnoreCase(const QChar* p, int len, const char* word)
{
    for (int k = 0; k < len; ++k) {
        if (!word[k] || QChar::toLower(p[k].unicode()) != char32_t(uchar(word[k])))
            return false;
    }
    return word[len] == 0;
}
} // namespace

void ScriptLexer::lex(const QString& source, Result& out, const QString& keyPrefix)
{
    out.tokens.clear();
    out.literals.clear();
    // Buffers keep their capacity from run to run.
    out.skeleton.resize(0);
    // A marker is never longer than the number it replaces, so prefix plus source length is enough
    // for the whole skeleton.
    out.skeleton.reserve(keyPrefix.size() + source.size() + 1);
    out.skeleton.append(keyPrefix);

    const QChar* s = source.constData();
    const int n = int(source.size());
    out.skeletonUsable = true;
    // Characters 1 to 3 are the markers written in place of numbers. If the source contains one
    // itself, its skeleton could equal that of a source with a number there, so it is flagged as
    // unusable; tokens are still produced.
    for (int k = 0; k < n; ++k) {
        const ushort u = s[k].unicode();
        if (u >= 1 && u <= 3)
            out.skeletonUsable = false;
    }
    int pos = 0;
    int line = 1;
    int lineStart = 0;
    int copied = 0; // skeleton holds source[0, copied) with literals replaced

    // Reads the current line and lineStart, so a token must be pushed before nextLine moves them.
    // Columns count from 1 in UTF-16 units, a tab being one.
    auto push = [&](ScriptTok kind, ScriptOp op, int start, int len, int value = 0) {
        ScriptToken t;
        t.kind = kind;
        t.op = op;
        t.pos = start;
        t.len = len;
        t.line = line;
        t.column = start - lineStart + 1;
        t.value = value;
        out.tokens.push_back(t);
    };
    auto lineBreakAt = [&](int at) { return s[at] == QLatin1Char('\n') || s[at] == QLatin1Char('\r'); };
    // Past the line break at `at`, CR LF being one; the next line starts there.
    auto nextLine = [&](int at) {
        if (s[at] == QLatin1Char('\r') && at + 1 < n && s[at + 1] == QLatin1Char('\n'))
            ++at;
        ++at;
        ++line;
        lineStart = at;
        return at;
    };
    auto skipToLineEnd = [&] {
        while (pos < n && !lineBreakAt(pos))
            ++pos;
    };
    auto skipDigits = [&] {
        while (pos < n && isDigitIn(s[pos], 10))
            ++pos;
    };
    // Copies the text since the previous literal, then the marker: "x = 10 + 2.5" becomes "x = ",
    // marker 1, " + ", marker 3. Literals must arrive in source order for copied to stay correct.
    // The token's index is the table size before the value is appended, so the first literal gets
    // 0.
    auto addLiteral = [&](int start, int end, ScriptValue value, char marker) {
        out.skeleton.append(QStringView(s + copied, start - copied));
        out.skeleton.append(QChar(marker));
        copied = end;
        push(ScriptTok::Number, ScriptOp::None, start, end - start, int(out.literals.size()));
        out.literals.push_back(std::move(value));
    };
    auto addInteger = [&](int start, int digitsStart, int end, int radix) {
        quint64 v = 0;
        bool overflow = false;
        for (int k = digitsStart; k < end; ++k) {
            const quint64 d = quint64(digitValue(s[k]));
            // Tests before multiplying, as unsigned arithmetic would wrap silently. For
            // 18446744073709551616 the last step has v = 1844674407370955161 and d = 6; the limit
            // is 1844674407370955160, so it overflows.
            if (v > (std::numeric_limits<quint64>::max() - d) / quint64(radix))
                overflow = true;
            v = v * quint64(radix) + d;
        }
        // The range is empty for a bare "&h". Error text gets no marker and stays verbatim in the
        // skeleton.
        if (overflow || digitsStart == end) {
            push(ScriptTok::Error, ScriptOp::None, start, end - start, ScriptErrorCodes::SyntaxError);
            return;
        }
        // 9223372036854775807 is still signed; one more becomes unsigned. The different marker
        // keeps the two types from sharing a skeleton.
        if (v <= quint64(std::numeric_limits<qint64>::max()))
            addLiteral(start, end, ScriptValue::ofInt(qint64(v)), '\x01');
        else
            addLiteral(start, end, ScriptValue::ofUInt(v), '\x02');
    };

    while (pos < n) {
        const QChar c = s[pos];
        const ushort u = c.unicode();
        if (u == ' ' || u == '\t' || u == 0xA0 || u == '\f' || u == '\v') {
            ++pos;
            continue;
        }
        if (u == '\r' || u == '\n') {
            // Pushed before nextLine so that the token belongs to the line it ends. CR LF yields
            // one token.
            push(ScriptTok::Newline, ScriptOp::None, pos, 1);
            pos = nextLine(pos);
            continue;
        }
        // Must come before the operator switch, which would read "//" as two divisions. The line
        // break is left in place, so a comment still ends its statement with a Newline token.
        if (u == '\'' || (u == '/' && pos + 1 < n && s[pos + 1] == QLatin1Char('/'))) {
            skipToLineEnd();
            continue;
        }
        if (u == '#') {
            // Compiler directives other than #pragma are not part of the language.
            int end = pos + 1;
            while (end < n && isIdentPart(s[end]))
                ++end;
            if (equalsIgnoreCase(s + pos + 1, end - pos - 1, "pragma")) {
                skipToLineEnd();
                continue;
            }
            push(ScriptTok::Op, ScriptOp::Other, pos, end - pos);
            pos = end;
            continue;
        }
        if (isIdentStart(c)) {
            const int start = pos;
            while (pos < n && isIdentPart(s[pos]))
                ++pos;
            const int len = pos - start;
            if (equalsIgnoreCase(s + start, len, "rem")) {
                skipToLineEnd();
                continue;
            }
            // No Newline token is pushed for the joined break, though line numbers still advance.
            // A comment may follow the underscore; anything else makes it an ordinary name.
            if (len == 1 && u == '_') {
                // A lone underscore at the end of a line joins the next line to this one.
                int look = pos;
                while (look < n && (s[look] == QLatin1Char(' ') || s[look] == QLatin1Char('\t')))
                    ++look;
                if (look < n &&
                    (s[look] == QLatin1Char('\'') ||
                     (s[look] == QLatin1Char('/') && look + 1 < n && s[look + 1] == QLatin1Char('/')))) {
                    while (look < n && !lineBreakAt(look))
                        ++look;
                }
                if (look >= n || lineBreakAt(look)) {
                    pos = look < n ? nextLine(look) : look;
                    continue;
                }
            }
            push(ScriptTok::Ident, ScriptOp::None, start, len);
            continue;
        }
        if ((u >= '0' && u <= '9') || (u == '.' && pos + 1 < n && isDigitIn(s[pos + 1], 10))) {
            const int start = pos;
            skipDigits();
            bool isDouble = false;
            // A point counts only with a digit after it, so "1.x" gives 1, Dot and x.
            if (pos + 1 < n && s[pos] == QLatin1Char('.') && isDigitIn(s[pos + 1], 10)) {
                isDouble = true;
                ++pos;
                skipDigits();
            }
            // Looks ahead without moving pos, so "2e" or "2e+" leaves the integer 2 and the "e"
            // starts a name.
            if (pos < n && (s[pos] == QLatin1Char('e') || s[pos] == QLatin1Char('E'))) {
                int look = pos + 1;
                if (look < n && (s[look] == QLatin1Char('+') || s[look] == QLatin1Char('-')))
                    ++look;
                if (look < n && isDigitIn(s[look], 10)) {
                    isDouble = true;
                    pos = look;
                    skipDigits();
                }
            }
            if (!isDouble) {
                addInteger(start, start, pos, 10);
                continue;
            }
            char buffer[64];
            const int len = pos - start;
            if (len >= int(sizeof buffer)) {
                push(ScriptTok::Error, ScriptOp::None, start, len, ScriptErrorCodes::SyntaxError);
                continue;
            }
            for (int k = 0; k < len; ++k)
                buffer[k] = char(s[start + k].unicode());
            double value = 0;
            const auto [ptr, ec] = std::from_chars(buffer, buffer + len, value);
            // Fails for a value outside the range of double, such as 1e999.
            if (ec != std::errc() || ptr != buffer + len) {
                push(ScriptTok::Error, ScriptOp::None, start, len, ScriptErrorCodes::SyntaxError);
                continue;
            }
            addLiteral(start, pos, ScriptValue::ofDouble(value), '\x03');
            continue;
        }
        if (u == '&') {
            const int start = pos;
            int radix = 0;
            if (pos + 1 < n) {
                const ushort k = QChar::toLower(s[pos + 1].unicode());
                radix = k == 'h' ? 16 : k == 'b' ? 2 : k == 'o' ? 8 : 0;
            }
            if (radix == 0) {
                push(ScriptTok::Error, ScriptOp::None, start, 1, ScriptErrorCodes::SyntaxError);
                ++pos;
                continue;
            }
            pos += 2;
            const int digits = pos;
            while (pos < n && isDigitIn(s[pos], radix))
                ++pos;
            // A digit outside the radix right after the literal ("&b102") is an error, not two tokens.
            if (pos < n && isIdentPart(s[pos])) {
                while (pos < n && isIdentPart(s[pos]))
                    ++pos;
                push(ScriptTok::Error, ScriptOp::None, start, pos - start, ScriptErrorCodes::SyntaxError);
                continue;
            }
            addInteger(start, digits, pos, radix);
            continue;
        }
        if (u == '"') {
            const int start = pos++;
            bool closed = false;
            // Stops at a line break without consuming it, so an unclosed string spoils only its
            // own line. A doubled quote is a quote inside the text.
            while (pos < n && !lineBreakAt(pos)) {
                if (s[pos] == QLatin1Char('"')) {
                    if (pos + 1 < n && s[pos + 1] == QLatin1Char('"')) {
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    closed = true;
                    break;
                }
                ++pos;
            }
            if (closed)
                push(ScriptTok::String, ScriptOp::None, start, pos - start);
            else
                push(ScriptTok::Error, ScriptOp::None, start, pos - start, ScriptErrorCodes::EndQuoteMissing);
            continue;
        }
        // A character with no case below becomes a one-character Other token, leaving its
        // rejection to the consumer of the tokens. Two-character operators must be adjacent: "< ="
        // gives Lt and Eq.
        ScriptOp op = ScriptOp::Other;
        int len = 1;
        const ushort next = pos + 1 < n ? s[pos + 1].unicode() : 0;
        switch (u) {
        case '+':
            op = next == '=' ? (len = 2, ScriptOp::PlusEq) : ScriptOp::Plus;
            break;
        case '-':
            op = next == '=' ? (len = 2, ScriptOp::MinusEq) : ScriptOp::Minus;
            break;
        case '*':
            op = next == '=' ? (len = 2, ScriptOp::StarEq) : ScriptOp::Star;
            break;
        case '/':
            op = next == '=' ? (len = 2, ScriptOp::SlashEq) : ScriptOp::Slash;
            break;
        case '\\':
            op = ScriptOp::Backslash;
            break;
        case '^':
            op = ScriptOp::Caret;
            break;
        case '=':
            op = ScriptOp::Eq;
            break;
        case '<':
            if (next == '>')
                op = (len = 2, ScriptOp::Ne);
            else if (next == '=')
                op = (len = 2, ScriptOp::Le);
            else
                op = ScriptOp::Lt;
            break;
        case '>':
            op = next == '=' ? (len = 2, ScriptOp::Ge) : ScriptOp::Gt;
            break;
        case '(':
            op = ScriptOp::LParen;
            break;
        case ')':
            op = ScriptOp::RParen;
            break;
        case ',':
            op = ScriptOp::Comma;
            break;
        case '.':
            op = ScriptOp::Dot;
            break;
        case ':':
            op = ScriptOp::Colon;
            break;
        default:
            break;
        }
        push(ScriptTok::Op, op, pos, len);
        pos += len;
    }
    ScriptToken end;
    end.kind = ScriptTok::End;
    end.pos = n;
    end.line = line;
    end.column = n - lineStart + 1;
    out.tokens.push_back(end);
    // Adds the text after the last literal, or the whole source when there was none.
    out.skeleton.append(QStringView(s + copied, n - copied));
}

// Expects a closed String token and the source it was lexed from. The bounds drop the outer
// quotes, and each inner quote is appended once while its twin is skipped: "a""b" with length 6
// yields a"b.
QString ScriptLexer::stringValue(const QString& source, const ScriptToken& token)
{
    QString text;
    text.reserve(token.len);
    for (int k = token.pos + 1; k < token.pos + token.len - 1; ++k) {
        text.append(source[k]);
        if (source[k] == QLatin1Char('"'))
            ++k;
    }
    return text;
}
