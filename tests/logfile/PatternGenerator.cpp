/*
 * Builds random PCRE2 patterns, and log lines for them to follow. next() draws the settings, picks
 * a text, grows a body through the mutual recursion of sequence(), item() and the makers of
 * groups, atoms and references, and renders the finished tree twice: as the pattern, and as a
 * reference form that avoids constructs the JIT misreads. Each maker returns a node with facts its
 * caller combines, such as whether it may match nothing. The random state, text cursor, group
 * counters and feature flags are shared members, so order matters: settings come before the body,
 * and a group's number before what it holds. smaller() cuts a finished tree down one step at a
 * time.
 */
#include "PatternGenerator.h"

#include "SeededRandom.h"

// Has to stand before pcre2.h, which stops the build without it; 8 selects the library that works
// on byte strings.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>

namespace {

using Node = PatternGenerator::Node;

// The characters \p{Xuc} stands for: PCRE2 10.42's JIT takes a byte that is not UTF-8 for one of
// them when it reads \p{Xuc} (alone, or in a class that is not negated), not when it reads these.
// Caseless matching leaves a property as it is, and would add k and s to them.
const char* const kUniversal = "(?-i:[\\x24\\x40\\x60\\x{a0}-\\x{d7ff}\\x{e000}-\\x{10ffff}])";

// A node without children: its text is one piece to smaller(), which can drop it whole but not
// shorten it.
Node leaf(const QString& text)
{
    Node node;
    node.open = text;
    return node;
}

// Puts one child between two texts. With an empty open the node is a repeat and close holds the
// quantifier; lazyFewest() and possessiveStarOfCapture() know a repeat by that shape, so a repeat
// built in another way would escape them.
Node wrap(const QString& open, Node inner, const QString& close)
{
    Node node;
    node.open = open;
    node.close = close;
    node.children.push_back(std::move(inner));
    return node;
}

// Whether the running PCRE2 reads {,m} and blanks inside braces as a repeat (10.43 and later).
bool bracesQuantifyFreely()
{
    // PCRE2 asks for room for at least 24 characters here. The answer is the version number, a
    // space and a date.
    char text[64] = {};
    // The call returns the length written, or a negative number on failure; a library that does
    // not tell its version counts as an old one.
    if (pcre2_config_8(PCRE2_CONFIG_VERSION, text) <= 0)
        return false;
    const QStringList parts =
        QString::fromLatin1(text).section(QLatin1Char(' '), 0, 0).split(QLatin1Char('.'));
    // value() gives an empty string for a part that is not there, and toInt() gives 0 for text
    // that is no number. "10.43" gives 10 and 43 and so true, "10.42" gives false, "11.0" gives
    // true by the major number alone.
    const int major = parts.value(0).toInt();
    const int minor = parts.value(1).toInt();
    return major > 10 || (major == 10 && minor >= 43);
}

// The pattern text that matches a word of the log literally; spaces and # written so that (?x)
// keeps them.
QString escaped(const QString& word, bool extended)
{
    QString out;
    for (const QChar c : word) {
        // Blanks are not in this list, so the two cases below do not follow a backslash already
        // written. With (?x) on, "a b#" becomes a\x20b\#; without it, a b\#. The halves of a
        // surrogate pair pass through unchanged and stay together.
        if (QStringLiteral("\\^$.|?*+()[]{}#/").contains(c))
            out += QLatin1Char('\\');
        if (extended && c == QLatin1Char(' ')) {
            out += QStringLiteral("\\x20");
            continue;
        }
        if (extended && c == QLatin1Char('\t')) {
            out += QStringLiteral("\\t");
            continue;
        }
        out += c;
    }
    return out;
}

} // namespace

// The options in force at the point being generated. Makers take it by reference, so that an
// inline setting such as (?x) reaches the items after it; a group hands a copy to its body, so
// that the setting ends at the closing parenthesis.
struct PatternGenerator::Context
{
    // (?x): blanks are left out and # starts a comment to the end of the line.
    bool extended = false;
    // (?n): plain parentheses do not capture.
    bool noAutoCapture = false;
    // What ends a # comment under the pattern's newline setting; empty where nothing the pattern
    // may hold does (NUL).
    QString newline = QStringLiteral("\n");
    // Keeps \K out of lookarounds, where newer PCRE2 refuses it by default; item() puts an atom in
    // its place.
    bool inLookaround = false;
    // Keeps \C, \X, \R and group calls out of a lookbehind, and keeps item() from following the
    // text there.
    bool inLookbehind = false;
};

// What each maker returns: the tree it made, and what the caller must know to combine it with its
// neighbours or put a quantifier after it.
struct PatternGenerator::Built
{
    Node node;
    // True from the start, so that makers of items that take no characters (anchors, verbs,
    // options) need not set it. A sequence joins it with and, an alternation with or. Where a
    // maker cannot tell, it stays true.
    bool mayBeEmpty = true;
    // Whether a quantifier may follow.
    bool repeatable = false;
    // Whether it holds a repeat, an alternation, a reference or a call: a repeat of it is bounded,
    // as an unbounded repeat of such a group backtracks for a time that grows exponentially with
    // the text it fails on.
    bool varies = false;
};

// Makes one line from its arguments alone: index sets the time, random the rest. No member state
// is touched, so making lines does not disturb the generation of patterns.
QByteArray PatternGenerator::logLine(uint64_t random, qint64 index)
{
    static const char* const levels[] = {"INFO ", "DEBUG", "WARN ", "ERROR", "TRACE"};
    static const char* const components[] = {"net", "db", "http", "cache", "auth"};
    // The literals are split after a hex escape where a hex digit follows, here the e of elvin:
    // C++ would otherwise read that letter as part of the escape.
    static const char* const users[] = {"alice", "bob", "jos\xc3\xa9", "K\xc3\xa9vin",
                                        "\xe2\x84\xaa"
                                        "elvin"};
    static const char* const messages[] = {"request completed",
                                           "connection opened",
                                           "retrying after timeout",
                                           "cache miss for key",
                                           "user logged in",
                                           "checksum mismatch",
                                           "caf\xc3\xa9 \xe2\x82\xac"
                                           "5 paid",
                                           "\xf0\x9f\x98\x80 ok"};
    // Setting the lowest bit keeps the state from being zero; the values 2 and 3 therefore give
    // the same line.
    SeededRandom state{random | 1};
    const auto below = [&state](uint64_t n) { return state.below(n); };
    // Pads with zeros on the left; a number wider than the width is kept whole, not cut.
    const auto number = [](uint64_t value, int width) {
        return QByteArray::number(qulonglong(value)).rightJustified(width, '0');
    };
    // Line n falls between 37n and 37n + 36 milliseconds, so times rise strictly from one index to
    // the next until the day wraps after 28 days, at about 65 million lines. Index 100000 gives at
    // least 3700000 ms, which prints as 01:01:40.000 on the first day.
    const uint64_t millis = uint64_t(index) * 37 + below(37);
    QByteArray line = "2026-03-" + number(1 + millis / 86400000 % 28, 2) + ' ' +
                      number(millis / 3600000 % 24, 2) + ':' + number(millis / 60000 % 60, 2) + ':' +
                      number(millis / 1000 % 60, 2) + '.' + number(millis % 1000, 3) + ' ';
    line += levels[below(std::size(levels))];
    line += " [T" + number(below(16), 2) + "] " + components[below(std::size(components))];
    // The draw is below 2 to the 32nd, so it fits in eight hex digits and the field has a fixed
    // width.
    line += " id=0x" + QByteArray::number(qulonglong(below(0x100000000ULL)), 16).rightJustified(8, '0');
    // This field stands in about half of the lines and the next in two of five, so patterns that
    // ask for either meet lines that have it and lines that do not.
    if (below(2) == 0)
        line += QByteArray(" user=") + users[below(std::size(users))];
    if (below(5) < 2)
        line += " took=" + QByteArray::number(qulonglong(below(5000))) + "ms";
    line += ' ';
    line += messages[below(std::size(messages))];
    return line;
}

const std::vector<QByteArray>& PatternGenerator::words()
{
    // Serves as literals, as quoted text and as whole texts to follow. Many entries occur in log
    // lines, so that literals have something to match; others look like repeats, or have unusual
    // case partners. No entry may be empty: next() draws a position inside the chosen word, and
    // literal() promises to take a character.
    static const std::vector<QByteArray> list = {
        "ERROR",
        "WARN",
        "INFO",
        "DEBUG",
        "TRACE",
        "error",
        "Error",
        "timeout",
        "took=",
        "ms",
        "user=",
        "alice",
        "bob",
        "id=0x",
        "net",
        "db",
        "http",
        "cache",
        "auth",
        "request",
        "completed",
        "connection",
        "opened",
        "retrying",
        "after",
        "[T0",
        "2026-03-",
        ":",
        "caf\xc3\xa9",
        "\xe2\x82\xac",
        "\xf0\x9f\x98\x80",
        "\xe2\x84\xaa",
        "\xc5\xbf",
        "na\xc3\xafve",
        "Stra\xc3\x9f"
        "e",
        "a{,3}b",
        "x{2, 3}y",
        "{ 2 , 3 }",
        "$5",
        "(x)",
        "#7",
        "ab",
        "abc",
        "xx",
        "123",
        "0",
        "e\xcc\x81",
        "\xc2\xa0",
        "k",
        "s",
        "K",
        "S",
        "=",
        " ",
        "-",
        ".",
        "/",
        "\\",
    };
    return list;
}

PatternGenerator::PatternGenerator(uint64_t seed) : PatternGenerator(seed, Exclusions()) {}

// The multiplier is odd, so distinct seeds give distinct states modulo 2 to the 64th, and
// neighbouring seeds start far apart. The one seed that would give zero gets 1 instead. Whether
// loose braces repeat is asked of the running library once, here, and kept for this generator.
PatternGenerator::PatternGenerator(uint64_t seed, Exclusions exclusions)
    : mState(seed * 0x9E3779B97F4A7C15ULL + 0x2545F4914F6CDD1DULL), mExclusions(exclusions),
      mBracesQuantify(bracesQuantifyFreely())
{
    if (mState == 0)
        mState = 1;
}

// The number handed out is also the next state, so the whole course of the generator hangs on
// mState alone. An added or dropped draw anywhere changes whatever is drawn after it, and with it
// the patterns a seed stands for.
uint64_t PatternGenerator::nextRandom()
{
    SeededRandom random{mState};
    mState = random.next();
    return mState;
}

namespace {

// Judged by the text of a childless node: nothing but white space, a (?#...) comment, or a #
// comment. An escaped \# begins with a backslash and is not taken for a comment. rendered() passes
// over such nodes when it looks for the last item of a group.
bool isBlank(const Node& node)
{
    return node.children.empty() &&
           (node.open.trimmed().isEmpty() || node.open.startsWith(QStringLiteral("(?#")) ||
            node.open.trimmed().startsWith(QLatin1Char('#')));
}

// The fewest a lazy repeat takes, or -1 for another item. ungreedy: under (?U), where a repeat
// without ? is the lazy one.
int lazyFewest(const Node& node, bool ungreedy)
{
    // Needs the repeat shape wrap() makes: no open, one child, the quantifier in close. A
    // quantifier with a blank inside or one that begins with {, is turned away, since whether it
    // repeats at all depends on the library's version.
    const QString& close = node.close;
    if (!node.open.isEmpty() || node.children.size() != 1 || close.isEmpty() || close.contains(QLatin1Char(' ')) ||
        close.startsWith(QStringLiteral("{,")))
        return -1;
    // Possessive forms such as ++ or {2}+ are not lazy. A lone + has length 1 and goes on as a
    // plain quantifier.
    if (close.size() >= 2 && close.endsWith(QLatin1Char('+')))
        return -1;
    // A lone ? is the quantifier itself, not a lazy mark, hence the length test. Without (?U) a
    // repeat is lazy when marked, with (?U) when unmarked: +? gives 1 and + gives -1 without it,
    // and the other way round with it.
    const bool marked = close.size() >= 2 && close.endsWith(QLatin1Char('?'));
    if (marked == ungreedy)
        return -1;
    const QString base = marked ? close.chopped(1) : close;
    if (base == QStringLiteral("+"))
        return 1;
    if (base == QStringLiteral("*") || base == QStringLiteral("?"))
        return 0;
    if (!base.startsWith(QLatin1Char('{')))
        return -1;
    // Reads the number after the brace up to a comma or the closing brace: {2,} gives 2 and {0,3}
    // gives 0. Text without a number there gives -1.
    bool ok = false;
    const int fewest = base.mid(1).section(QRegularExpression(QStringLiteral("[,}]")), 0, 0).toInt(&ok);
    return ok ? fewest : -1;
}

// Whether (?U) holds inside a group that opens so, where it held before.
bool ungreedyInside(const QString& open, bool before)
{
    // (?^ sets the options back to their defaults, so what held outside counts for nothing and U
    // must be named again. Other groups inherit.
    if (open.startsWith(QStringLiteral("(?^")))
        return open.contains(QLatin1Char('U'));
    if (open.startsWith(QStringLiteral("(?U:")))
        return true;
    return before;
}

// Whether the node is a possessive * of a capturing group.
bool possessiveStarOfCapture(const Node& node)
{
    if (!node.open.isEmpty() || node.children.size() != 1 || node.close != QStringLiteral("*+"))
        return false;
    // The angle-bracket form of a named group shares its beginning with (?<= and (?<!, which
    // capture nothing and are ruled out by name.
    const Node& group = node.children.front();
    const QString& open = group.open;
    const bool named = (open.startsWith(QStringLiteral("(?<")) && !open.startsWith(QStringLiteral("(?<=")) &&
                        !open.startsWith(QStringLiteral("(?<!"))) ||
                       open.startsWith(QStringLiteral("(?'")) || open.startsWith(QStringLiteral("(?P<"));
    return group.close == QStringLiteral(")") && (open == QStringLiteral("(") || named);
}

// The plain match's form of a node. PCRE2 10.42's JIT misses matches of a lazy repeat that ends
// an atomic group, within other groups too ((?>x+?)y finds no "xy" in "xxy"); there the repeat
// takes its fewest, which its count written out says to the JIT. ungreedy: whether (?U) holds
// where the node stands; an option setting in it changes that for what follows in its group.
QString rendered(const Node& node, bool reference, bool endsAtomic, bool& ungreedy)
{
    // Picks out inline settings such as (?i) or (?U). A call such as (?1) passes the test as well,
    // but holds no U and so changes nothing. The flag is the caller's own, which is how a setting
    // reaches the later siblings.
    if (node.children.empty() && node.close.isEmpty() && node.open.startsWith(QStringLiteral("(?")) &&
        node.open.endsWith(QLatin1Char(')')) && !node.open.contains(QLatin1Char(':')) &&
        !node.open.contains(QLatin1Char('#')) && !node.open.contains(QLatin1Char('='))) {
        if (node.open.startsWith(QStringLiteral("(?^")))
            ungreedy = node.open.contains(QLatin1Char('U'));
        else if (node.open.contains(QLatin1Char('U')))
            ungreedy = !node.open.contains(QStringLiteral("-U"));
    }
    // PCRE2 10.42's JIT keeps what a capturing group under a possessive * took at an earlier start
    // where the group then matches nothing ((\d)*+s reports the group at "8" for the match "s" in
    // "8 s"); the same repeat of a group that holds the capturing group alone it matches right.
    if (reference && possessiveStarOfCapture(node))
        return QStringLiteral("(?:") + rendered(node.children.front(), reference, false, ungreedy) +
               QStringLiteral(")") + node.close;
    // Nothing after a lazy repeat inside the atomic group can ask it for more, so it stops at its
    // fewest, and a fixed count means the same: (?>x+?)y becomes (?>x{1})y, and x{2,3}? in that
    // place becomes x{2}.
    if (reference && endsAtomic) {
        const int fewest = lazyFewest(node, ungreedy);
        if (fewest >= 0) {
            // A copy, so that a setting met inside the repeated item does not reach what follows
            // the repeat.
            bool inner = ungreedy;
            return rendered(node.children.front(), reference, false, inner) + QStringLiteral("{%1}").arg(fewest);
        }
    }
    const bool atomic = node.open == QStringLiteral("(?>") || node.open == QStringLiteral("(*atomic:");
    // A script run is tested once its last item has matched, so what ends it does not count as the
    // end of an atomic group around it.
    const bool scriptRun = node.open.startsWith(QStringLiteral("(*sr:")) ||
                           node.open.startsWith(QStringLiteral("(*asr:")) ||
                           node.open.startsWith(QStringLiteral("(*script_run:"));
    // Being last is handed down through groups and through bare sequences, but not through a
    // repeat: there the item may be followed by another round of itself, so its fewest need not be
    // what it takes.
    const bool group = !node.open.isEmpty() && node.close == QStringLiteral(")");
    // Whether the last items of what it holds end an atomic group.
    const bool inner = atomic || (endsAtomic && !scriptRun && (group || node.open.isEmpty()) &&
                                  node.close.isEmpty() == !group);
    // Comments and blanks after the final item are passed over; otherwise a lazy repeat followed
    // by a (?x) comment would not be seen as the end. A childless node starts at -1 and skips the
    // loop.
    qsizetype last = qsizetype(node.children.size()) - 1;
    while (last > 0 && isBlank(node.children[size_t(last)]))
        --last;
    // A group's option settings end with it.
    bool insideGroup = group ? ungreedyInside(node.open, ungreedy) : ungreedy;
    // Within parentheses a setting changes the group's own copy; in a bare sequence it changes the
    // caller's flag, since the sequence is part of the group around it.
    bool& scope = group ? insideGroup : ungreedy;
    QString text = reference && node.referenceOpen ? *node.referenceOpen : node.open;
    for (size_t i = 0; i < node.children.size(); ++i) {
        if (i > 0)
            text += node.separator;
        // Each branch of an alternation can be the end of the group, while in a sequence just the
        // last item is: in (?>a+?|b+?) both repeats are rewritten, in (?>a+?b+?) the second alone.
        const bool ends = inner && (node.separator == QStringLiteral("|") || qsizetype(i) == last);
        text += rendered(node.children[i], reference, ends, scope);
    }
    return text + node.close;
}

} // namespace

// At the root no (?U) is in force and no atomic group is open. The flag is a local, so a rendering
// leaves nothing behind for the next.
QString PatternGenerator::render(const Node& node, bool reference)
{
    bool ungreedy = false;
    return rendered(node, reference, false, ungreedy);
}

// Lists the trees one step smaller, the widest cuts first. Each has fewer nodes than the tree
// given, so repeated shrinking comes to an end, and a leaf gives an empty list. For (ab) with a
// and b as separate items the results render as ab, (a), (b), (b), (a): duplicates are not
// removed. Nor are results checked: cutting a group can leave a \1 that names nothing.
std::vector<PatternGenerator::Node> PatternGenerator::smaller(const Node& tree)
{
    std::vector<Node> found;
    // Replaced by one of what it holds.
    for (const Node& child : tree.children)
        if (!tree.open.isEmpty() || !tree.close.isEmpty() || tree.children.size() > 1)
            found.push_back(child);
    // One piece left out.
    if (tree.children.size() > 1 ||
        (tree.children.size() == 1 && tree.open.isEmpty() && tree.close.isEmpty()))
        for (size_t i = 0; i < tree.children.size(); ++i) {
            // Pieces are left out of lists and bare nodes, not out of a group or repeat with a
            // single child: that would leave () or a quantifier with nothing to repeat.
            Node less = tree;
            less.children.erase(less.children.begin() + qsizetype(i));
            found.push_back(std::move(less));
        }
    // A piece made smaller.
    for (size_t i = 0; i < tree.children.size(); ++i)
        for (Node& child : smaller(tree.children[i])) {
            // Works on a full copy of the tree for each smaller child, so the cost grows with the
            // size of the tree times the number of cuts.
            Node less = tree;
            less.children[i] = std::move(child);
            found.push_back(std::move(less));
        }
    return found;
}

// Makes one pattern with its reference form, tree and feature flags. Successive calls go on from
// the same random state, so a pattern depends on the seed and on the calls made before it.
PatternGenerator::Pattern PatternGenerator::next()
{
    for (;;) {
        // Group numbers, names and flags belong to one pattern. Left over from the last, they
        // would let a reference name a group this pattern does not have.
        mFeatures = 0;
        mGroups = 0;
        mNamed = 0;
        mNames.clear();
        mOpen.clear();
        Context context;
        // The settings first: the newline setting tells what ends a comment under (?x).
        std::vector<Node> settings;
        // Kept apart from the feature flag, which is set once the body is known, because the
        // exclusion below needs to know whether the match may be empty.
        bool notEmpty = false;
        if (chance(30)) {
            const int count = 1 + int(below(3));
            for (int i = 0; i < count; ++i) {
                // The bounds are cumulative: a roll of 30 passes 12, 20 and 28 and stops at 34,
                // which gives (*NO_DOTSTAR_ANCHOR), so that setting has a share of 6 in 100.
                const uint64_t roll = below(100);
                if (roll < 12) {
                    settings.push_back(leaf(chance(50) ? QStringLiteral("(*NOTEMPTY)")
                                                       : QStringLiteral("(*NOTEMPTY_ATSTART)")));
                    notEmpty = true;
                } else if (roll < 20) {
                    settings.push_back(leaf(QStringLiteral("(*NO_START_OPT)")));
                } else if (roll < 28) {
                    settings.push_back(leaf(QStringLiteral("(*NO_AUTO_POSSESS)")));
                } else if (roll < 34) {
                    settings.push_back(leaf(QStringLiteral("(*NO_DOTSTAR_ANCHOR)")));
                } else if (roll < 42) {
                    Node node = leaf(QStringLiteral("(*NO_JIT)"));
                    // The reference form leaves this setting out.
                    node.referenceOpen = QString();
                    settings.push_back(std::move(node));
                    mFeatures |= NoJit;
                } else if (roll < 50) {
                    const char* const limits[] = {"(*LIMIT_MATCH=%1)", "(*LIMIT_DEPTH=%1)",
                                                  "(*LIMIT_HEAP=%1)"};
                    // Now and then a match limit some lines reach: the engines count their steps
                    // each in its own way, and the lines one fails on are left out.
                    if (chance(15))
                        settings.push_back(leaf(QStringLiteral("(*LIMIT_MATCH=%1)").arg(20 + below(400))));
                    else
                        settings.push_back(
                            leaf(QString::fromLatin1(pick(limits)).arg(1000000 + below(9000000))));
                    mFeatures |= Limit;
                } else if (roll < 56) {
                    settings.push_back(leaf(QStringLiteral("(*UTF)")));
                } else if (roll < 64) {
                    settings.push_back(leaf(QStringLiteral("(*UCP)")));
                    mFeatures |= Ucp;
                } else if (roll < 90) {
                    struct NewlineSetting
                    {
                        const char* text;
                        const char* endsComment;
                    };
                    // Where a setting accepts several line ends, one that it accepts is chosen to
                    // close comments. The empty entry makes blank() avoid # comments altogether.
                    const NewlineSetting newlines[] = {{"(*CR)", "\r"},     {"(*LF)", "\n"},
                                                       {"(*CRLF)", "\r\n"}, {"(*ANYCRLF)", "\n"},
                                                       {"(*ANY)", "\r\n"},  {"(*NUL)", ""}};
                    const NewlineSetting& newline = pick(newlines);
                    settings.push_back(leaf(QString::fromLatin1(newline.text)));
                    // Of several newline settings PCRE2 obeys the last, and here too the last one
                    // drawn overwrites the others. Were they to differ, a # comment would run on
                    // over the items behind it.
                    context.newline = QString::fromLatin1(newline.endsComment);
                    mFeatures |= Newline;
                } else {
                    settings.push_back(leaf(chance(50) ? QStringLiteral("(*BSR_ANYCRLF)")
                                                       : QStringLiteral("(*BSR_UNICODE)")));
                }
            }
        }
        // With both cursors at 0 the generator runs free; three patterns in four follow a text
        // instead, so that a good share of them match something.
        mAt = mEnd = 0;
        if (chance(75)) {
            mWitness = QString::fromUtf8(chance(80) ? logLine(nextRandom(), qint64(below(100000)))
                                                    : words()[below(words().size())]);
            // The start may lie anywhere in the text. On the second half of a surrogate pair it
            // steps back, so that no pattern begins with half a character.
            mAt = qsizetype(below(uint64_t(mWitness.size())));
            if (mAt > 0 && mWitness[mAt].isLowSurrogate())
                --mAt;
            // The stretch is 3 to 32 UTF-16 units long, or shorter where the text ends first.
            mEnd = std::min(mWitness.size(), mAt + 3 + qsizetype(below(30)));
        }
        // A followed text gets two to six items, to come some way along the stretch; free patterns
        // stay at one to three.
        const int items = following() ? 2 + int(below(5)) : 1 + int(below(3));
        Built body = chance(20) ? alternation(context, 0) : sequence(context, 0, items);
        if (notEmpty)
            mFeatures |= NotEmpty;
        // (*ACCEPT) can end the match before the body has taken anything, and \K can move the
        // start up to the end, so either makes an empty result possible whatever the body says.
        if (body.mayBeEmpty || (mFeatures & (Accept | Reset)) != 0)
            mFeatures |= MayBeEmpty;
        if (mExclusions.notEmptyWhereEmpty && notEmpty && (mFeatures & MayBeEmpty) != 0) {
            // Takes the settings out before they join the tree, and the flag with them, so that
            // the flags and the rendered text agree.
            std::erase_if(settings, [](const Node& node) {
                return node.open.startsWith(QStringLiteral("(*NOTEMPTY"));
            });
            mFeatures &= ~NotEmpty;
        }
        // The settings come first because PCRE2 reads them only at the very start of a pattern. As
        // separate children of a bare root, smaller() can drop them one by one.
        Node root;
        root.children = std::move(settings);
        root.children.push_back(std::move(body.node));
        // Now and then a pattern PCRE2 refuses, which every path must refuse too.
        QString trailing;
        if (chance(3)) {
            const char* const faults[] = {
                "(",           ")",         "a{2,1}",      "\\k<none>", "[z-a]",
                "(*FOO)",      "\\p{Nope}", "(?(99)a)",    "\\",        "(?P=none)",
                "*",           "a**",       "x{99999999}", "(?<=a+)",   "(?<n1>a)(?<n1>b)",
                "[[:nope:]]",  "\\c",       "(?z)",        "\\o{9}",    "(?C256)",
                "\\x{110000}", "(?&none)",  "\\g{0}"};
            // Any gap counts, in front of the first child and behind the last too: three children
            // give the positions 0 to 3.
            const qsizetype at = qsizetype(below(root.children.size() + 1));
            const QString fault = QString::fromLatin1(pick(faults));
            // A lone \ or \c is a fault only at the pattern's end: before an item it escapes
            // the item's first character (\S, \cx), which the plain match's form would not know.
            if (fault.startsWith(QLatin1Char('\\')) && fault.size() <= 2)
                trailing = fault;
            else
                root.children.insert(root.children.begin() + at, leaf(fault));
        }
        // Quoted text to the pattern's end, with no \E.
        if (chance(2) && trailing.isEmpty())
            root.children.push_back(
                leaf(QStringLiteral("\\Q") + QString::fromUtf8(words()[below(words().size())])));
        // Nothing may be added after this, or the lone backslash would escape it; the unclosed \Q
        // above is therefore left out when a trailing fault was drawn.
        if (!trailing.isEmpty())
            root.children.push_back(leaf(trailing));
        Pattern pattern;
        // Both texts come from the same tree, and must be rendered before it is moved into the
        // result.
        pattern.text = render(root);
        pattern.referenceText = render(root, true);
        pattern.features = mFeatures;
        pattern.tree = std::move(root);
        return pattern;
    }
}

// Makes items side by side and advances the shared cursor through them. The result may be empty
// only if each item may, so a single item that must take a character settles it.
PatternGenerator::Built PatternGenerator::sequence(Context& context, int depth, int items)
{
    Built built;
    // Noted at the start to tell two cases apart: a sequence that ran out of text stops early,
    // while one that never followed a text makes its full count.
    const bool followed = following();
    for (int i = 0; i < items; ++i) {
        // What follows a text stops at its end.
        if (followed && !following())
            break;
        // Tested anew in each round, as an inline (?x) or (?-x) made by the item before changes
        // the context.
        if (context.extended && chance(40))
            built.node.children.push_back(blank(context).node);
        // Anchors lead and end a top-level sequence now and then, where the text followed does.
        if (depth == 0 && i == 0 && (!followed || mAt == 0) && chance(followed ? 40 : 15)) {
            built.node.children.push_back(leaf(chance(75) ? QStringLiteral("^") : QStringLiteral("\\A")));
            // With one item asked for, the anchor is that item, and the pattern may be no more
            // than ^ or ^$.
            if (items == 1)
                continue;
        }
        Built one = item(context, depth);
        built.mayBeEmpty = built.mayBeEmpty && one.mayBeEmpty;
        built.varies = built.varies || one.varies;
        built.node.children.push_back(std::move(one.node));
    }
    // While a text is followed, an end anchor is added only when the cursor has come to the end of
    // the whole text; stopping at mEnd short of it would make $ fail there.
    if (depth == 0 && (!followed || mAt == mWitness.size()) && chance(followed ? 40 : 12)) {
        const char* const ends[] = {"$", "$", "\\z", "\\Z"};
        built.node.children.push_back(leaf(QString::fromLatin1(pick(ends))));
        mFeatures |= LineEnd;
    }
    if (context.extended && chance(30))
        built.node.children.push_back(blank(context).node);
    // A quantifier written after a sequence would bind to its last item alone; callers that put
    // parentheses round it set this themselves.
    built.repeatable = false;
    return built;
}

// Joins two to four sequences with |. One branch that may be empty makes the whole so, which is
// why the flag starts false here and true in sequence().
PatternGenerator::Built PatternGenerator::alternation(Context& context, int depth)
{
    Built built;
    built.mayBeEmpty = false;
    built.node.separator = QStringLiteral("|");
    // Neither cursor nor context is set back between branches. A later branch takes up the text
    // where the one before it stopped, and an option set in one branch holds in those after it, as
    // PCRE2 reads them.
    const int branches = 2 + int(below(3));
    for (int i = 0; i < branches; ++i) {
        // An empty branch now and then.
        Built branch = chance(5) ? Built{} : sequence(context, depth + 1, 1 + int(below(3)));
        built.mayBeEmpty = built.mayBeEmpty || branch.mayBeEmpty;
        built.varies = true;
        built.node.children.push_back(std::move(branch.node));
    }
    return built;
}

PatternGenerator::Built PatternGenerator::item(Context& context, int depth)
{
    // While a text is followed, about one item in eight is still drawn freely. These may stop the
    // pattern from matching its text, which brings in failing and backtracking matches too.
    if (following() && !context.inLookbehind && chance(88))
        return follow(context, depth);
    // Rolls are out of a thousand, with cumulative bounds. From depth 3 on, whatever is not
    // following the text becomes an atom, which holds no further groups, and so the free recursion
    // ends.
    const uint64_t roll = below(1000);
    Built built;
    if (roll < 520 || depth >= 3) {
        built = atom(context);
    } else if (roll < 740) {
        built = group(context, depth);
    } else if (roll < 790) {
        // Anchors and \b within.
        const char* const anchors[] = {"^", "$", "\\b", "\\b", "\\B", "\\A", "\\z", "\\Z", "\\G"};
        const QString text = QString::fromLatin1(pick(anchors));
        if (text == QStringLiteral("$") || text == QStringLiteral("\\z") || text == QStringLiteral("\\Z"))
            mFeatures |= LineEnd;
        built.node = leaf(text);
    } else if (roll < 840) {
        built = reference(context);
    } else if (roll < 870) {
        built = conditional(context, depth);
    } else if (roll < 895) {
        if (!context.inLookaround) {
            built.node = leaf(QStringLiteral("\\K"));
            mFeatures |= Reset;
        } else {
            built = atom(context);
        }
    } else if (roll < 925) {
        const char* const verbs[] = {"(*COMMIT)",   "(*PRUNE)",  "(*PRUNE:p)", "(*SKIP)", "(*SKIP:m)",
                                     "(*THEN)",     "(*THEN:t)", "(*FAIL)",    "(*F)",    "(*ACCEPT)",
                                     "(*ACCEPT:a)", "(*MARK:m)", "(*:m)"};
        const QString text = QString::fromLatin1(pick(verbs));
        mFeatures |= Verb;
        if (text.startsWith(QStringLiteral("(*ACCEPT")))
            mFeatures |= Accept;
        built.node = leaf(text);
    } else if (roll < 965) {
        built = inlineOptions(context);
    } else if (roll < 980) {
        // Some of the string arguments hold a closing parenthesis, so a reader that ends the
        // callout at the first one cuts it short.
        const char* const callouts[] = {"(?C)",       "(?C1)",    "(?C255)", "(?C\"x\")",
                                        "(?C\"x)\")", "(?C'y)')", "(?C{z})"};
        built.node = leaf(QString::fromLatin1(pick(callouts)));
        mFeatures |= Callout;
    } else {
        // Quoted text: the log's words, or pattern syntax taken as text.
        const char* const quoted[] = {"$5",  ".*", "(x)", "a{,3}b", "ERROR",
                                      "[T0", "\\", "#7",  " ",      "x{2, 3}y"};
        QString text = chance(50) ? QString::fromUtf8(words()[below(words().size())])
                                  : QString::fromLatin1(pick(quoted));
        // An \E inside the text would close the quote early and turn the rest into pattern syntax.
        if (text.contains(QStringLiteral("\\E")))
            text = QStringLiteral("x");
        built.node = leaf(QStringLiteral("\\Q") + text + QStringLiteral("\\E"));
        built.mayBeEmpty = text.isEmpty();
        built.repeatable = !text.isEmpty();
        mFeatures |= Quoted;
    }
    // The one place where the body's items get a random quantifier. Makers clear repeatable where
    // the item takes none, or where it would bind to part of what they made.
    if (built.repeatable && chance(35))
        built = quantified(std::move(built), context);
    return built;
}

namespace {

bool isLower(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}
bool isUpper(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z');
}
bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}
// Takes a character where the overload above takes a node; the log lines hold no white space
// beyond these two.
bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}
bool isWord(QChar c)
{
    return isLower(c) || isUpper(c) || isDigit(c) || c == QLatin1Char('_');
}
bool isPunct(QChar c)
{
    return c.unicode() < 0x80 && c.unicode() > 0x20 && !isWord(c) && c != QLatin1Char(0x7f);
}

// An item of a pattern that matches a character, and the characters it matches, as far as the
// generator needs to tell.
struct Matcher
{
    // The predicate only steers the choice: where it says no, another item is drawn, and where it
    // says yes wrongly, the pattern fails to match the text it follows. Lambdas without captures
    // convert to the plain pointer.
    const char* text;
    bool (*matches)(QChar);
};

} // namespace

// Makes an item that matches the text at the cursor, and moves the cursor past what it takes. The
// cursor must be inside the text on entry. Rolls below 45 copy characters, those below 82 choose a
// class or type, those below 92 open a group that follows on inside, and the rest look ahead or
// behind without moving.
PatternGenerator::Built PatternGenerator::follow(Context& context, int depth)
{
    Built built;
    built.mayBeEmpty = false;
    built.repeatable = true;
    const QChar c = mWitness[mAt];
    // The predicates see one UTF-16 unit, so a surrogate pair does not go to the classes and
    // types; it falls through to a group, whose items meet it again.
    const qsizetype width = c.isHighSurrogate() && mAt + 1 < mWitness.size() ? 2 : 1;
    const uint64_t roll = below(100);
    if (roll < 45 || c == QLatin1Char('\r')) {
        qsizetype length = 1 + qsizetype(below(6));
        length = std::min(length, mEnd - mAt);
        // Takes the second half of a pair along, which can carry the cursor one unit past mEnd.
        if (mWitness[mAt + length - 1].isHighSurrogate())
            ++length;
        // Numbers differ from line to line: a digit is matched by a class.
        QString text;
        // Goes character by character, so digits are replaced singly: "T07" may become T\d[0-9],
        // or keep a digit as it is.
        for (const QChar x : mWitness.mid(mAt, length))
            text += isDigit(x) && chance(85) ? QString::fromLatin1(chance(70) ? "\\d" : "[0-9]")
                                             : escaped(QString(x), context.extended);
        built.node = leaf(text);
        mAt += length;
        return built;
    }
    if (roll < 82 && width == 1) {
        static const Matcher classes[] = {
            {"[a-z]", isLower},
            {"[[:lower:]]", isLower},
            {"[a-z0-9]", [](QChar x) { return isLower(x) || isDigit(x); }},
            {"[A-Z]", isUpper},
            {"[[:upper:]]", isUpper},
            {"[[:alpha:]]", [](QChar x) { return isLower(x) || isUpper(x); }},
            {"[[:alnum:]]", [](QChar x) { return isWord(x) && x != QLatin1Char('_'); }},
            {"[\\w]", isWord},
            {"[[:word:]]", isWord},
            {"[0-9]", isDigit},
            {"[[:digit:]]", isDigit},
            {"[\\d]", isDigit},
            {"[[:xdigit:]]",
             [](QChar x) { return isDigit(x) || (x >= QLatin1Char('a') && x <= QLatin1Char('f')); }},
            {"[ ]", [](QChar x) { return x == QLatin1Char(' '); }},
            {"[[:space:]]", isBlank},
            {"[\\s]", isBlank},
            {"[\\h]", isBlank},
            {"[[:blank:]]", isBlank},
            {"[[:punct:]]", isPunct},
            {"[\\x{80}-\\x{10ffff}]", [](QChar x) { return x.unicode() >= 0x80; }},
            {"[^\\x00-\\x7f]", [](QChar x) { return x.unicode() >= 0x80; }},
            {"[\\p{L}]", [](QChar x) { return x.isLetter(); }},
            {"[^\\s]", [](QChar x) { return !isBlank(x); }},
            {"[\\S]", [](QChar x) { return !isBlank(x); }},
            {"[^[:space:]]", [](QChar x) { return !isBlank(x); }},
            {"[[:graph:]]", [](QChar x) { return x.unicode() > 0x20 && x.unicode() < 0x7f; }},
            {"[[:print:]]", [](QChar x) { return x.unicode() >= 0x20 && x.unicode() < 0x7f; }},
            {"[\\W]", [](QChar x) { return !isWord(x); }},
            {"[\\D]", [](QChar x) { return !isDigit(x); }},
            {"[.:=\\-\\[\\]]", [](QChar x) { return QStringLiteral(".:=-[]").contains(x); }},
        };
        static const Matcher types[] = {
            {".", [](QChar) { return true; }},
            {"\\N", [](QChar) { return true; }},
            {"\\X", [](QChar x) { return !x.isMark(); }},
            {"\\S", [](QChar x) { return !isBlank(x); }},
            {"\\H", [](QChar x) { return !isBlank(x); }},
            {"\\V", [](QChar) { return true; }},
            {"\\C", [](QChar x) { return x.unicode() < 0x80; }},
            {"\\w", isWord},
            {"\\p{Xwd}", isWord},
            {"\\p{Xan}", [](QChar x) { return isWord(x) && x != QLatin1Char('_'); }},
            {"\\p{L}", [](QChar x) { return x.isLetter(); }},
            {"\\pL", [](QChar x) { return x.isLetter(); }},
            {"\\p{Latin}", [](QChar x) { return isLower(x) || isUpper(x); }},
            {"\\p{Lu}", isUpper},
            {"\\p{Ll}", isLower},
            {"\\p{L&}", [](QChar x) { return isLower(x) || isUpper(x); }},
            {"\\d", isDigit},
            {"\\p{Nd}", isDigit},
            {"\\p{N}", isDigit},
            {"\\s", isBlank},
            {"\\h", isBlank},
            {"\\p{Zs}", [](QChar x) { return x == QLatin1Char(' '); }},
            {"\\p{Xsp}", isBlank},
            {"\\p{Xps}", isBlank},
            {"\\D", [](QChar x) { return !isDigit(x); }},
            {"\\W", [](QChar x) { return !isWord(x); }},
            {"\\p{P}", isPunct},
        };
        const bool fromClasses = roll < 65;
        const Matcher* chosen = nullptr;
        // Forty draws without a fit leave nothing chosen. Control then falls through to the group
        // below, since the roll is under 92.
        for (int tries = 0; tries < 40 && !chosen; ++tries) {
            const Matcher& one = fromClasses ? pick(classes) : pick(types);
            if (!one.matches(c))
                continue;
            // \C takes one byte. Its predicate admits ASCII alone, where a byte is the whole
            // character, so following a text does not split one.
            if (one.text == QStringLiteral("\\C") && (mExclusions.byte || context.inLookbehind))
                continue;
            chosen = &one;
        }
        if (chosen) {
            const QString text = QString::fromLatin1(chosen->text);
            built.node = leaf(text);
            // A class that holds just this escape means the same as the escape; the reference form
            // is written that way.
            if (text == QStringLiteral("\\D") || text == QStringLiteral("\\S") ||
                text == QStringLiteral("\\W"))
                built.node.referenceOpen = QLatin1Char('[') + text + QLatin1Char(']');
            if (text == QStringLiteral("\\C"))
                mFeatures |= Byte;
            if (text == QStringLiteral("\\X"))
                mFeatures |= Grapheme;
            ++mAt;
            if (chance(35)) {
                const char* const runs[] = {"+", "+", "*", "+?", "++", "*+", "{1,}"};
                // The cursor moves over the whole run that a greedy or possessive repeat would
                // take, so that the next item starts where the repeat stops. With \d++ at the
                // start of "123ms" it comes to rest on the m.
                const QString repeat = QString::fromLatin1(pick(runs));
                // A lazy repeat takes one; the others all that match, unless the rest must give
                // some back.
                if (!repeat.endsWith(QLatin1Char('?')))
                    while (mAt < mEnd && !mWitness[mAt].isSurrogate() && chosen->matches(mWitness[mAt]))
                        ++mAt;
                built.node = wrap(QString(), std::move(built.node), repeat);
                built.mayBeEmpty = repeat.startsWith(QLatin1Char('*'));
                // A second quantifier would change the first instead of repeating it: \d+ followed
                // by ? is a lazy \d+?.
                built.repeatable = false;
                built.varies = true;
            }
            return built;
        }
    }
    if (roll < 92 || depth >= 2) {
        const char* const opens[] = {"(", "(", "(?:", "(?>", "(?<n%1>", "(?i:", "(?s:", "(*atomic:", "(?x:"};
        QString open = QString::fromLatin1(pick(opens));
        Context inner = context;
        // The depth of the open-group list is remembered and restored after the body. In between,
        // reference() finds this group on the list and does not call it from inside itself.
        const size_t open0 = mOpen.size();
        if (open.contains(QLatin1Char('%'))) {
            // PCRE2 numbers groups by their opening parentheses, so number and name are taken
            // before the body is made. The first named group is n1.
            open = open.arg(++mNamed);
            mNames.push_back(QStringLiteral("n%1").arg(mNamed));
            mOpen.push_back({++mGroups, mNames.back()});
        } else if (open == QStringLiteral("(") && !context.noAutoCapture) {
            // Under (?n) a plain parenthesis gets no number; counting it would shift the numbers
            // of the groups after it. Named groups capture all the same.
            mOpen.push_back({++mGroups, QString()});
        }
        if (open == QStringLiteral("(?x:")) {
            inner.extended = true;
            mFeatures |= Extended;
        }
        if (open == QStringLiteral("(?i:"))
            mFeatures |= Caseless;
        Built body;
        if (chance(30)) {
            // The branch that follows first or second, another beside it.
            Node branches;
            branches.separator = QStringLiteral("|");
            const qsizetype from = mAt;
            Built followed = sequence(inner, depth + 1, 1 + int(below(3)));
            const qsizetype to = mAt;
            const qsizetype end = mEnd;
            // Turns following off for the second branch, which is drawn freely, and puts the
            // cursor back afterwards, so that the items behind the group go on from the end of the
            // branch that followed.
            mEnd = mAt = 0;
            Built other = sequence(inner, depth + 1, 1 + int(below(2)));
            mAt = to;
            mEnd = end;
            (void)from;
            if (chance(50)) {
                branches.children.push_back(std::move(followed.node));
                branches.children.push_back(std::move(other.node));
            } else {
                branches.children.push_back(std::move(other.node));
                branches.children.push_back(std::move(followed.node));
            }
            body.node = std::move(branches);
            body.mayBeEmpty = followed.mayBeEmpty || other.mayBeEmpty;
            body.varies = true;
        } else {
            body = sequence(inner, depth + 1, 1 + int(below(3)));
        }
        mOpen.resize(open0);
        built.mayBeEmpty = body.mayBeEmpty;
        built.varies = body.varies;
        built.node = wrap(open, std::move(body.node), QStringLiteral(")"));
        return built;
    }
    // What comes next, or came before, looked at.
    const qsizetype length = std::min<qsizetype>(1 + qsizetype(below(4)), mEnd - mAt);
    built.repeatable = false;
    built.mayBeEmpty = true;
    if (roll < 96 || mAt < length) {
        QString text = mWitness.mid(mAt, length);
        // Drops half a surrogate pair at the end. If that was the whole text, (?=) is left, which
        // holds everywhere.
        if (text.endsWith(QChar(0xD83D)) || (!text.isEmpty() && text.back().isHighSurrogate()))
            text.chop(1);
        built.node = leaf(QStringLiteral("(?=") + escaped(text, context.extended) + QLatin1Char(')'));
        mFeatures |= Lookahead;
    } else {
        QString text = mWitness.mid(mAt - length, length);
        // The same at the other end: the stretch may begin on the second half of a pair.
        if (!text.isEmpty() && text.front().isLowSurrogate())
            text.remove(0, 1);
        built.node = leaf(QStringLiteral("(?<=") + escaped(text, context.extended) + QLatin1Char(')'));
        mFeatures |= Lookbehind;
    }
    return built;
}

// The smallest free item: each of the three kinds takes at least one character, accepts a
// quantifier and holds no group. The lookbehinds build on this.
PatternGenerator::Built PatternGenerator::atom(Context& context)
{
    const uint64_t roll = below(100);
    if (roll < 45)
        return literal(context);
    if (roll < 70)
        return characterClass(context);
    return type(context);
}

PatternGenerator::Built PatternGenerator::literal(Context& context)
{
    Built built;
    built.mayBeEmpty = false;
    built.repeatable = true;
    const uint64_t roll = below(100);
    if (roll < 55) {
        const QString word = QString::fromUtf8(words()[below(words().size())]);
        built.node = leaf(escaped(word, context.extended));
    } else if (roll < 80) {
        const char* const letters[] = {"a",   "b",   "e",   "r",   "o", "x", "E",   "R",
                                       "1",   "2",   "0",   "=",   ":", "-", "\\.", "\\[",
                                       "\\]", "\\$", "\\(", "\\#", "/", "k", "s",   "z"};
        // These are pattern text already, with their backslashes written, and do not pass through
        // escaped(). None is a blank or a bare #, so they mean the same under (?x).
        built.node = leaf(QString::fromLatin1(pick(letters)));
    } else {
        // Escapes, and characters beyond ASCII.
        const char* const escapes[] = {
            "\\t",       "\\x41",        "\\x{45}",  "\\x{e9}",  "\\x{20ac}",    "\\x{1F600}",
            "\\x{212a}", "\\N{U+00E9}",  "\\o{122}", "\\0122",   "\\x00",        "\\0",
            "\\r",       "\\e",          "\\cI",     "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
            "\xc3\x9f",  "\xe2\x84\xaa", "\xc5\xbf", "\\x{a0}",  "\\x{301}",     "\\x{85}",
            "\\f"};
        // Read as UTF-8, since some entries are the characters themselves. \0122 is two
        // characters, as \0 takes at most two more octal digits: a quantifier after it repeats the
        // 2.
        built.node = leaf(QString::fromUtf8(pick(escapes)));
    }
    return built;
}

// Writes the class as drawn, and beside it collects the members for a reference form that means
// the same where the JIT reads the drawn one wrongly.
PatternGenerator::Built PatternGenerator::characterClass(Context& context)
{
    Built built;
    built.mayBeEmpty = false;
    built.repeatable = true;
    const char* const members[] = {
        "a-z",
        "A-Z",
        "0-9",
        "a-f",
        "x",
        "E",
        "R",
        "=",
        ":",
        "\\-",
        "\\]",
        "\\\\",
        "\\^",
        " ",
        "[:alpha:]",
        "[:digit:]",
        "[:space:]",
        "[:punct:]",
        "[:^alpha:]",
        "[:word:]",
        "[:xdigit:]",
        "[:upper:]",
        "[:lower:]",
        "[:alnum:]",
        "[:blank:]",
        "[:cntrl:]",
        "[:graph:]",
        "[:print:]",
        "\\d",
        "\\w",
        "\\s",
        "\\h",
        "\\v",
        "\\D",
        "\\S",
        "\\W",
        "\\H",
        "\\V",
        "\\p{L}",
        "\\p{Lu}",
        "\\P{L}",
        "\\pN",
        "\xc3\xa9",
        "\xe2\x82\xac",
        "\xc3\xa0-\xc3\xbf",
        "\\x{80}-\\x{10ffff}",
        "\\x00",
        "\\r",
        "\\t",
        "\\x{212a}",
        "k",
        "s",
        ".",
        "\\n",
        "#",
        "\\x{1F600}",
        "\\p{Xuc}",
    };
    QString text = QStringLiteral("[");
    const bool negated = chance(30);
    if (negated)
        text += QLatin1Char('^');
    // A ] or - first is a member.
    QString plain;
    if (chance(5))
        plain = chance(50) ? QStringLiteral("]") : QStringLiteral("-");
    // A leading ] or - also goes first in the list of plain members, so it keeps its place at the
    // front, and with it its literal meaning, in the reordered class.
    text += plain;
    // The members apart, for the plain match's form: \p{Xuc}, the printed names under (*UCP), the
    // rest.
    bool universal = false;
    QString printed;
    bool misordered = false;
    QString lone;
    // Depends on the flag next() sets for (*UCP), one reason why the settings are drawn before the
    // body.
    const bool ucp = (mFeatures & Ucp) != 0;
    const int count = 1 + int(below(3));
    for (int i = 0; i < count; ++i) {
        const QString member = QString::fromUtf8(pick(members));
        text += member;
        // Holds the member when it is the only one, with no leading ] or -; the last rewrite below
        // applies to such classes alone.
        lone = count == 1 && plain.isEmpty() ? member : QString();
        if (member == QStringLiteral("\\p{Xuc}") && !negated) {
            universal = true;
        } else if (ucp && (member == QStringLiteral("[:print:]") || member == QStringLiteral("[:graph:]"))) {
            printed += member;
        } else {
            // Set when something follows a printed name. Under (*UCP), [[:print:]\s] becomes
            // [\s[:print:]], while [\s[:print:]] is already in order and keeps its form.
            misordered = misordered || !printed.isEmpty();
            plain += member;
        }
    }
    text += QLatin1Char(']');
    (void)context;
    built.node = leaf(text);
    // PCRE2 10.42's JIT misreads two kinds of class here. One that holds \p{Xuc} and is not negated
    // it matches on a byte that is not UTF-8, as \p{Xuc} alone: the class of the other members or
    // the characters \p{Xuc} stands for means the same. Under (*UCP) it leaves out of a class the
    // members after [:print:] or [:graph:] that are not in its table of the first 256 characters
    // (CR and tab of \s, the characters beyond): the same class with those names last it reads right.
    if (universal || misordered) {
        // With \p{Xuc} the class turns into an alternative: [a-z\p{Xuc}] becomes [a-z] or the
        // listed characters, in a group so that a quantifier still covers both.
        const QString rest = plain + printed;
        if (!universal)
            built.node.referenceOpen =
                (negated ? QStringLiteral("[^") : QStringLiteral("[")) + rest + QLatin1Char(']');
        else
            built.node.referenceOpen =
                rest.isEmpty() ? QString::fromLatin1(kUniversal)
                               : QStringLiteral("(?:[%1]|%2)").arg(rest, QString::fromLatin1(kUniversal));
    }
    // A caseless negated class of one letter that has more than two cases, (?i)[^k], it matches on
    // a byte that is not UTF-8; any character that is not the letter means the same.
    const char32_t letter = lone == QStringLiteral("\\x{212a}") ? U'\x212a' : lone.toUcs4().value(0);
    // [^k] becomes (?:(?!\x{6b})(?s:.)). The lookahead obeys (?i) as the class does, and (?s:.)
    // takes a newline too, as a negated class would. It is used with or without (?i), the meaning
    // being the same. This cannot overwrite a form set above: those need a class that is not
    // negated, or two members.
    if (negated && !lone.isEmpty() && (lone.size() == 1 || letter == U'\x212a') && QChar::isLetter(letter))
        built.node.referenceOpen = QStringLiteral("(?:(?!\\x{%1})(?s:.))").arg(uint(letter), 0, 16);
    return built;
}

PatternGenerator::Built PatternGenerator::type(Context& context)
{
    Built built;
    built.mayBeEmpty = false;
    built.repeatable = true;
    const char* const types[] = {
        ".",       ".",        "\\d",      "\\d",        "\\D",        "\\w",      "\\w",     "\\W",
        "\\s",     "\\s",      "\\S",      "\\S",        "\\h",        "\\H",      "\\v",     "\\V",
        "\\R",     "\\N",      "\\X",      "\\C",        "\\p{L}",     "\\p{Lu}",  "\\p{Ll}", "\\P{L}",
        "\\p{N}",  "\\p{Nd}",  "\\pL",     "\\p{Greek}", "\\p{Latin}", "\\p{So}",  "\\p{Zs}", "\\p{Any}",
        "\\p{L&}", "\\p{Xan}", "\\p{Xwd}", "\\p{Xsp}",   "\\p{Xps}",   "\\p{^Lu}", "\\p{Cc}", "\\p{Xuc}"};
    QString text = QString::fromLatin1(pick(types));
    // Draws again until the type is allowed. \X and \R have no fixed length, so they are kept out
    // of lookbehinds; the many other entries make the loop end.
    while ((text == QStringLiteral("\\C") && (mExclusions.byte || context.inLookbehind)) ||
           (context.inLookbehind && (text == QStringLiteral("\\X") || text == QStringLiteral("\\R"))))
        text = QString::fromLatin1(pick(types));
    built.node = leaf(text);
    if (text == QStringLiteral("\\D") || text == QStringLiteral("\\S") || text == QStringLiteral("\\W"))
        built.node.referenceOpen = QLatin1Char('[') + text + QLatin1Char(']');
    if (text == QStringLiteral("\\p{Xuc}"))
        built.node.referenceOpen = QString::fromLatin1(kUniversal);
    if (text == QStringLiteral("\\C"))
        mFeatures |= Byte;
    if (text == QStringLiteral("\\X"))
        mFeatures |= Grapheme;
    return built;
}

// Puts a quantifier after an item. Behind a literal of several characters it binds to the last
// alone: timeout* repeats the t. The result still counts as possibly empty there, so the estimate
// errs towards true.
PatternGenerator::Built PatternGenerator::quantified(Built inner, Context& context)
{
    struct Repeat
    {
        const char* text;
        bool mayBeEmpty;
        // Read as a repeat only by PCRE2 10.43 and later; before, as text.
        bool freeBraces;
    };
    const Repeat repeats[] = {{"?", true, false},     {"?", true, false},         {"*", true, false},
                              {"*", true, false},     {"+", false, false},        {"+", false, false},
                              {"{2}", false, false},  {"{0}", true, false},       {"{1,}", false, false},
                              {"{2,}", false, false}, {"{0,3}", true, false},     {"{1,3}", false, false},
                              {"{,2}", true, true},   {"{ 1 , 3 }", false, true}, {"{3,5}", false, false}};
    // The bounded ones, for what varies.
    const Repeat bounded[] = {{"?", true, false},     {"{2}", false, false},   {"{0}", true, false},
                              {"{0,3}", true, false}, {"{1,3}", false, false}, {"{,2}", true, true}};
    // After something that varies, such as (a+), just the bounded list is used: (a+)* could split
    // a run of a's in exponentially many ways before it fails.
    const Repeat& repeat = inner.varies ? pick(bounded) : pick(repeats);
    QString text = QString::fromLatin1(repeat.text);
    // A quarter of the repeats become lazy and 15 in 100 possessive; the others stay greedy.
    const uint64_t kind = below(100);
    if (kind < 25)
        text += QLatin1Char('?');
    else if (kind < 40)
        text += QLatin1Char('+');
    (void)context;
    Built built;
    // Braces PCRE2 reads as text leave the item before them whole.
    built.mayBeEmpty = inner.mayBeEmpty || (repeat.mayBeEmpty && !(repeat.freeBraces && !mBracesQuantify));
    built.repeatable = false;
    built.varies = true;
    built.node = wrap(QString(), std::move(inner.node), text);
    return built;
}

// Makes a parenthesised item of one of many kinds. The body gets a copy of the context, changed by
// the options the group itself sets.
PatternGenerator::Built PatternGenerator::group(Context& context, int depth)
{
    const uint64_t roll = below(1000);
    Context inner = context;
    Built built;
    QString open;
    const size_t open0 = mOpen.size();
    if (roll < 250) {
        open = QStringLiteral("(");
        if (!context.noAutoCapture)
            mOpen.push_back({++mGroups, QString()});
    } else if (roll < 330) {
        const QString name = QStringLiteral("n%1").arg(++mNamed);
        const char* const forms[] = {"(?<%1>", "(?'%1'", "(?P<%1>"};
        open = QString::fromLatin1(pick(forms)).arg(name);
        mNames.push_back(name);
        mOpen.push_back({++mGroups, name});
    } else if (roll < 480) {
        open = QStringLiteral("(?:");
    } else if (roll < 540) {
        open = chance(70) ? QStringLiteral("(?>") : QStringLiteral("(*atomic:");
    } else if (roll < 580) {
        // The groups of each branch are numbered from the same number.
        const int before = mGroups;
        // After (?| the count goes on from the branch with the most groups: with none before,
        // (?|(a)(b)|(c)) reaches 2 and then 1, so the next group is number 3.
        int most = before;
        Built branches;
        branches.mayBeEmpty = false;
        branches.node.separator = QStringLiteral("|");
        const int count = 2 + int(below(2));
        for (int i = 0; i < count; ++i) {
            mGroups = before;
            const std::vector<QString> names = mNames;
            Built branch = sequence(inner, depth + 1, 1 + int(below(2)));
            // A name in one branch only would number the others' groups apart.
            mNames = names;
            most = std::max(most, mGroups);
            branches.mayBeEmpty = branches.mayBeEmpty || branch.mayBeEmpty;
            branches.node.children.push_back(std::move(branch.node));
        }
        mGroups = most;
        built.mayBeEmpty = branches.mayBeEmpty;
        built.repeatable = true;
        built.varies = true;
        built.node = wrap(QStringLiteral("(?|"), std::move(branches.node), QStringLiteral(")"));
        return built;
    } else if (roll < 680) {
        const char* const options[] = {
            "(?i:", "(?-i:", "(?s:", "(?m:", "(?x:", "(?^:", "(?i-s:", "(?^i:", "(?xx:", "(?n:", "(?U:"};
        open = QString::fromLatin1(pick(options));
        // None of the spellings in the list turns x off, so the letter alone is enough here; i and
        // s are tested for a minus as well. (?i-s: sets the flag for caseless but not the one for
        // the dot.
        if (open.contains(QLatin1Char('x')))
            inner.extended = true;
        // (?^ clears x and n along with the other options, whatever held outside.
        if (open.startsWith(QStringLiteral("(?^")))
            inner.extended = inner.noAutoCapture = false;
        if (open == QStringLiteral("(?n:"))
            inner.noAutoCapture = true;
        if (open.contains(QLatin1Char('i')) && !open.contains(QStringLiteral("-i")))
            mFeatures |= Caseless;
        if (open.contains(QLatin1Char('x')))
            mFeatures |= Extended;
        if (open.contains(QLatin1Char('s')) && !open.contains(QStringLiteral("-s")))
            mFeatures |= DotAll;
        if (open.contains(QLatin1Char('m')))
            mFeatures |= Multiline;
        if (open.contains(QLatin1Char('n')))
            mFeatures |= NoAutoCapture;
    } else if (roll < 850) {
        const char* const aheads[] = {"(?=",    "(?=",
                                      "(?!",    "(?!",
                                      "(*pla:", "(*positive_lookahead:",
                                      "(*nla:", "(*napla:",
                                      "(?*",    "(*non_atomic_positive_lookahead:"};
        open = QString::fromLatin1(pick(aheads));
        inner.inLookaround = true;
        mFeatures |= Lookahead;
        Built body =
            chance(25) ? alternation(inner, depth + 1) : sequence(inner, depth + 1, 1 + int(below(3)));
        // The result keeps the default of possibly empty, because an assertion takes no characters
        // however much its body looks at.
        built.node = wrap(open, std::move(body.node), QStringLiteral(")"));
        // An assertion may be repeated, though seldom to any use.
        built.repeatable = chance(10);
        built.varies = true;
        return built;
    } else if (roll < 960) {
        return lookbehind(context);
    } else {
        const char* const runs[] = {"(*sr:", "(*asr:", "(*script_run:"};
        open = QString::fromLatin1(pick(runs));
    }
    Built body = chance(25) ? alternation(inner, depth + 1) : sequence(inner, depth + 1, 1 + int(below(3)));
    // The group is closed from here on, and may be called by what follows it.
    mOpen.resize(open0);
    // Options set inside a group end with it; (?n) and (?x) set within a sequence do not.
    built.mayBeEmpty = body.mayBeEmpty;
    built.repeatable = true;
    built.varies = body.varies;
    built.node = wrap(open, std::move(body.node), QStringLiteral(")"));
    return built;
}

// Builds its branches from atoms and references rather than with sequence(), whose groups and
// repeats could have any length. It does not read or move the text cursor.
PatternGenerator::Built PatternGenerator::lookbehind(Context& context)
{
    const char* const behinds[] = {"(?<=", "(?<=", "(?<!", "(?<!", "(*plb:", "(*nlb:", "(*naplb:", "(?<*"};
    Context inner = context;
    inner.inLookaround = true;
    inner.inLookbehind = true;
    mFeatures |= Lookbehind;
    // Of fixed length in each branch, as PCRE2 before 10.43 asks; a repeat now and then, which
    // 10.42 refuses.
    Built body;
    body.node.separator = QStringLiteral("|");
    const int branches = chance(25) ? 2 : 1;
    for (int b = 0; b < branches; ++b) {
        Node branch;
        const int count = 1 + int(below(3));
        for (int i = 0; i < count; ++i) {
            Built one = chance(10) ? reference(inner) : atom(inner);
            if (one.repeatable && chance(12))
                one.node = wrap(QString(), std::move(one.node),
                                chance(80) ? QStringLiteral("{2}") : QStringLiteral("?"));
            branch.children.push_back(std::move(one.node));
        }
        if (chance(15))
            branch.children.insert(branch.children.begin(), leaf(QStringLiteral("^")));
        body.node.children.push_back(std::move(branch));
    }
    Built built;
    built.node = wrap(QString::fromLatin1(pick(behinds)), std::move(body.node), QStringLiteral(")"));
    return built;
}

PatternGenerator::Built PatternGenerator::conditional(Context& context, int depth)
{
    mFeatures |= Conditional;
    Built built;
    const uint64_t roll = below(100);
    if (roll < 20) {
        // Named groups defined for calls elsewhere; matches nothing here.
        const QString name = QStringLiteral("d%1").arg(++mNamed);
        Context inner = context;
        mNames.push_back(name);
        // The group stays on the open list while its body is made, so that the body cannot call it
        // and recurse without end.
        mOpen.push_back({++mGroups, name});
        Built body = sequence(inner, depth + 1, 1 + int(below(2)));
        mOpen.pop_back();
        Node defined = wrap(QStringLiteral("(?<%1>").arg(name), std::move(body.node), QStringLiteral(")"));
        built.node = wrap(QStringLiteral("(?(DEFINE)"), std::move(defined), QStringLiteral(")"));
        // Called here and there afterwards.
        if (chance(60)) {
            // Definition and call become two pieces of a bare sequence. Repeatable stays false, as
            // a quantifier would bind to the call alone.
            Node sequence;
            sequence.children.push_back(std::move(built.node));
            const char* const calls[] = {"(?&%1)", "(?P>%1)", "\\g<%1>", "\\g'%1'"};
            sequence.children.push_back(leaf(QString::fromLatin1(pick(calls)).arg(name)));
            built.node = std::move(sequence);
            mFeatures |= Call;
        }
        return built;
    }
    QString condition;
    std::optional<Node> conditionNode;
    if (roll < 45 && mGroups > 0) {
        condition = QStringLiteral("(%1)").arg(1 + below(uint64_t(mGroups)));
    } else if (roll < 55 && !mNames.empty()) {
        const QString name = mNames[below(mNames.size())];
        condition = chance(50) ? QStringLiteral("(<%1>)").arg(name) : QStringLiteral("('%1')").arg(name);
    } else if (roll < 65) {
        // Also where a lower roll ends up when there is no group or name to test.
        const char* const recursions[] = {"(R)", "(R1)", "(R2)", "(VERSION>=10.0)", "(VERSION=10.42)"};
        condition = QString::fromLatin1(pick(recursions));
        // A condition on recursion into a group that does not exist yet falls back to (R). (R)
        // itself is three characters long and is not looked at further.
        if (condition.startsWith(QStringLiteral("(R")) && condition.size() > 3 &&
            condition[2].digitValue() > mGroups)
            condition = QStringLiteral("(R)");
    } else {
        Context inner = context;
        inner.inLookaround = true;
        const char* const asserts[] = {"(?=", "(?!", "(?<=", "(?<!"};
        const QString assertion = QString::fromLatin1(pick(asserts));
        Built body;
        // One atom alone, to keep the lookbehind of fixed length.
        if (assertion.startsWith(QStringLiteral("(?<"))) {
            inner.inLookbehind = true;
            body = atom(inner);
            mFeatures |= Lookbehind;
        } else {
            body = sequence(inner, depth + 1, 1 + int(below(2)));
            mFeatures |= Lookahead;
        }
        conditionNode = wrap(assertion, std::move(body.node), QStringLiteral(")"));
    }
    // A copy, so that options set inside the branch do not reach what follows the conditional.
    Context yesContext = context;
    Built yes = sequence(yesContext, depth + 1, 1 + int(below(2)));
    Node body;
    body.separator = QStringLiteral("|");
    body.children.push_back(std::move(yes.node));
    // Without a second branch the conditional matches nothing where its condition fails;
    // mayBeEmpty is left true in both cases. PCRE2 allows two branches at most.
    if (chance(70)) {
        Context noContext = context;
        body.children.push_back(sequence(noContext, depth + 1, 1 + int(below(2))).node);
    }
    if (conditionNode) {
        // The assertion is a child of its own rather than part of the opening text, so that
        // smaller() can cut it down and rendered() can give it its reference form.
        built.node.open = QStringLiteral("(?");
        built.node.close = QStringLiteral(")");
        built.node.children.push_back(std::move(*conditionNode));
        built.node.children.push_back(std::move(body));
    } else {
        built.node = wrap(QStringLiteral("(?") + condition, std::move(body), QStringLiteral(")"));
    }
    built.repeatable = true;
    built.varies = true;
    return built;
}

PatternGenerator::Built PatternGenerator::reference(Context& context)
{
    Built built;
    // Nothing to refer to yet: a group that is referred to at once.
    if (mGroups == 0) {
        Context inner = context;
        Built body = atom(inner);
        // An atom holds no groups, so counting after it still gives this group the number 1.
        ++mGroups;
        Node sequence;
        sequence.children.push_back(wrap(QStringLiteral("("), std::move(body.node), QStringLiteral(")")));
        // Under (?n) the parentheses capture nothing and \1 would refer to a group that is not
        // there: the count is taken back and the group stands alone.
        if (context.noAutoCapture) {
            --mGroups;
            built.node = std::move(sequence);
            return built;
        }
        sequence.children.push_back(leaf(QStringLiteral("\\1")));
        mFeatures |= BackReference;
        built.node = std::move(sequence);
        return built;
    }
    // A back reference may name a group that is still open; for a call the number is drawn again
    // from the closed ones.
    int number = 1 + int(below(uint64_t(mGroups)));
    // A call of a group from inside it, before it takes anything, would never end: only groups
    // that are closed are called.
    std::vector<int> closed;
    std::vector<QString> closedNames;
    for (int n = 1; n <= mGroups; ++n)
        if (std::none_of(mOpen.begin(), mOpen.end(), [n](const OpenGroup& g) { return g.number == n; }))
            closed.push_back(n);
    for (const QString& name : mNames)
        if (std::none_of(mOpen.begin(), mOpen.end(), [&name](const OpenGroup& g) { return g.name == name; }))
            closedNames.push_back(name);
    const bool call = !context.inLookbehind && chance(40);
    if (call) {
        mFeatures |= Call;
        const uint64_t roll = below(100);
        if (!closed.empty())
            number = closed[below(closed.size())];
        // Counted back from the group opened last: with three groups so far, number 3 is -1 and
        // number 1 is -3.
        const int relative = number - mGroups - 1;
        if (roll < 35 && !closed.empty())
            built.node = leaf(QStringLiteral("(?%1)").arg(number));
        else if (roll < 50 && !closed.empty())
            built.node = leaf(QStringLiteral("(?%1)").arg(relative));
        else if (roll < 60 && !closed.empty())
            built.node = leaf(QStringLiteral("\\g<%1>").arg(number));
        else if (roll < 80 && !closedNames.empty())
            built.node = leaf(QStringLiteral("(?&%1)").arg(closedNames[below(closedNames.size())]));
        else
            // A recursion of the whole pattern, bounded by what it must take first.
            built.node = leaf(chance(50) ? QStringLiteral("(?:x(?R)?)") : QStringLiteral("(?:b(?0)?)"));
        built.repeatable = true;
        built.varies = true;
        return built;
    }
    mFeatures |= BackReference;
    const int relative = number - mGroups - 1;
    const uint64_t roll = below(100);
    // From 10 on, PCRE2 may read a backslash and digits as an octal character, so larger numbers
    // take one of the \g forms.
    if (roll < 40 && number <= 9)
        built.node = leaf(QStringLiteral("\\%1").arg(number));
    else if (roll < 55)
        built.node = leaf(QStringLiteral("\\g{%1}").arg(relative));
    else if (roll < 65)
        built.node = leaf(QStringLiteral("\\g%1").arg(number));
    else if (roll < 90 && !mNames.empty()) {
        const QString name = mNames[below(mNames.size())];
        const char* const forms[] = {"\\k<%1>", "\\k'%1'", "\\k{%1}", "(?P=%1)", "\\g{%1}"};
        built.node = leaf(QString::fromLatin1(pick(forms)).arg(name));
    } else {
        // Also taken by rolls from 65 up when the pattern has no names yet.
        built.node = leaf(QStringLiteral("\\g{%1}").arg(number));
    }
    built.repeatable = true;
    built.varies = true;
    return built;
}

// Makes filler between items; callers ask for it only where (?x) holds, since elsewhere the blanks
// would be matched as text. The unbalanced brackets in the note trip a reader that looks for
// groups and classes inside comments. The line end must close the note, or it would swallow the
// items after it.
PatternGenerator::Built PatternGenerator::blank(const Context& context)
{
    Built built;
    const uint64_t roll = below(100);
    if (roll < 40)
        built.node = leaf(QStringLiteral(" "));
    else if (roll < 55)
        built.node = leaf(QStringLiteral("\t "));
    else if (roll < 85 && !context.newline.isEmpty())
        built.node = leaf(QStringLiteral(" # note (a) [b ") + context.newline);
    else
        built.node = leaf(QStringLiteral("(?# a comment )"));
    return built;
}

// Changes the caller's context, so that the items after the setting are written to suit it: after
// (?x) blanks are escaped, after (?n) plain parentheses are not counted.
PatternGenerator::Built PatternGenerator::inlineOptions(Context& context)
{
    const char* const options[] = {"(?i)",  "(?i)",  "(?-i)", "(?m)",   "(?m)", "(?s)",
                                   "(?s)",  "(?-s)", "(?n)",  "(?U)",   "(?x)", "(?x)",
                                   "(?xx)", "(?-x)", "(?^)",  "(?i-m)", "(?J)", "(?^x)"};
    const QString text = QString::fromLatin1(pick(options));
    // The reset comes before the test for x, so that (?^x) clears both options and then turns x on
    // again.
    if (text.startsWith(QStringLiteral("(?^")))
        context.extended = context.noAutoCapture = false;
    if (text.contains(QLatin1Char('x')))
        context.extended = !text.contains(QStringLiteral("-x"));
    if (text == QStringLiteral("(?n)"))
        context.noAutoCapture = true;
    if (text.contains(QLatin1Char('x')) && !text.contains(QStringLiteral("-x")))
        mFeatures |= Extended;
    if (text == QStringLiteral("(?i)") || text == QStringLiteral("(?i-m)"))
        mFeatures |= Caseless;
    if (text == QStringLiteral("(?m)"))
        mFeatures |= Multiline;
    if (text == QStringLiteral("(?s)"))
        mFeatures |= DotAll;
    if (text == QStringLiteral("(?n)"))
        mFeatures |= NoAutoCapture;
    // The defaults fit a setting: it takes no characters, and a quantifier must not follow it.
    Built built;
    built.node = leaf(text);
    return built;
}
