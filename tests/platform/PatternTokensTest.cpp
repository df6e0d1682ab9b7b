/*
 * Checks how PatternTokens cuts a PCRE2 pattern into tokens, class items, start settings and
 * capture groups. The first tests turn the tokens into short words and compare them with tables,
 * for a release named in the test, so the installed library does not matter there. The later ones
 * compile the same patterns through Compiled and compare the reading with what the PCRE2 in use
 * matches, counts or refuses. A reading that cannot go on ends in an Unknown token, and readWhole
 * tells the two outcomes apart.
 */
#include "platform/PatternTokens.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <string>

namespace {

using Kind = PatternTokens::Kind;
using Group = PatternTokens::Group;
using Repeat = PatternTokens::Repeat;
using Token = PatternTokens::Token;

// The two releases on either side of the change in how braces are read; tests that name one of
// them give the same result whichever PCRE2 is installed.
constexpr PatternTokens::Version k1042{10, 42};
constexpr PatternTokens::Version k1043{10, 43};

// Gives the letters in the order of the table below, not in the order typed, and the expected
// strings rely on it: what (?^s) turns off comes out as imnxX. An option that is not in the table
// leaves no trace.
QString optionLetters(uint32_t options)
{
    QString letters;
    const std::pair<uint32_t, char> names[] = {
        {PCRE2_CASELESS, 'i'}, {PCRE2_MULTILINE, 'm'}, {PCRE2_NO_AUTO_CAPTURE, 'n'},
        {PCRE2_DOTALL, 's'},   {PCRE2_EXTENDED, 'x'},  {PCRE2_EXTENDED_MORE, 'X'},
        {PCRE2_UNGREEDY, 'U'}, {PCRE2_DUPNAMES, 'J'},
    };
    for (const auto& [option, letter] : names)
        if (options & option)
            letters += QLatin1Char(letter);
    return letters;
}

// Different spellings of one kind share a word: (?<n>, (?'n' and (?P<n> all give (name, and (*pla:
// gives the same as (?=.
QString groupName(Group group)
{
    switch (group) {
    case Group::Capturing:
        return QStringLiteral("(");
    case Group::NonCapturing:
        return QStringLiteral("(?:");
    case Group::Named:
        return QStringLiteral("(name");
    case Group::Atomic:
        return QStringLiteral("(?>");
    case Group::Lookahead:
        return QStringLiteral("(?=");
    case Group::NegativeLookahead:
        return QStringLiteral("(?!");
    case Group::Lookbehind:
        return QStringLiteral("(?<=");
    case Group::NegativeLookbehind:
        return QStringLiteral("(?<!");
    case Group::NonAtomicLookahead:
        return QStringLiteral("(?*");
    case Group::NonAtomicLookbehind:
        return QStringLiteral("(?<*");
    case Group::Options:
        return QStringLiteral("(opt");
    case Group::Conditional:
        return QStringLiteral("(if");
    case Group::BranchReset:
        return QStringLiteral("(?|");
    case Group::ScriptRun:
        return QStringLiteral("(sr");
    case Group::AtomicScriptRun:
        return QStringLiteral("(asr");
    }
    // Reached only by a value that no case names; its word would then be empty and the comparison
    // with the table would fail.
    return QString();
}

// The plus sign is written even when nothing is turned on, so (?-i) reads +-i, while the minus
// part is left out when nothing is turned off. A single x also turns off the doubled one: (?x)
// gives +x-X and (?xx) gives +xX.
QString change(const Token& token)
{
    QString text = QStringLiteral("+") + optionLetters(token.set);
    if (token.unset)
        text += QStringLiteral("-") + optionLetters(token.unset);
    return text;
}

// One token as a short word: 'a' a character as typed, "a" one escaped or quoted (U+hhhh beyond
// printable ASCII), then i when caseless; [^dh]4 a class, negated, holding \d and \h, of up to 4
// bytes; {0,-1}? a lazy quantifier without bound.
QString describe(const Token& token)
{
    switch (token.kind) {
    case Kind::Literal: {
        // Four hex digits are the least, not the most: é becomes U+00e9 and the emoji U+1f600. The
        // blank counts as printable and stands as itself between the quotes.
        const QString character = token.code >= ' ' && token.code < 0x7F
                                      ? QString(QChar(char16_t(token.code)))
                                      : QStringLiteral("U+%1").arg(uint(token.code), 4, 16, QLatin1Char('0'));
        // The kind of quote is what tells a typed dot in a{.. from an escaped one: \. gives "."
        // with double quotes, while an unescaped dot is a token of kind Dot.
        const QString quote = token.asWritten ? QStringLiteral("'") : QStringLiteral("\"");
        return quote + character + quote +
               ((token.options & PCRE2_CASELESS) ? QStringLiteral("i") : QString());
    }
    case Kind::Dot:
        return QStringLiteral(".");
    case Kind::Type:
        // Only the letter is shown, so \pL and \p{Lu} both read \p, and the property itself is not
        // compared.
        return QStringLiteral("\\") + QChar(char16_t(token.code));
    case Kind::Class: {
        QString types;
        // The fixed order of the letters makes the word independent of the order in the class.
        // Plain members and POSIX names are not listed.
        for (const char letter : {'d', 'D', 's', 'S', 'w', 'W', 'h', 'H', 'v', 'V', 'p', 'P'})
            if (token.holds(letter))
                types += QLatin1Char(letter);
        // The width is a bound and not an exact size: [é] gives 4 although é takes two bytes in
        // UTF-8. With (?i), [a-j] stays at 1 but [a-z] goes to 4, because k and s have case
        // partners beyond ASCII.
        return QStringLiteral("[%1%2]%3")
            .arg(token.negated ? QStringLiteral("^") : QString(), types)
            .arg(token.widest);
    }
    case Kind::GroupOpen:
        // A group that sets options, as (?i:a), shows the change in its opening word, "(opt+i",
        // while (?i) alone is an OptionSetting and has no closing word.
        return groupName(token.group) + (token.group == Group::Options ? change(token) : QString());
    case Kind::GroupClose:
        return QStringLiteral(")");
    case Kind::Bar:
        return QStringLiteral("|");
    case Kind::Quantifier:
        // Laziness is shown as it works out, not as typed: under (?U) a plain a+ gets the ? and
        // a+? does not.
        return QStringLiteral("{%1,%2}%3")
            .arg(token.least)
            .arg(token.most)
            .arg(token.repeat == Repeat::Lazy         ? QStringLiteral("?")
                 : token.repeat == Repeat::Possessive ? QStringLiteral("+")
                                                      : QString());
    case Kind::Anchor:
        return (token.code == '^' || token.code == '$' ? QString() : QStringLiteral("\\")) +
               QChar(char16_t(token.code));
    case Kind::BackReference:
        return QStringLiteral("ref");
    case Kind::Call:
        return QStringLiteral("call");
    case Kind::OptionSetting:
        return QStringLiteral("opt") + change(token);
    case Kind::Verb:
        return QStringLiteral("verb");
    case Kind::Callout:
        return QStringLiteral("callout");
    case Kind::Comment:
        return QStringLiteral("#");
    // Stands for the rest of the pattern from the place where the reading gave up, so in the
    // tables it comes last.
    case Kind::Unknown:
        return QStringLiteral("??");
    }
    return QString();
}

// One blank between words, and an empty string for a pattern without tokens. A literal blank still
// shows, because it is quoted.
std::string describe(const PatternTokens& tokens)
{
    QStringList words;
    for (const Token& token : tokens)
        words.append(describe(token));
    return words.join(QLatin1Char(' ')).toStdString();
}

} // namespace

TEST(PatternTokens, EachItemIsReadAsPcre2ReadsIt)
{
    struct Case
    {
        const char* pattern;
        const char* tokens;
    };
    // The backslashes are doubled for C++, so "\\." here is the pattern \. of two characters. An
    // example of how tokens bind: in a+\Q\E?b+\Qc\E? the empty quote does not part the first +
    // from its ?, so a is repeated lazily; the second quote holds c, so b+ stays greedy and the
    // last ? makes c optional.
    const Case cases[] = {
        {"ab", "'a' 'b'"},
        {"a.b", "'a' . 'b'"},
        {"\u00e9\U0001F600", "'U+00e9' 'U+1f600'"},
        // Escapes of punctuation, of characters and of their codes.
        {"\\.\\\\\\]", "\".\" \"\\\" \"]\""},
        {"\\t\\n\\e\\a\\f\\r", "\"U+0009\" \"U+000a\" \"U+001b\" \"U+0007\" \"U+000c\" \"U+000d\""},
        {"\\x41\\x4\\x\\x{263A}\\x{0041}", "\"A\" \"U+0004\" \"U+0000\" \"U+263a\" \"A\""},
        {"\\o{101}\\N{U+41}\\0\\012\\0123", "\"A\" \"A\" \"U+0000\" \"U+000a\" \"U+000a\" '3'"},
        {"\\cA\\ca\\c;\\c\\", "\"U+0001\" \"U+0001\" \"{\" \"U+001c\""},
        // A number after a backslash is a reference below 10, from 8 or 9 on, or when as many groups
        // come before it; else up to three octal digits.
        {"\\1", "ref"},
        {"\\81", "ref"},
        {"\\12", "\"U+000a\""},
        {"\\129", "\"U+000a\" '9'"},
        {"(a)\\11", "( 'a' ) \"U+0009\""},
        {"(?|(a)|(b)(c))\\2", "(?| ( 'a' ) | ( 'b' ) ( 'c' ) ) ref"},
        {"\\g1\\g{-1}\\g{name}\\k<n>\\k'n'\\k{n}(?P=n)", "ref ref ref ref ref ref ref"},
        {"\\g<1>\\g'n'(?R)(?1)(?-1)(?+1)(?&n)(?P>n)", "call call call call call call call call"},
        // Types and anchors.
        {"\\d\\D\\s\\S\\w\\W\\h\\H\\v\\V\\R\\N\\X\\C\\pL\\p{Lu}\\P{^L}",
         "\\d \\D \\s \\S \\w \\W \\h \\H \\v \\V \\R \\N \\X \\C \\p \\p \\P"},
        {"^\\A\\b\\B\\G\\K\\z\\Z$", "^ \\A \\b \\B \\G \\K \\z \\Z $"},
        // Quantifiers, lazy and possessive, the ? or + after comments too.
        {"a?b*c+d??e*+f{2}g{2,}h{2,3}?",
         "'a' {0,1} 'b' {0,-1} 'c' {1,-1} 'd' {0,1}? 'e' {0,-1}+ 'f' {2,2} 'g' "
         "{2,-1} 'h' {2,3}?"},
        {"a+(?#x)?b(?#y)+", "'a' {1,-1}? 'b' # {1,-1}"},
        {"(?U)a+b+?", "opt+U 'a' {1,-1}? 'b' {1,-1}"},
        // Braces that are no repeat are text.
        {"a{b{1,x}c{", "'a' '{' 'b' '{' '1' ',' 'x' '}' 'c' '{'"},
        {"{2}", "??"},
        {"a{,}b{}", "'a' '{' ',' '}' 'b' '{' '}'"},
        // \Q...\E, inside and outside classes.
        {"\\Qa.*\\E+", "# \"a\" \".\" \"*\" # {1,-1}"},
        {"a\\Q\\E*", "'a' # # {0,-1}"},
        {"a+\\Q\\E?b+\\Qc\\E?", "'a' {1,-1}? 'b' {1,-1} # \"c\" # {0,1}"},
        {"\\Qa\\\\E", "# \"a\" \"\\\" #"},
        {"\\Qab", "# \"a\" \"b\""},
        {"a\\E+", "'a' # {1,-1}"},
        // Classes: a ] first is a member, POSIX names, ranges, escapes; what they can match.
        {"[]a][^]a][a-z0-9_][[:alpha:][:^digit:]]", "[]1 [^]4 []1 []4"},
        {"[\\d\\s\\w][\\h][\\S][\\p{L}][\u00e9]", "[dsw]1 [h]4 [S]4 [p]4 []4"},
        {"[\\Q]\\E][\\E^a][\\]\\\\][a\\-z][-a][a-]", "[]1 [^]4 []1 []1 []1 []1"},
        {"(?i)[a-j][a-z][0-9]", "opt+i []1 []4 []1"},
        {"[\\x{41}-\\x{5a}\\101\\b\\8]", "[]1"},
        // Groups.
        {"(a)(?:b)(?<n>c)(?'m'd)(?P<o>e)(?>f)",
         "( 'a' ) (?: 'b' ) (name 'c' ) (name 'd' ) (name 'e' ) (?> 'f' )"},
        {"(?=a)(?!b)(?<=c)(?<!d)(?*e)(?<*f)",
         "(?= 'a' ) (?! 'b' ) (?<= 'c' ) (?<! 'd' ) (?* 'e' ) (?<* 'f' )"},
        {"(*pla:a)(*negative_lookbehind:b)(*atomic:c)(*sr:d)(*napla:e)",
         "(?= 'a' ) (?<! 'b' ) (?> 'c' ) (sr 'd' ) (?* 'e' )"},
        {"(?(1)a|b)(?(<n>)c)(?(R)d)(?(DEFINE)e)(?(VERSION>=10.4)f)",
         "(if 'a' | 'b' ) (if 'c' ) (if 'd' ) (if 'e' ) (if 'f' )"},
        {"(?(?=a)b|c)", "(if (?= 'a' ) 'b' | 'c' )"},
        // Options: where they hold, (?^), x and xx, a group's own.
        {"(?i)a(?-i)b(?^s)c", "opt+i 'a'i opt+-i 'b' opt+s-imnxX 'c'"},
        {"(a(?i)b|c)d", "( 'a' opt+i 'b'i | 'c'i ) 'd'"},
        {"(?i:a)b(?s-m:c)", "(opt+i 'a'i ) 'b' (opt+s-m 'c' )"},
        {"(?x)a b#c\nd\\ e[ f]", "opt+x-X 'a' # 'b' # 'd' \" \" 'e' []1"},
        {"(?xx)[ a]a #\n+", "opt+xX []1 'a' # # {1,-1}"},
        {"(?x)a+ ?", "opt+x-X 'a' {1,-1}?"},
        {"(?n)(a)(?<n>b)\\1", "opt+n (?: 'a' ) (name 'b' ) ref"},
        // Verbs, settings at the start, callouts, comments.
        {"(*UTF)(*LIMIT_MATCH=10)(*CRLF)a(*COMMIT)(*MARK:x)(*:y)(*SKIP)(*ACCEPT)?",
         "verb verb verb 'a' verb verb verb verb verb {0,1}"},
        {"(?C)(?C12)(?C'a''b')(?C{c})a(?#x)b", "callout callout callout callout 'a' # 'b'"},
        // What PCRE2 refuses, or this reading cannot tell, ends the reading.
        {"a(b", "'a' ??"},
        {"a)b", "'a' ??"},
        {"[ab", "??"},
        {"a**", "'a' {0,-1} ??"},
        {"\\i", "??"},
        {"\\x{zz}", "??"},
        {"\\x{ 41}", "??"},
        {"\\c\u00e9", "??"},
        {"(?Q)", "??"},
        {"a(*UTF)", "'a' ??"},
        {"(*FOO)", "??"},
        {"(*scan_substring:(1)a)", "??"},
        {"[[:foo:]]", "??"},
        {"[z-a]", "??"},
        {"[\\d-z]", "??"},
        {"[:alpha:]", "??"},
        {"[[:<:]]", "??"},
        {"x{3,2}", "'x' ??"},
        {"x{70000}", "'x' ??"},
        {"^*", "^ ??"},
        {"(?i)+", "opt+i ??"},
        {"(?(?:a)b)", "(if ??"},
        {"(?<1a>x)", "??"},
        {"(?<\u00e9>x)", "??"},
    };
    // The release is given explicitly because several rows, such as a{,}b{}, lie close to the
    // braces whose meaning depends on it.
    for (const Case& c : cases)
        EXPECT_EQ(describe(PatternTokens(QString::fromUtf8(c.pattern), k1042)), c.tokens) << c.pattern;
}

TEST(PatternTokens, BracesAreReadAsTheReleaseReadsThem)
{
    // Before 10.43 {,n} and braces with blanks are text; from 10.43 on they are repeats.
    struct Case
    {
        const char* pattern;
        const char* before;
        const char* later;
    };
    // In a{,3}?b the older reading has text up to the brace, so the ? makes that brace optional;
    // the newer one has a repeat, so the ? makes it lazy. In a{2}{,3} and ({,3}) the newer reading
    // finds a repeat with nothing it may repeat, and stops.
    const Case cases[] = {
        {"a{,3}", "'a' '{' ',' '3' '}'", "'a' {0,3}"},
        {"a{ 2 , 3 }", "'a' '{' ' ' '2' ' ' ',' ' ' '3' ' ' '}'", "'a' {2,3}"},
        {"x{2, 3}y", "'x' '{' '2' ',' ' ' '3' '}' 'y'", "'x' {2,3} 'y'"},
        {"x{\t2}", "'x' '{' 'U+0009' '2' '}'", "'x' {2,2}"},
        {"x{2 ,}", "'x' '{' '2' ' ' ',' '}'", "'x' {2,-1}"},
        {"a{,3}?b", "'a' '{' ',' '3' '}' {0,1} 'b'", "'a' {0,3}? 'b'"},
        {"\\d{,2}", "\\d '{' ',' '2' '}'", "\\d {0,2}"},
        {"\\N{,2}", "??", "\\N {0,2}"},
        {"a{2}{,3}", "'a' {2,2} '{' ',' '3' '}'", "'a' {2,2} ??"},
        {"({,3})", "( '{' ',' '3' '}' )", "( ??"},
        // Text in both.
        {"a{,}b{}", "'a' '{' ',' '}' 'b' '{' '}'", "'a' '{' ',' '}' 'b' '{' '}'"},
        {"a{x}", "'a' '{' 'x' '}'", "'a' '{' 'x' '}'"},
        {"a{2,3", "'a' '{' '2' ',' '3'", "'a' '{' '2' ',' '3'"},
        // Braces of counts and blanks that fit no repeat: text before 10.43, not certainly after.
        {"a{1,2,3}", "'a' '{' '1' ',' '2' ',' '3' '}'", "'a' ??"},
        {"a{ }", "'a' '{' ' ' '}'", "'a' ??"},
    };
    for (const Case& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        EXPECT_EQ(describe(PatternTokens(pattern, k1042)), c.before) << c.pattern;
        EXPECT_EQ(describe(PatternTokens(pattern, k1043)), c.later) << c.pattern;
        // A higher major number counts as later even though its minor, 0, is below 43; comparing
        // the minors alone would read this as an old release.
        EXPECT_EQ(describe(PatternTokens(pattern, PatternTokens::Version{11, 0})), c.later) << c.pattern;
    }
}

// The pieces of a class in order, as PCRE2 reads them: what stands before its members (blanks under
// (?xx), the ^ of a negation, \E), each member, the - of a range, quotes; together they are the
// class's text between its brackets.
TEST(PatternTokens, TheItemsOfAClassAreThoseOfPcre2sReading)
{
    using Item = PatternTokens::ClassItem;
    struct Case
    {
        const char* pattern;
        const char* items;
    };
    // The same sign can be a different item by its place: ^ negates in [\E^a] but is a member
    // after the quote in [\Q]-\E^]. A blank is skipped under (?xx) and a member under (?x).
    const Case cases[] = {
        {"[a-z0]", "a - z 0"},
        {"[]a]", "] a"},
        {"[^]a-]", "^ ] a -"},
        {"[\\d\\x{41}\\101\\]\\b]", "\\d A A ] U+0008"},
        {"[[:alpha:][:^digit:]\\p{Lu}\\PL]", "[:alpha:] [:^digit:] \\p \\P"},
        {"[\\Q]-\\E^]", "Q ] - Q ^"},
        {"[\\E^a]", "Q ^ a"},
        {"(?xx)[ ^ a-z ]", "_ ^ _ a - z _"},
        {"(?x)[ a]", "' ' a"},
        {"[\u00e9\U0001F600]", "U+00e9 U+1f600"},
    };
    // Gives one word for each item. It needs the tokens as well, because a POSIX name is taken
    // from the pattern's own text.
    const auto word = [](const PatternTokens& tokens, const Item& item) {
        switch (item.kind) {
        case Item::Kind::Character:
            // Quoted, since a bare blank would vanish among the blanks that join the words; a
            // blank that PCRE2 skips is the underscore instead.
            if (item.code == ' ')
                return QStringLiteral("' '");
            return item.code > ' ' && item.code < 0x7F
                       ? QString(QChar(char16_t(item.code)))
                       : QStringLiteral("U+%1").arg(uint(item.code), 4, 16, QLatin1Char('0'));
        case Item::Kind::Range:
            // A hyphen that is a member gives this word too, as the last one in [^]a-].
            return QStringLiteral("-");
        case Item::Kind::Type:
            return QStringLiteral("\\") + QChar(char16_t(item.code));
        case Item::Kind::Name:
            return tokens.text(item).toString();
        case Item::Kind::Caret:
            return QStringLiteral("^");
        case Item::Kind::Quote:
            return QStringLiteral("Q");
        case Item::Kind::Blank:
            return QStringLiteral("_");
        }
        return QString();
    };
    for (const Case& c : cases) {
        const PatternTokens tokens(QString::fromUtf8(c.pattern), k1042);
        // Without a whole reading the last token could be an Unknown one, and the class lookup
        // below would check the wrong thing.
        ASSERT_TRUE(tokens.readWhole()) << c.pattern;
        // The class is the last token in each pattern; an option setting such as (?xx) may stand
        // before it.
        const Token& token = tokens[tokens.size() - 1];
        ASSERT_EQ(token.kind, Kind::Class) << c.pattern;
        QStringList words;
        QString covered;
        for (const Item& item : tokens.classItems(token)) {
            words.append(word(tokens, item));
            // Joining the texts of the items shows that none is missing, doubled or out of order,
            // which the words alone would not tell for quotes and blanks.
            covered += tokens.text(item);
        }
        EXPECT_EQ(words.join(QLatin1Char(' ')).toStdString(), c.items) << c.pattern;
        // Taking one character off each end drops the brackets: from [a-z0] the part a-z0 is left.
        EXPECT_EQ(covered, tokens.text(token).mid(1, token.length - 2)) << c.pattern;
    }
    // A class the reading stops at leaves no items.
    const PatternTokens unread(QStringLiteral("[a][z-a]"), k1042);
    // The first class was read before the reading stopped, so it keeps its single item; the
    // reversed range z-a is what ends the reading, as token 1.
    EXPECT_EQ(unread.classItems(unread[0]).size(), 1u);
    EXPECT_EQ(unread[1].kind, Kind::Unknown);
    EXPECT_TRUE(unread.classItems(unread[1]).empty());
}

TEST(PatternTokens, TheTokensCoverThePatternInOrder)
{
    // Includes patterns that cannot be read whole, a(b and \i, and the empty one, because the
    // cover must hold for them too.
    const char* patterns[] = {
        "a(?#c)b", "(?x) a # c\n b", "\\Qa\\E+", "[]a]{2}",   "(?i:x)|y", "(*UTF)a{,3}", "(?(1)a|b)", "a(b",
        "\\i",     "(?C'x')",        "",         "x+ (?#y)?",
    };
    for (const char* text : patterns) {
        const QString pattern = QString::fromUtf8(text);
        // Both releases, since the braces in (*UTF)a{,3} are cut into a different number of tokens
        // by each.
        for (const PatternTokens::Version version : {k1042, k1043}) {
            const PatternTokens tokens(pattern, version);
            // Where the next token has to begin. Starting each token exactly there rules out both
            // gaps and overlaps.
            qsizetype at = 0;
            for (const Token& token : tokens) {
                EXPECT_EQ(token.begin, at) << text;
                // An empty token would pass the check on its beginning and go unnoticed, so it is
                // ruled out here.
                EXPECT_GT(token.length, 0) << text;
                at = token.begin + token.length;
            }
            // Holds for a reading that stopped as well: its Unknown token reaches to the end of
            // the pattern. With no tokens both sides are 0.
            EXPECT_EQ(at, pattern.size()) << text;
            for (qsizetype k = 0; k < tokens.size(); ++k)
                if (tokens[k].kind == Kind::GroupOpen || tokens[k].kind == Kind::GroupClose) {
                    // An opening token without its closing one cannot occur: in a(b the
                    // parenthesis is already part of the Unknown token. The assertion also keeps a
                    // negative partner from being used as an index in the next line.
                    ASSERT_GE(tokens[k].partner, 0) << text;
                    EXPECT_EQ(tokens[tokens[k].partner].partner, k) << text;
                }
        }
    }
}

TEST(PatternTokens, TheRuntimeReleaseIsPcre2sOwn)
{
    char text[64] = {};
    // The call writes the version as text and returns its length, or a negative number on an
    // error.
    ASSERT_GT(pcre2_config_8(PCRE2_CONFIG_VERSION, text), 0);
    const PatternTokens::Version version = PatternTokens::runtimeVersion();
    // The library's text goes on after the number, so what stands before the first blank is
    // compared. The minor number is padded to two digits, as PCRE2 writes it.
    EXPECT_EQ(QStringLiteral("%1.%2").arg(version.major).arg(version.minor, 2, 10, QLatin1Char('0')),
              QString::fromLatin1(text).section(QLatin1Char(' '), 0, 0));
}

namespace {

// The pattern compiled by the PCRE2 this program runs with, as the project compiles it; null when
// it does not compile.
struct Compiled
{
    // The pattern's bytes go away with the constructor, which is fine because compiled code does
    // not point back into them. PCRE2 requires the error and offset variables even though nobody
    // reads them here.
    explicit Compiled(const QString& pattern)
    {
        const QByteArray bytes = pattern.toUtf8();
        int error = 0;
        PCRE2_SIZE offset = 0;
        code = pcre2_compile_8(reinterpret_cast<PCRE2_SPTR8>(bytes.constData()), PCRE2_SIZE(bytes.size()),
                               PCRE2_UTF | PCRE2_MATCH_INVALID_UTF, &error, &offset, nullptr);
    }
    // Freeing a null code does nothing, so a pattern that did not compile needs no special case.
    ~Compiled() { pcre2_code_free_8(code); }
    // A copy would free the same code a second time.
    Compiled(const Compiled&) = delete;
    Compiled& operator=(const Compiled&) = delete;

    // Whether the whole of subject matches.
    bool matchesAll(const QByteArray& subject) const
    {
        // Needs a compiled pattern; the tests assert that code is not null before they call this.
        pcre2_match_data_8* data = pcre2_match_data_create_from_pattern_8(code, nullptr);
        // Anchoring at both ends is what turns a search into a match of the whole subject: without
        // the end anchor x{,3} would accept five x's by matching three.
        const int rc =
            pcre2_match_8(code, reinterpret_cast<PCRE2_SPTR8>(subject.constData()),
                          PCRE2_SIZE(subject.size()), 0, PCRE2_ANCHORED | PCRE2_ENDANCHORED, data, nullptr);
        pcre2_match_data_free_8(data);
        return rc >= 0;
    }

    // Owned by this object; null is the sign that PCRE2 refused the pattern, which some tests
    // expect.
    pcre2_code_8* code = nullptr;
};

} // namespace

// The reading checked against the PCRE2 the program runs with: what it reads as characters alone
// is the one text PCRE2 matches, a repeat it reads takes the counts it says, its groups are
// PCRE2's, and what PCRE2 refuses it does not read whole.
TEST(PatternTokens, TheReadingAgreesWithTheRuntimePcre2)
{
    // The brace patterns are here without a fixed meaning: whether a{,3} is text or a repeat is
    // left to the release in use, and either way the check must hold.
    const char* patterns[] = {
        "ab",
        "a\\.b",
        "\\x41\\x{263a}",
        "\\o{101}\\N{U+e9}",
        "\\0\\012\\0123",
        "\\12\\129",
        "\\cA\\c;\\c\\",
        "\\Qa.*\\E",
        "a\\Q\\Eb\\Ec",
        "(?x)a b #c\nd",
        "a(?#c)b",
        "a{,3}",
        "a{ 2 , 3 }",
        "x{2, 3}y",
        "a{,}b{}",
        "a{x}",
        "a{1,2,3}",
        "]}",
        "(?i)ab",
        "\\t\\n\\r\\f\\e\\a",
        "(*UTF)ab",
        "\u00e9\U0001F600",
    };
    for (const char* text : patterns) {
        const QString pattern = QString::fromUtf8(text);
        const PatternTokens tokens(pattern);
        const Compiled compiled(pattern);
        ASSERT_NE(compiled.code, nullptr) << text;
        ASSERT_TRUE(tokens.readWhole()) << text;
        QString literal;
        bool literalsAlone = true;
        for (const Token& token : tokens) {
            // Built from the code point, so a character beyond 16 bits becomes its two code units
            // and then correct UTF-8.
            if (token.kind == Kind::Literal)
                literal += QString::fromUcs4(&token.code, 1);
            else if (token.kind != Kind::Comment && token.kind != Kind::OptionSetting &&
                     token.kind != Kind::Verb)
                literalsAlone = false;
        }
        // Comments, option settings and verbs match no text and are passed over. Anything else,
        // such as the quantifier in a{,3} under a newer release, means there is no single text to
        // try, so the pattern is left to the loop of repeats below.
        if (literalsAlone) {
            EXPECT_TRUE(compiled.matchesAll(literal.toUtf8())) << text << " as " << literal.toStdString();
        }
    }
    // Repeats: x{...} takes from least to most x's.
    for (const char* text : {"x{,3}", "x{ 2 , 3 }", "x{2, 3}", "x{2,}", "x{ 2}", "x{2 }"}) {
        const QString pattern = QString::fromUtf8(text);
        const PatternTokens tokens(pattern);
        const Compiled compiled(pattern);
        ASSERT_NE(compiled.code, nullptr) << text;
        // Exactly the x and its repeat. More tokens mean that the braces were read as text.
        if (tokens.size() == 2 && tokens[1].kind == Kind::Quantifier) {
            // The counts from 0 to 5 go past both bounds of each bounded repeat: x{,3} has to take
            // 0 to 3 and refuse 4 and 5. A negative most sets no upper bound, so x{2,} takes 2 to
            // 5.
            for (int count = 0; count <= 5; ++count)
                EXPECT_EQ(compiled.matchesAll(QByteArray(count, 'x')),
                          count >= tokens[1].least && (tokens[1].most < 0 || count <= tokens[1].most))
                    << text << " " << count;
        } else {
            // Read as text, the pattern is its own one match.
            EXPECT_TRUE(compiled.matchesAll(pattern.toUtf8())) << text;
        }
    }
    // Groups as PCRE2 counts them.
    const char* grouped[] = {
        "(a)(?:b)(?<n>c)",       "(?|(a)|(b)(c))(d)", "(?n)(a)(?<m>b)", "(?(1)(a)|(b))", "((?i)a)(?=(b))",
        "\\Q(\\E(a)[(](?#()(b)", "(?x)(a) # (\n(b)",  "(*pla:(a))(b)",  "(a)\\1(\\2)",   "(?'x'a)(?P<y>b)",
    };
    for (const char* text : grouped) {
        const QString pattern = QString::fromUtf8(text);
        const Compiled compiled(pattern);
        ASSERT_NE(compiled.code, nullptr) << text;
        uint32_t captures = 0;
        pcre2_pattern_info_8(compiled.code, PCRE2_INFO_CAPTURECOUNT, &captures);
        // Counts opening tokens, not numbers. In (?|(a)|(b)(c))(d) there are four, while PCRE2
        // numbers them 1, 1, 2 and 3, hence the one taken off below. That correction fits this
        // pattern; another branch reset could need a different one.
        int counted = 0;
        for (const Token& token : PatternTokens(pattern))
            counted += token.kind == Kind::GroupOpen &&
                       (token.group == Group::Capturing || token.group == Group::Named);
        // A branch reset numbers its alternatives' groups alike.
        if (pattern.startsWith(QLatin1String("(?|")))
            counted -= 1;
        EXPECT_EQ(counted, int(captures)) << text;
    }
    // What PCRE2 refuses is never read whole.
    const char* refused[] = {"a(b",  "a)b",   "[ab",     "a**",      "\\i",      "\\x{zz}", "(?Q)",
                             "(*X)", "[z-a]", "[\\d-z]", "[:a:]",    "x{3,2}",   "^*",      "(?i)+",
                             "\\c",  "\\",    "(?<1>a)", "(?(?:a))", "x{70000}", "\\N{x}",  "(*MARK)"};
    // Both halves matter: the compile shows that PCRE2 really refuses the pattern, and the second
    // check that the reading does not claim more than PCRE2 accepts.
    for (const char* text : refused) {
        const QString pattern = QString::fromUtf8(text);
        EXPECT_EQ(Compiled(pattern).code, nullptr) << text;
        EXPECT_FALSE(PatternTokens(pattern).readWhole()) << text;
    }
}

// The settings at a pattern's start, read as PCRE2 reads them: its compile options, newline, \R,
// limits and JIT code as its pattern information tells them, and the match options by what an empty
// match does; after the first item none is a setting.
TEST(PatternTokens, TheSettingsAtThePatternsStartAreThoseOfPcre2)
{
    // The x? can match nothing, and the match options show in whether PCRE2 allows that empty
    // match. Two cases give several settings at once; of (*CR)(*LF) PCRE2 takes the last.
    const char* patterns[] = {
        "",
        "x?",
        "(*UTF)x?",
        "(*UCP)x?",
        "(*NOTEMPTY)x?",
        "(*NOTEMPTY_ATSTART)x?",
        "(*NO_AUTO_POSSESS)x?",
        "(*NO_DOTSTAR_ANCHOR)x?",
        "(*NO_JIT)x?",
        "(*NO_START_OPT)x?",
        "(*LIMIT_HEAP=100)x?",
        "(*LIMIT_MATCH=7)x?",
        "(*LIMIT_DEPTH=12)x?",
        "(*LIMIT_RECURSION=12)x?",
        "(*CR)x?",
        "(*LF)x?",
        "(*CRLF)x?",
        "(*ANY)x?",
        "(*NUL)x?",
        "(*ANYCRLF)x?",
        "(*BSR_ANYCRLF)x?",
        "(*BSR_UNICODE)x?",
        "(*CR)(*LF)(*NOTEMPTY)(*UCP)(*NO_JIT)(*BSR_ANYCRLF)x?",
        "(*NOTEMPTY_ATSTART)(*NOTEMPTY)(*NO_START_OPT)(*LIMIT_MATCH=1)x?",
    };
    for (const char* text : patterns) {
        const QString pattern = QString::fromUtf8(text);
        const Compiled compiled(pattern);
        ASSERT_NE(compiled.code, nullptr) << text;
        const PatternTokens tokens(pattern);
        const PatternTokens::StartSettings& settings = tokens.startSettings();
        // A limit that the pattern does not set makes PCRE2 return an error instead of a value,
        // and that becomes 0 here, read below as not limited.
        const auto info = [&](uint32_t what) {
            uint32_t value = 0;
            return pcre2_pattern_info_8(compiled.code, what, &value) == 0 ? value : 0;
        };
        // The mask keeps the options that a start setting can turn on. PCRE2 reports others too,
        // such as those the compile asked for itself, and they would spoil the comparison.
        const uint32_t compileOptions =
            PCRE2_UTF | PCRE2_UCP | PCRE2_NO_AUTO_POSSESS | PCRE2_NO_DOTSTAR_ANCHOR | PCRE2_NO_START_OPTIMIZE;
        // Every compile here asks for UTF.
        EXPECT_EQ(settings.compileOptions | PCRE2_UTF, info(PCRE2_INFO_ALLOPTIONS) & compileOptions) << text;
        uint32_t newline = 0;
        pcre2_config_8(PCRE2_CONFIG_NEWLINE, &newline);
        // A newline of 0 means that the pattern names none, and then PCRE2 must report the default
        // it was built with. The same goes for bsr below.
        EXPECT_EQ(settings.newline ? settings.newline : newline, info(PCRE2_INFO_NEWLINE)) << text;
        uint32_t bsr = 0;
        pcre2_config_8(PCRE2_CONFIG_BSR, &bsr);
        EXPECT_EQ(settings.bsr ? settings.bsr : bsr, info(PCRE2_INFO_BSR)) << text;
        const bool limited =
            info(PCRE2_INFO_HEAPLIMIT) || info(PCRE2_INFO_MATCHLIMIT) || info(PCRE2_INFO_DEPTHLIMIT);
        EXPECT_EQ(settings.limits, limited) << text;
        // Succeeds for (*NO_JIT) as well but makes no code, so the size below, and not this
        // result, tells whether the setting was obeyed. The test needs a PCRE2 built with JIT
        // support.
        ASSERT_EQ(pcre2_jit_compile_8(compiled.code, PCRE2_JIT_COMPLETE), 0) << text;
        size_t jitSize = 0;
        pcre2_pattern_info_8(compiled.code, PCRE2_INFO_JITSIZE, &jitSize);
        EXPECT_EQ(settings.noJit, jitSize == 0) << text;
        // Matched by the interpreter, which adds the match options: "x?" matches nothing in "" with
        // either, and "" after the start of "a" with (*NOTEMPTY_ATSTART) alone.
        const auto match = [&](const QByteArray& subject) {
            pcre2_match_data_8* data = pcre2_match_data_create_from_pattern_8(compiled.code, nullptr);
            const int rc = pcre2_match_8(compiled.code, reinterpret_cast<PCRE2_SPTR8>(subject.constData()),
                                         PCRE2_SIZE(subject.size()), 0, PCRE2_NO_JIT, data, nullptr);
            // The place where the match starts, or PCRE2_UNSET for none. It is read before the
            // match data that holds it is freed.
            const PCRE2_SIZE start = rc >= 0 ? pcre2_get_ovector_pointer_8(data)[0] : PCRE2_UNSET;
            pcre2_match_data_free_8(data);
            return start;
        };
        if (*text) {
            const bool notEmpty = match("") == PCRE2_UNSET;
            // With (*NOTEMPTY_ATSTART) x? may not match nothing at 0 in "a" but may at 1, so the
            // start is 1. With (*NOTEMPTY) it finds nothing anywhere, and without either it
            // matches at 0.
            const bool notAtStart = notEmpty && match("a") == 1;
            // Where (*NOTEMPTY) holds, (*NOTEMPTY_ATSTART) changes nothing to see.
            const uint32_t seen = notAtStart ? PCRE2_NOTEMPTY_ATSTART : notEmpty ? PCRE2_NOTEMPTY : 0;
            // With both settings the matches look like those of (*NOTEMPTY) alone, so the other
            // bit is taken out of the comparison instead of being expected.
            const uint32_t hidden = notEmpty && !notAtStart ? PCRE2_NOTEMPTY_ATSTART : 0;
            EXPECT_EQ(settings.matchOptions & ~hidden, seen) << text;
        }
        EXPECT_TRUE(tokens.readWhole()) << text;
        // The settings are exactly the first tokens: (*UTF)x? has one verb, then the x and its
        // repeat, and settings.tokens is 1.
        for (qsizetype k = 0; k < tokens.size(); ++k)
            EXPECT_EQ(tokens[k].kind == Kind::Verb, k < settings.tokens) << text;
    }
    // Anywhere but at the very start PCRE2 refuses them; nothing of them is read.
    for (const char* text :
         {"x(*NOTEMPTY)", "(?:(*NOTEMPTY))", "(*COMMIT)(*NOTEMPTY)", "(*NOTEMPTY)(*FOO)x"}) {
        const QString pattern = QString::fromUtf8(text);
        EXPECT_EQ(Compiled(pattern).code, nullptr) << text;
        const PatternTokens tokens(pattern);
        EXPECT_FALSE(tokens.readWhole()) << text;
        // A valid setting read before the reading stopped is kept: (*NOTEMPTY)(*FOO)x still
        // reports it. In the other three the setting stands too late and nothing is reported.
        EXPECT_EQ(tokens.startSettings().matchOptions,
                  pattern.startsWith(QLatin1String("(*NOTEMPTY)")) ? uint32_t(PCRE2_NOTEMPTY) : 0u)
            << text;
    }
}

namespace {

// Writes number:begin-end for each group, the end being just past its closing parenthesis, so that
// a whole list compares as one string.
QString describe(const QList<PatternTokens::GroupSpan>& spans)
{
    QStringList parts;
    for (const auto& span : spans)
        parts.append(QStringLiteral("%1:%2-%3").arg(span.number).arg(span.begin).arg(span.end));
    return parts.join(QLatin1Char(' '));
}

} // namespace

// Each capturing group with its number as PCRE2 counts them and its text from parenthesis to
// parenthesis, whatever stands around it: escapes, quotes, classes, comments, verbs, settings,
// callouts, calls, conditions, named groups and branch resets. PCRE2's count of the groups is the
// check: the pattern is compiled, and the groups are those it numbers.
TEST(PatternTokens, TheCaptureGroupsAreThoseNumberedByPcre2)
{
    // Offsets count from the start of the whole pattern, settings included. In (*CR)(?x)#c\r(a)
    // the setting takes 0 to 5, (?x) goes to 9 and the comment with its carriage return to 12,
    // where the group begins. Were the newline setting missed, the comment would swallow the
    // group.
    const struct
    {
        const char* pattern;
        const char* spans;
    } cases[] = {
        {"(a)(b)", "1:0-3 2:3-6"},
        {"((a)b)", "1:0-6 2:1-4"},
        {"(?:a)(b)(?>c)(?=d)(?!e)(?<=f)(?<!g)", "1:5-8"},
        {R"(\((a)\))", "1:2-5"},
        {"[(](a)", "1:3-6"},
        {"[]()](a)", "1:5-8"},
        {"[^]a(](b)", "1:6-9"},
        {"[[:alpha:](](x)", "1:12-15"},
        {R"([\]()](y))", "1:6-9"},
        {R"((?<y>\d+)-(?'m'\d+)-(?P<d>\d+))", "1:0-9 2:10-19 3:20-30"},
        {"(?|(a)|(bc))(d)", "1:3-6 1:7-11 2:12-15"},
        {"(?|(a)(b)|(c))(d)", "1:3-6 2:6-9 1:10-13 3:14-17"},
        {"(x)?(?(1)a|b)", "1:0-3"},
        {"(?(?=(a))a|b)", "1:5-8"},
        {"(?=(a))", "1:3-6"},
        {R"(\Q(a)\E(b))", "1:7-10"},
        {R"(\c((a))", "1:3-6"},
        {"(?x) ( a ) # (not a group)\n (b)", "1:5-10 2:28-31"},
        {"(*UTF)(a)", "1:6-9"},
        {"(*pla:(a))", "1:6-9"},
        {"(?#(not)(a)", "1:8-11"},
        {"(?n)(a)(?<b>c)", "1:7-14"},
        {"(?i:(a))(?-i)(b)", "1:4-7 2:13-16"},
        {"(a)(?1)(?&n)(?P=n)(?<n>b)", "1:0-3 2:18-25"},
        // A setting ends with the group it is made in or opens.
        {"((?x)a)#(b)", "1:0-7 2:8-11"},
        {"(?x:(a))#(b)", "1:4-7 2:9-12"},
        {"((?n)a)(b)", "1:0-7 2:7-10"},
        {"(?x)((?-x)q)#(a)\n(?-x)((?x)z)#(b)\n", "1:4-12 2:22-29 3:30-33"},
        // A relative call, a callout's text, a comment that ends at the newline the start names.
        {"(a)(?-1)(b)", "1:0-3 2:8-11"},
        {"(?C\"x)\")(a)", "1:8-11"},
        {"(*CR)(?x)#c\r(a)", "1:12-15"},
        {"(a)(?C1)(?C{)})(b)", "1:0-3 2:15-18"},
        {"(?x)#(a)\n(b)", "1:9-12"},
        {"(?xx)[ (] (a)", "1:10-13"},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf8(c.pattern);
        const Compiled compiled(pattern);
        ASSERT_NE(compiled.code, nullptr) << c.pattern;
        uint32_t count = 0;
        pcre2_pattern_info_8(compiled.code, PCRE2_INFO_CAPTURECOUNT, &count);
        // The count comes from PCRE2, and captureGroups gives nothing when its own differs, so a
        // miscounted pattern fails here with an empty string.
        EXPECT_EQ(describe(PatternTokens(pattern).captureGroups(int(count))).toStdString(),
                  std::string(c.spans))
            << c.pattern;
    }
    // None where the reading stops short, or where its groups are not the ones counted.
    EXPECT_TRUE(PatternTokens(QStringLiteral("(a")).captureGroups().isEmpty());
    EXPECT_TRUE(PatternTokens(QStringLiteral("a)")).captureGroups().isEmpty());
    // Both groups were complete before the \i that stops the reading, yet none is given: it is all
    // of them or nothing.
    EXPECT_TRUE(PatternTokens(QStringLiteral("(a)(b)\\i")).captureGroups().isEmpty());
    // Three are claimed and two stand in the text; without a claimed count, as in the next line,
    // the two are given.
    EXPECT_TRUE(PatternTokens(QStringLiteral("(a)(b)")).captureGroups(3).isEmpty());
    EXPECT_EQ(PatternTokens(QStringLiteral("(a)(b)")).captureGroups().size(), 2);
    // No groups and none claimed: the empty list is the right answer here, and it looks the same
    // as a refusal.
    EXPECT_EQ(PatternTokens(QStringLiteral("ab")).captureGroups(0).size(), 0);
}
