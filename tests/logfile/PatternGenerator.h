#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Seeded patterns from PCRE2's grammar, for a differential of the file search against a plain
// match of each line: literals of the log's own words (ASCII and multi-byte), classes, every kind
// of group, quantifier, anchor, look-around, back reference, call, condition and verb, \K, \C,
// the settings a pattern may begin with, (?x) blanks and comments, \Q...\E and inline options.
// Weighted towards the log's words, so that most patterns match some lines and some match most.
// The same seed gives the same patterns.
//
// A pattern is kept as a tree, so that a pattern a check fails on can be made smaller one step at a
// time (smaller()), each step still read by PCRE2, or refused, as the pattern it came from.
class PatternGenerator
{
public:
    // What a pattern holds, to leave out what is known to fail and to tell the causes of failures.
    enum Feature : uint32_t {
        NotEmpty = 1u << 0,       // (*NOTEMPTY) or (*NOTEMPTY_ATSTART)
        MayBeEmpty = 1u << 1,     // may match the empty text, as far as the generator can tell
        Byte = 1u << 2,           // \C
        Reset = 1u << 3,          // \K
        Call = 1u << 4,           // (?1) (?-1) (?&n) (?R) \g<1>
        Lookahead = 1u << 5,      // also an assertion as a condition
        Lookbehind = 1u << 6,     //
        BackReference = 1u << 7,  //
        Verb = 1u << 8,           // (*COMMIT) (*SKIP) (*PRUNE) (*THEN) (*FAIL) (*ACCEPT) (*MARK)
        NoJit = 1u << 9,          // (*NO_JIT)
        Newline = 1u << 10,       // (*CR) (*LF) (*CRLF) (*ANYCRLF) (*ANY) (*NUL)
        Extended = 1u << 11,      // (?x) or (?xx) somewhere
        Limit = 1u << 12,         // (*LIMIT_MATCH=n) and the like
        Conditional = 1u << 13,   //
        Quoted = 1u << 14,        // \Q...\E
        Multiline = 1u << 15,     // (?m)
        Caseless = 1u << 16,      // (?i)
        Accept = 1u << 17,        // (*ACCEPT)
        Callout = 1u << 18,       // (?C1) (?C"x")
        DotAll = 1u << 19,        // (?s)
        Ucp = 1u << 20,           // (*UCP)
        LineEnd = 1u << 21,       // $ \z \Z
        Grapheme = 1u << 22,      // \X
        NoAutoCapture = 1u << 23, // (?n)
    };

    // The kinds of pattern left out, for the faults being mended elsewhere.
    struct Exclusions
    {
        // (*NOTEMPTY) and (*NOTEMPTY_ATSTART) on a pattern that may match the empty text.
        bool notEmptyWhereEmpty = false;
        // \C anywhere.
        bool byte = false;
    };

    // One piece of a pattern: its text, or the texts around its children (joined by separator).
    struct Node
    {
        QString open;
        QString close;
        QString separator;
        std::vector<Node> children;
        // The text of the plain match's form where it differs (\S standing alone in a class, no
        // (*NO_JIT)): the same meaning, in the form PCRE2's JIT matches right.
        std::optional<QString> referenceOpen;
    };

    struct Pattern
    {
        QString text;
        // What the plain match compiles: the same pattern, as the JIT matches it right.
        QString referenceText;
        uint32_t features = 0;
        Node tree;
    };

    explicit PatternGenerator(uint64_t seed);
    PatternGenerator(uint64_t seed, Exclusions exclusions);

    Pattern next();

    static QString render(const Node& node, bool reference = false);
    // Every tree one step smaller than tree: a piece left out, or a group or repeat replaced by
    // what it holds.
    static std::vector<Node> smaller(const Node& tree);

    // The log's words the literals come from, each as UTF-8.
    static const std::vector<QByteArray>& words();
    // A line of the log, valid UTF-8, made from the random value: the lines the patterns are made
    // to match.
    static QByteArray logLine(uint64_t random, qint64 index);

private:
    struct Context;
    struct Built;

    uint64_t nextRandom();
    uint64_t below(uint64_t n) { return nextRandom() % n; }
    bool chance(int percent) { return below(100) < uint64_t(percent); }
    template <typename T, size_t N> const T& pick(const T (&items)[N]) { return items[below(N)]; }

    Built sequence(Context& context, int depth, int items);
    Built alternation(Context& context, int depth);
    Built item(Context& context, int depth);
    // An item that matches the witness where it stands, moving past what it takes.
    Built follow(Context& context, int depth);
    Built atom(Context& context);
    Built literal(Context& context);
    Built characterClass(Context& context);
    Built type(Context& context);
    Built group(Context& context, int depth);
    Built lookbehind(Context& context);
    Built conditional(Context& context, int depth);
    Built reference(Context& context);
    Built quantified(Built inner, Context& context);
    Built blank(const Context& context);
    Built inlineOptions(Context& context);

    uint64_t mState;
    Exclusions mExclusions;
    // The pattern being built.
    uint32_t mFeatures = 0;
    int mGroups = 0;
    // The names a reference may use, and how many were given.
    std::vector<QString> mNames;
    int mNamed = 0;
    // The groups being built, which no call may name.
    struct OpenGroup
    {
        int number;
        QString name;
    };
    std::vector<OpenGroup> mOpen;
    bool mBracesQuantify = false;
    // Most patterns are made to match a text of the log: its next character, and where the part
    // followed ends.
    QString mWitness;
    qsizetype mAt = 0;
    qsizetype mEnd = 0;
    bool following() const { return mAt < mEnd; }
};
