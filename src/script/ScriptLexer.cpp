/*
 * Turns source text into tokens, numeric literals and a skeleton in one left-to-right pass. lex
 * clears the result, then picks a scanner by the character at pos until the source ends, and
 * finish closes both the token list and the skeleton. The scanners share pos, the line counters
 * and copied, which marks how much of the source the skeleton already covers. Malformed input does
 * not stop the pass: it becomes an Error token whose value is the error code. Tokens hold
 * positions, so the text of a name or string has to be read from the same source afterwards.
 */
#include "script/ScriptLexer.h"

#include "script/ScriptErrorCodes.h"

#include <QByteArray>
#include <charconv>
#include <limits>

namespace {
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool isIdentPart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Accepts ASCII digits only, unlike isIdentPart, because digitValue computes by offsets from '0',
// 'a' and 'A'. A radix other than 2, 8 or 10 is read as 16.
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

// Needs a character that isDigitIn has accepted; 'f' and 'F' both give 15.
int digitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    return u - 'A' + 10;
}

// word must be lower-case ASCII, since only the source side is lowered.
bool equalsIgnoreCase(const QChar* p, int len, const char* word)
{
    for (int k = 0; k < len; ++k) {
        // The zero test keeps k inside word: "remark" against "rem" stops at the fourth character.
        if (!word[k] || QChar::toLower(p[k].unicode()) != char32_t(uchar(word[k])))
            return false;
    }
    // Rejects a text that is only the beginning of word, such as "re" for "rem".
    return word[len] == 0;
}
} // namespace

namespace {

// The state of one pass over a source, with one scanner per kind of token. Each scanner starts at
// pos, on the first character of its kind, and leaves pos after what it consumed.
struct Scanner
{
    // Points into the source's own buffer, so the source must outlive the scanner and stay
    // unchanged.
    const QChar* s;
    int n;
    ScriptLexer::Result& out;
    int pos = 0;
    int line = 1;
    int lineStart = 0;
    int copied = 0; // skeleton holds source[0, copied) with literals replaced

    Scanner(const QString& source, ScriptLexer::Result& result)
        : s(source.constData()), n(int(source.size())), out(result)
    {
    }

    // line and lineStart must still describe the line on which the token starts. Columns count
    // UTF-16 units from 1.
    void push(ScriptTok kind, ScriptOp op, int start, int len, int value = 0)
    {
        ScriptToken t;
        t.kind = kind;
        t.op = op;
        t.pos = start;
        t.len = len;
        t.line = line;
        t.column = start - lineStart + 1;
        t.value = value;
        out.tokens.push_back(t);
    }
    void pushError(int start, int len, int code = ScriptErrorCodes::SyntaxError)
    {
        push(ScriptTok::Error, ScriptOp::None, start, len, code);
    }
    bool lineBreakAt(int at) const { return s[at] == QLatin1Char('\n') || s[at] == QLatin1Char('\r'); }
    bool commentAt(int at) const
    {
        return s[at] == QLatin1Char('\'') ||
               (s[at] == QLatin1Char('/') && at + 1 < n && s[at + 1] == QLatin1Char('/'));
    }
    // Past the line break at `at`, CR LF being one; the next line starts there.
    int nextLine(int at)
    {
        if (s[at] == QLatin1Char('\r') && at + 1 < n && s[at + 1] == QLatin1Char('\n'))
            ++at;
        ++at;
        ++line;
        lineStart = at;
        return at;
    }
    void skipToLineEnd()
    {
        // Stops on the line break, not after it, so the main loop still yields a Newline token.
        while (pos < n && !lineBreakAt(pos))
            ++pos;
    }
    void skipDigits()
    {
        while (pos < n && isDigitIn(s[pos], 10))
            ++pos;
    }

    void lineBreak()
    {
        // Pushed before nextLine, so the token belongs to the line it ends; its length is 1 even
        // for CR LF.
        push(ScriptTok::Newline, ScriptOp::None, pos, 1);
        pos = nextLine(pos);
    }

    // "#pragma" runs to the line's end; other compiler directives are not part of the language.
    void directive()
    {
        int end = pos + 1;
        while (end < n && isIdentPart(s[end]))
            ++end;
        if (equalsIgnoreCase(s + pos + 1, end - pos - 1, "pragma")) {
            skipToLineEnd();
            return;
        }
        push(ScriptTok::Op, ScriptOp::Other, pos, end - pos);
        pos = end;
    }

    // A name or keyword; "Rem" starts a comment and a lone "_" at a line's end continues the line.
    void identifier()
    {
        const int start = pos;
        // The whole run is taken before the test, so "Remark" is a name and only the complete word
        // "Rem" starts a comment.
        while (pos < n && isIdentPart(s[pos]))
            ++pos;
        const int len = pos - start;
        if (equalsIgnoreCase(s + start, len, "rem")) {
            skipToLineEnd();
            return;
        }
        if (len == 1 && s[start] == QLatin1Char('_')) {
            // A lone underscore at the end of a line joins the next line to this one.
            int look = pos;
            while (look < n && (s[look] == QLatin1Char(' ') || s[look] == QLatin1Char('\t')))
                ++look;
            if (look < n && commentAt(look)) {
                while (look < n && !lineBreakAt(look))
                    ++look;
            }
            if (look >= n || lineBreakAt(look)) {
                // No Newline token is pushed, which is what joins the two lines, while the line
                // count still advances.
                pos = look < n ? nextLine(look) : look;
                return;
            }
        }
        // Keywords come out as Ident too; telling them from names is left to whoever reads the
        // tokens.
        push(ScriptTok::Ident, ScriptOp::None, start, len);
    }

    void addLiteral(int start, int end, ScriptValue value, char marker)
    {
        // Copies the source between the previous literal and this one, then puts one marker in
        // place of the number: "x = 12 + 2.5" becomes "x = ", marker 1, " + ", marker 3.
        out.skeleton.append(QStringView(s + copied, start - copied));
        out.skeleton.append(QChar(marker));
        copied = end;
        // The literal's index is the list's size before it is appended, so this push must come
        // before push_back.
        push(ScriptTok::Number, ScriptOp::None, start, end - start, int(out.literals.size()));
        out.literals.push_back(std::move(value));
    }
    void addInteger(int start, int digitsStart, int end, int radix)
    {
        quint64 v = 0;
        bool overflow = false;
        for (int k = digitsStart; k < end; ++k) {
            const quint64 d = quint64(digitValue(s[k]));
            // Tests whether v * radix + d exceeds the maximum without overflowing itself. At the
            // last digit of 18446744073709551615 the bound is 1844674407370955161, equal to v, and
            // passes; a final 6 lowers the bound by one and fails.
            if (v > (std::numeric_limits<quint64>::max() - d) / quint64(radix))
                overflow = true;
            v = v * quint64(radix) + d;
        }
        // Equal positions mean a prefix without digits, such as a bare "&h".
        if (overflow || digitsStart == end) {
            pushError(start, end - start);
            return;
        }
        // The marker records the literal's type: 9223372036854775807 gets marker 1, and
        // 9223372036854775808, one beyond the signed range, gets marker 2.
        if (v <= quint64(std::numeric_limits<qint64>::max()))
            addLiteral(start, end, ScriptValue::ofInt(qint64(v)), '\x01');
        else
            addLiteral(start, end, ScriptValue::ofUInt(v), '\x02');
    }

    // Digits with an optional fraction and exponent: an Integer (UInt64 beyond its range) or a
    // Double.
    void decimalNumber()
    {
        const int start = pos;
        skipDigits();
        bool isDouble = false;
        // The point is taken only with a digit after it, so "1.x" stays a number, a Dot and a
        // name.
        if (pos + 1 < n && s[pos] == QLatin1Char('.') && isDigitIn(s[pos + 1], 10)) {
            isDouble = true;
            ++pos;
            skipDigits();
        }
        if (pos < n && (s[pos] == QLatin1Char('e') || s[pos] == QLatin1Char('E'))) {
            // pos moves only once an exponent digit is found: "2e5" is one Double, while "2e" is
            // the integer 2 followed by the name "e".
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
            return;
        }
        // Most literals fit the small buffer; a longer one (a value written out in full) is read too.
        const int len = pos - start;
        char small[64];
        QByteArray large;
        char* buffer = small;
        if (len > int(sizeof small)) {
            large.resize(len);
            buffer = large.data();
        }
        // The narrowing loses nothing, as only ASCII digits, a point, a sign and an e get this
        // far.
        for (int k = 0; k < len; ++k)
            buffer[k] = char(s[start + k].unicode());
        double value = 0;
        // from_chars ignores the locale, so the point is the decimal separator on any system. A
        // value beyond the range of a Double, such as 1e999, comes back with an error code.
        const auto [ptr, ec] = std::from_chars(buffer, buffer + len, value);
        if (ec != std::errc() || ptr != buffer + len) {
            pushError(start, len);
            return;
        }
        addLiteral(start, pos, ScriptValue::ofDouble(value), '\x03');
    }

    // "&h", "&b" or "&o" and the digits of that radix.
    void radixNumber()
    {
        const int start = pos;
        int radix = 0;
        if (pos + 1 < n) {
            const ushort k = QChar::toLower(s[pos + 1].unicode());
            radix = k == 'h' ? 16 : k == 'b' ? 2 : k == 'o' ? 8 : 0;
        }
        // Without a radix letter only the ampersand becomes an error, and scanning resumes right
        // after it.
        if (radix == 0) {
            pushError(start, 1);
            ++pos;
            return;
        }
        pos += 2;
        const int digits = pos;
        while (pos < n && isDigitIn(s[pos], radix))
            ++pos;
        // A digit outside the radix right after the literal ("&b102") is an error, not two tokens.
        if (pos < n && isIdentPart(s[pos])) {
            while (pos < n && isIdentPart(s[pos]))
                ++pos;
            pushError(start, pos - start);
            return;
        }
        addInteger(start, digits, pos, radix);
    }

    // A quoted text on one line, with doubled quotes inside.
    void stringLiteral()
    {
        const int start = pos++;
        bool closed = false;
        while (pos < n && !lineBreakAt(pos)) {
            if (s[pos] == QLatin1Char('"')) {
                // A doubled quote stays in the token as written; stringValue undoes it later.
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
        // An open text ends before the line break, so the error covers this line alone and the
        // next one is scanned as usual.
        if (closed)
            push(ScriptTok::String, ScriptOp::None, start, pos - start);
        else
            pushError(start, pos - start, ScriptErrorCodes::EndQuoteMissing);
    }

    // An operator or punctuation of one or two characters; anything else is ScriptOp::Other.
    void operatorToken()
    {
        const ushort u = s[pos].unicode();
        ScriptOp op = ScriptOp::Other;
        int len = 1;
        // 0 stands for the end of the source and matches none of the second characters below.
        const ushort next = pos + 1 < n ? s[pos + 1].unicode() : 0;
        switch (u) {
        case '+':
            // The comma expression sets the token's length in the same step that picks the
            // operator.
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
        // Even an unknown character is consumed, without which the loop in lex would not end.
        pos += len;
    }

    void finish()
    {
        // Has to run once, after the last token: the skeleton still lacks the source that follows
        // the last literal.
        ScriptToken end;
        end.kind = ScriptTok::End;
        end.pos = n;
        end.line = line;
        end.column = n - lineStart + 1;
        out.tokens.push_back(end);
        out.skeleton.append(QStringView(s + copied, n - copied));
    }
};

} // namespace

void ScriptLexer::lex(const QString& source, Result& out, const QString& keyPrefix)
{
    out.tokens.clear();
    out.literals.clear();
    // Buffers keep their capacity from run to run.
    out.skeleton.resize(0);
    // A marker replaces at least one character, so the skeleton cannot outgrow this reservation.
    out.skeleton.reserve(keyPrefix.size() + source.size() + 1);
    out.skeleton.append(keyPrefix);

    Scanner scan(source, out);
    const QChar* s = scan.s;
    const int n = scan.n;
    out.skeletonUsable = true;
    // Looks at the whole source, comments and strings included, because they are copied to the
    // skeleton too and a character 1 to 3 in them would pass for a marker.
    for (int k = 0; k < n; ++k) {
        const ushort u = s[k].unicode();
        if (u >= 1 && u <= 3)
            out.skeletonUsable = false;
    }

    // The order of the tests matters: comments come before operators because of "//", and a point
    // with a digit after it must be tried as a number before it can become a Dot.
    while (scan.pos < n) {
        const QChar c = s[scan.pos];
        const ushort u = c.unicode();
        if (u == ' ' || u == '\t' || u == 0xA0 || u == '\f' || u == '\v')
            ++scan.pos;
        else if (u == '\r' || u == '\n')
            scan.lineBreak();
        else if (scan.commentAt(scan.pos))
            scan.skipToLineEnd();
        else if (u == '#')
            scan.directive();
        else if (isIdentStart(c))
            scan.identifier();
        else if ((u >= '0' && u <= '9') || (u == '.' && scan.pos + 1 < n && isDigitIn(s[scan.pos + 1], 10)))
            scan.decimalNumber();
        else if (u == '&')
            scan.radixNumber();
        else if (u == '"')
            scan.stringLiteral();
        else
            scan.operatorToken();
    }
    scan.finish();
}

// Expects a closed String token of this same source, as the first and last characters are dropped
// unseen.
QString ScriptLexer::stringValue(const QString& source, const ScriptToken& token)
{
    QString text;
    text.reserve(token.len);
    for (int k = token.pos + 1; k < token.pos + token.len - 1; ++k) {
        // Keeps the first quote of a pair and skips the second, so the six characters "a""b" yield
        // the three a"b.
        text.append(source[k]);
        if (source[k] == QLatin1Char('"'))
            ++k;
    }
    return text;
}
