/*
 * Splits one line of XojoScript into tokens, gives its bytes their styles and derives the line's
 * fold level. lexLine scans the line, asks classify for the style of words and collects the
 * leading words in a StatementHead, which analyse turns into facts about blocks opened, closed or
 * divided. foldLevel combines these facts with the carry from the line above and yields the level
 * and the carry for the line below. Lines must therefore be taken from top to bottom, as that
 * carry is the sole link between them.
 */
#include "scripteditor/XojoLineLexer.h"

#include "platform/Exceptions.h"
#include "script/ScriptBuiltins.h"

#include <algorithm>
#include <cstring>

namespace {

// Longer words skip the keyword lookups and count as identifiers, so a lower-cased copy fits a
// fixed buffer on the stack.
constexpr qsizetype kLongestKeyword = 40;

bool isBlank(unsigned char c)
{
    // A zero byte in the text counts as a blank and so forms no token.
    return c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == 0;
}

bool isLineEnd(unsigned char c)
{
    return c == '\n' || c == '\r';
}

bool isDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(unsigned char c)
{
    return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Bytes of multi-byte characters (and stray bytes of invalid text) belong to names, as the
// engine lets letters of any script form names.
bool isWordStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c >= 0x80;
}

bool isWordPart(unsigned char c)
{
    return isWordStart(c) || isDigit(c);
}

unsigned char lowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// Copies a word of at most kLongestKeyword characters into lowered in lower case; false (and
// nothing copied) for a longer word.
bool lowerShortWord(const unsigned char* word, qsizetype length, char* lowered)
{
    if (length > kLongestKeyword)
        return false;
    for (qsizetype k = 0; k < length; ++k)
        lowered[k] = char(lowerAscii(word[k]));
    return true;
}

bool equalsWord(const char* lowered, qsizetype length, const char* word)
{
    // lowered has no terminating zero, so the lengths are compared first: "end" (3) does not match
    // "endif" (5).
    const auto wordLength = qsizetype(std::strlen(word));
    return length == wordLength && std::memcmp(lowered, word, size_t(length)) == 0;
}

bool isOneOf(const char* lowered, qsizetype length, std::initializer_list<const char*> words)
{
    for (const char* word : words) {
        if (equalsWord(lowered, length, word))
            return true;
    }
    return false;
}

// The first words of a statement, lower-cased, enough to tell which block it opens or closes.
struct StatementHead
{
    // Three words are enough for two modifiers and the block word, as in "Private Shared Sub".
    char words[3][kLongestKeyword + 1] = {};
    qsizetype lengths[3] = {-1, -1, -1};
    int count = 0;
    bool directive = false; // the first token is a compiler directive (held in words[0])
    bool open = true;       // still collecting: only leading words count

    void add(const char* lowered, qsizetype length)
    {
        if (!open || count == 3)
            return;
        if (length > kLongestKeyword) {
            // Closing the head keeps a later word from taking the place of the long one.
            open = false;
            return;
        }
        std::memcpy(words[count], lowered, size_t(length));
        lengths[count] = length;
        ++count;
    }
    bool is(int index, const char* word) const
    {
        return index < count && equalsWord(words[index], lengths[index], word);
    }
};

// Reads endsWithThen and continues, so lexLine has to set both before the call.
void analyse(const StatementHead& head, XojoLineFacts& facts)
{
    if (head.count == 0)
        return;
    // A directive is held alone: "#If DebugBuild Then" leaves just "#if", which opens a block
    // without a look at Then.
    if (head.directive) {
        facts.directive = true;
        if (head.is(0, "#if"))
            facts.opens = 1;
        else if (head.is(0, "#else") || head.is(0, "#elseif"))
            facts.middle = true;
        else if (head.is(0, "#endif"))
            facts.closes = 1;
        return;
    }
    // The loop stops before the last word held, so a lone "Private" is itself taken as the first
    // word.
    int word = 0;
    // "Private Function …", "Shared Sub …": the modifier comes before the block word.
    while (word + 1 < head.count && isOneOf(head.words[word], head.lengths[word],
                                            {"private", "public", "protected", "global", "shared", "static"}))
        ++word;
    const char* first = head.words[word];
    const qsizetype length = head.lengths[word];
    // The first word is enough: "End If" and "End Sub" both close one block through "end".
    if (isOneOf(first, length, {"end", "next", "wend", "loop"})) {
        facts.closes = 1;
    } else if (equalsWord(first, length, "if")) {
        // "If a Then b = 1" does not end with Then and opens nothing. "If a Then _" goes on below,
        // so it opens nothing here either; startsIf lets foldLevel decide at the statement's last
        // line.
        facts.startsIf = true;
        if (facts.endsWithThen && !facts.continues)
            facts.opens = 1;
    } else if (isOneOf(first, length, {"else", "elseif", "case", "catch", "finally"})) {
        facts.middle = true;
    } else if (isOneOf(first, length,
                       {"select", "for", "while", "do", "try", "sub", "function", "class", "module",
                        "interface", "structure", "enum", "namespace"})) {
        facts.opens = 1;
    }
}

} // namespace

// The level has to fit in the 12 bits below the flags. Level 2 with continued and pendingIf set
// gives 2 + 4096 + 8192 = 12290.
int XojoFoldCarry::pack() const
{
    return (level & XojoLineLexer::kLevelNumberMask) | (continued ? 1 << 12 : 0) | (pendingIf ? 1 << 13 : 0) |
           (commentLine ? 1 << 14 : 0);
}

// State 0 gives level 0 with no flag set.
XojoFoldCarry XojoFoldCarry::unpack(int state)
{
    XojoFoldCarry carry;
    carry.level = state & XojoLineLexer::kLevelNumberMask;
    carry.continued = (state & (1 << 12)) != 0;
    carry.pendingIf = (state & (1 << 13)) != 0;
    carry.commentLine = (state & (1 << 14)) != 0;
    return carry;
}

XojoLineLexer::XojoLineLexer()
{
    // classify looks words up in lower case, so a name matches only if it arrives here in lower
    // case.
    for (const QString& name : ScriptBuiltins::names())
        mBuiltins.insert(name.toLatin1());
}

void XojoLineLexer::setKeywords(int set, const QString& words)
{
    if (set < 0 || set >= kKeywordSets)
        throw OutOfBoundsException(QStringLiteral("There is no keyword set %1").arg(set));
    // Built aside and then moved in, so the new words replace the old set instead of adding to it.
    // Only spaces separate words.
    QSet<QByteArray> lowered;
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        lowered.insert(word.toLower().toUtf8());
    mSets[size_t(set)] = std::move(lowered);
    mTexts[size_t(set)] = words;
}

QString XojoLineLexer::keywords(int set) const
{
    if (set < 0 || set >= kKeywordSets)
        return {};
    return mTexts[size_t(set)];
}

bool XojoLineLexer::inSet(int set, const char* lowered, qsizetype length) const
{
    // The byte array borrows the caller's buffer without copying it, which is enough for the
    // length of the lookup.
    return mSets[size_t(set)].contains(QByteArray::fromRawData(lowered, length));
}

int XojoLineLexer::classify(const char* word, qsizetype length) const
{
    char lowered[kLongestKeyword];
    if (!lowerShortWord(reinterpret_cast<const unsigned char*>(word), length, lowered))
        return XojoStyle::Identifier;
    // The order of the lookups decides for a word in several sets: set 3 wins over set 0, set 0
    // over set 1, and the built-in names come last.
    if (inSet(3, lowered, length))
        return XojoStyle::Declaration;
    if (inSet(0, lowered, length)) {
        // Reached just for words of set 0; "nil" missing from that set would not become a constant
        // here.
        if (isOneOf(lowered, length, {"true", "false", "nil", "me", "self", "super"}))
            return XojoStyle::Constant;
        return XojoStyle::Keyword;
    }
    if (inSet(1, lowered, length))
        return XojoStyle::TypeName;
    if (mBuiltins.contains(QByteArray::fromRawData(lowered, length)))
        return XojoStyle::Builtin;
    return XojoStyle::Identifier;
}

// Has to recognise the same comment lines as lexLine. foldLevel opens a block on this answer and
// closes it on the next lines' commentOnly, so a difference would leave the levels unbalanced.
bool XojoLineLexer::isCommentLine(const char* s, qsizetype n)
{
    qsizetype i = 0;
    while (i < n && isBlank(static_cast<unsigned char>(s[i])))
        ++i;
    if (i >= n)
        return false;
    if (s[i] == '\'' || (s[i] == '/' && i + 1 < n && s[i + 1] == '/'))
        return true;
    // The byte after "rem" must not belong to a word: "Rem x" is a comment, "Remove" is not.
    return i + 3 <= n && lowerAscii(static_cast<unsigned char>(s[i])) == 'r' &&
           lowerAscii(static_cast<unsigned char>(s[i + 1])) == 'e' &&
           lowerAscii(static_cast<unsigned char>(s[i + 2])) == 'm' &&
           (i + 3 == n || !isWordPart(static_cast<unsigned char>(s[i + 3])));
}

// styles needs room for n bytes, and facts is overwritten completely. With carried set, the line
// goes on with the statement above.
void XojoLineLexer::lexLine(const char* text, qsizetype n, bool carried, unsigned char* styles,
                            XojoLineFacts& facts) const
{
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    facts = XojoLineFacts();
    std::fill(styles, styles + n, static_cast<unsigned char>(XojoStyle::Default));
    qsizetype end = n;
    // The bytes of the line end stay out of the scan and keep the Default style.
    while (end > 0 && isLineEnd(s[end - 1]))
        --end;

    StatementHead head;
    // The head of a continued statement stood on an earlier line, so words here must not open or
    // close a block.
    head.open = !carried;
    int tokens = 0;
    bool lastIsThen = false;
    auto paint = [&](qsizetype from, qsizetype to, int style) {
        std::fill(styles + from, styles + to, static_cast<unsigned char>(style));
    };
    // A comment adds no token, so "If a Then ' note" still ends with Then, and commentOnly is set
    // just when nothing came before.
    auto commentFrom = [&](qsizetype from) {
        paint(from, end, XojoStyle::Comment);
        if (tokens == 0)
            facts.commentOnly = true;
    };

    qsizetype i = 0;
    while (i < end) {
        const unsigned char c = s[i];
        if (isBlank(c) || isLineEnd(c)) {
            ++i;
            continue;
        }
        if (c == '\'' || (c == '/' && i + 1 < end && s[i + 1] == '/')) {
            commentFrom(i);
            break;
        }
        const qsizetype start = i;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < end) {
                if (s[i] == '"') {
                    // A doubled quote stays inside the string: "a""b" is one token, while "a""
                    // runs to the line's end and is unterminated.
                    if (i + 1 < end && s[i + 1] == '"') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                ++i;
            }
            paint(start, i, closed ? XojoStyle::String : XojoStyle::UnterminatedString);
        } else if (c == '#' && i + 1 < end && isWordStart(s[i + 1])) {
            qsizetype wordEnd = i + 1;
            while (wordEnd < end && isWordPart(s[wordEnd]))
                ++wordEnd;
            const qsizetype length = wordEnd - i;
            char lowered[kLongestKeyword + 1];
            const bool shortWord = lowerShortWord(s + i, length, lowered);
            // The copy starts at the "#", so the words of set 7 need theirs too. For other words
            // just the "#" is taken, as an operator, and the word is scanned in the next round.
            if (shortWord && (inSet(7, lowered, length) || equalsWord(lowered, length, "#else"))) {
                paint(i, wordEnd, XojoStyle::Preprocessor);
                if (tokens == 0) {
                    head.add(lowered, length);
                    head.directive = true;
                }
                i = wordEnd;
            } else {
                paint(i, i + 1, XojoStyle::Operator);
                ++i;
            }
        } else if (c == '&' && i + 1 < end && std::strchr("hHbBoOcC", char(s[i + 1])) != nullptr &&
                   s[i + 1] != 0) {
            // strchr also finds the zero that ends its string, hence the separate test for 0
            // above. "&cFF8800" is taken as the prefix and six digits; hex digits are accepted
            // after each of the prefixes.
            const bool colour = lowerAscii(s[i + 1]) == 'c';
            i += 2;
            while (i < end && isHexDigit(s[i]))
                ++i;
            paint(start, i, colour ? XojoStyle::ColorLiteral : XojoStyle::RadixNumber);
        } else if (isDigit(c) || (c == '.' && i + 1 < end && isDigit(s[i + 1]))) {
            while (i < end && isDigit(s[i]))
                ++i;
            // The dot needs a digit behind it: "1.5" is one number, while "1.x" gives a number, an
            // operator and a word.
            if (i + 1 < end && s[i] == '.' && isDigit(s[i + 1])) {
                ++i;
                while (i < end && isDigit(s[i]))
                    ++i;
            }
            if (i < end && (s[i] == 'e' || s[i] == 'E')) {
                // Looks ahead before taking the "e": "2e-3" is one number, but in "2em" the number
                // stops at "2" and "em" becomes a word.
                qsizetype look = i + 1;
                if (look < end && (s[look] == '+' || s[look] == '-'))
                    ++look;
                if (look < end && isDigit(s[look])) {
                    i = look;
                    while (i < end && isDigit(s[i]))
                        ++i;
                }
            }
            paint(start, i, XojoStyle::Number);
        } else if (isWordStart(c)) {
            while (i < end && isWordPart(s[i]))
                ++i;
            const qsizetype length = i - start;
            char lowered[kLongestKeyword + 1];
            const bool shortWord = lowerShortWord(s + start, length, lowered);
            if (shortWord && equalsWord(lowered, length, "rem")) {
                commentFrom(start);
                break;
            }
            if (length == 1 && c == '_') {
                // A lone "_" before the line's end (or a comment) joins the next line to this one.
                qsizetype look = i;
                while (look < end && isBlank(s[look]))
                    ++look;
                const bool commentAfter =
                    look < end &&
                    (s[look] == '\'' || (s[look] == '/' && look + 1 < end && s[look + 1] == '/'));
                if (look >= end || commentAfter) {
                    paint(start, i, XojoStyle::Operator);
                    facts.continues = true;
                    if (commentAfter)
                        paint(look, end, XojoStyle::Comment);
                    // The break skips the resets at the end of the loop, so "If a Then _" still
                    // reports endsWithThen; that is why analyse and foldLevel test continues as
                    // well.
                    ++tokens;
                    break;
                }
            }
            paint(start, i, classify(text + start, length));
            if (shortWord)
                head.add(lowered, length);
            else
                head.open = false;
            lastIsThen = shortWord && equalsWord(lowered, length, "then");
            ++tokens;
            // Skips the lines below, so the head stays open across a run of words.
            continue;
        } else {
            paint(i, i + 1, c < 0x20 ? XojoStyle::Default : XojoStyle::Operator);
            ++i;
        }
        // Other tokens end the head: "a = b" leaves just "a" in it, and a line that begins with a
        // literal has none.
        head.open = false;
        lastIsThen = false;
        ++tokens;
    }
    facts.blank = tokens == 0 && !facts.commentOnly;
    facts.endsWithThen = lastIsThen;
    if (!carried)
        analyse(head, facts);
}

int XojoLineLexer::foldLevel(const XojoFoldCarry& carry, const XojoLineFacts& facts, bool nextIsComment,
                             const XojoFoldOptions& options, XojoFoldCarry& next)
{
    // Levels count from 0 in here; kLevelBase is added at the end, and this limit keeps the sum
    // within the number mask.
    const int topLevel = kLevelNumberMask - kLevelBase;
    int opens = facts.opens;
    int closes = facts.closes;
    bool middle = facts.middle;
    if (facts.directive && !options.preprocessor) {
        opens = closes = 0;
        middle = false;
    }
    // For "If a _" followed by "b Then", the first line sets pendingIf and the second opens the
    // block, so the second becomes the fold header.
    if (carry.continued && carry.pendingIf && !facts.continues && facts.endsWithThen)
        opens += 1;
    // Three comment lines at level 0 get levels 0 (header), 1 and 1, and the line after them is
    // back at 0. A single comment line neither opens nor closes.
    if (options.comment && facts.commentOnly) {
        if (!carry.commentLine && nextIsComment)
            ++opens;
        else if (carry.commentLine && !nextIsComment)
            ++closes;
    }

    const int now = std::clamp(carry.level, 0, topLevel);
    // The lower bound makes a stray "End" at level 0 stay at 0 instead of pushing later lines
    // below it.
    const int after = std::clamp(now + opens - closes, 0, topLevel);
    // The line shows the level before its own change, so "End If" still belongs to the block it
    // closes.
    int shown = now;
    bool header = after > now;
    // With the body at level 1, "Else" is shown at 0 as a header while the carry stays at 1 for
    // the lines below. At level 0 there is no block to divide.
    if (middle && opens == 0 && now > 0) {
        shown = now - 1;
        header = true;
    }

    next = XojoFoldCarry();
    next.level = after;
    next.continued = facts.continues;
    // Passes through further continued lines, so an If spread over three or more lines still opens
    // its block at the last one.
    next.pendingIf = facts.continues && (facts.startsIf || (carry.continued && carry.pendingIf));
    next.commentLine = facts.commentOnly;

    // The other carry fields are kept, because lexLine needs continued even when folding is off.
    if (!options.fold) {
        next.level = 0;
        return kLevelBase;
    }
    int level = (kLevelBase + shown) | (header ? kHeaderFlag : 0);
    if (facts.blank && options.compact)
        level |= kWhiteFlag;
    return level;
}
