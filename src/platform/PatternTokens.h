#pragma once

#include <QList>
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <span>
#include <vector>

#define PCRE2_CODE_UNIT_WIDTH 0
#include <pcre2.h>

// A pattern's text read as PCRE2 reads it, without compiling it: the items in order, each with its
// kind and extent, for the shortcuts that look at a pattern before a search (its literal runs, its
// endings, the safety checks). It reads for UTF mode with the options given, and for one PCRE2
// release: where it cannot tell with certainty how PCRE2 reads some text (text PCRE2 refuses, or
// reads otherwise in a release this reading does not know), it stops with one Unknown token for
// the rest, and a shortcut that depends on the rest says nothing.
class PatternTokens
{
public:
    // A PCRE2 release, 10.42 being {10, 42}.
    struct Version
    {
        int major = 10;
        int minor = 42;
        auto operator<=>(const Version&) const = default;
    };
    // The release the program runs with, as pcre2_config tells it.
    static Version runtimeVersion();

    enum class Kind {
        Literal,       // one character, its code point in code
        Dot,           // .
        Type,          // \d \D \s \S \w \W \h \H \v \V \R \N \X \C \p{..} \P{..}: the letter in code
        Class,         // [...]
        GroupOpen,     // an opening parenthesis, and what follows it up to the group's inside
        GroupClose,    // )
        Bar,           // |
        Quantifier,    // ? * + {n} {n,} {n,m} with its ? or + after, for the item before it
        Anchor,        // ^ $ \A \z \Z \G \b \B \K: the character after the backslash (or ^, $) in code
        BackReference, // \1 \g{-1} \g{name} \k<name> (?P=name)
        Call,          // (?R) (?1) (?-1) (?&name) (?P>name) \g<name>: a group's pattern matched here
        OptionSetting, // (?i) (?s-m) (?^)
        Verb,          // (*COMMIT) (*MARK:x) ..., and settings at the start such as (*UTF) or (*CR)
        Callout,       // (?C1) (?C"text")
        Comment,       // text that stands for nothing: (?#...), blanks and # ... under (?x), \Q and \E
        Unknown,       // the rest of the pattern, beyond this reading
    };
    enum class Group {
        Capturing,
        NonCapturing,
        Named,
        Atomic,
        Lookahead,
        NegativeLookahead,
        Lookbehind,
        NegativeLookbehind,
        NonAtomicLookahead,
        NonAtomicLookbehind,
        Options,     // (?i:...)
        Conditional, // (?(1) (?(<name>) ...; before an assertion that is the condition, just "(?"
        BranchReset, // (?|
        ScriptRun,
        AtomicScriptRun,
    };
    static bool isLookaround(Group group);
    enum class Repeat { Greedy, Lazy, Possessive };
    // What a setting at the pattern's start, such as (*UCP) or (*LIMIT_MATCH=10), sets.
    enum class Setting { None, CompileOption, MatchOption, NoJit, Limit, Newline, Bsr };

    struct Token
    {
        Kind kind = Kind::Unknown;
        // In UTF-16 units of the pattern.
        qsizetype begin = 0;
        qsizetype length = 0;
        // The options in force at the token (of PCRE2_CASELESS, PCRE2_MULTILINE, PCRE2_DOTALL,
        // PCRE2_EXTENDED, PCRE2_EXTENDED_MORE, PCRE2_NO_AUTO_CAPTURE, PCRE2_UNGREEDY,
        // PCRE2_DUPNAMES); after an option setting, those it leaves.
        uint32_t options = 0;
        char32_t code = 0;
        // Literal: the character as typed, neither escaped nor quoted.
        bool asWritten = false;
        // Literal, Dot, Type, Class: the most bytes of UTF-8 of what it matches at once; -1 for \X,
        // which takes a cluster of characters.
        int widest = 0;
        // Class
        bool negated = false;
        // GroupOpen, GroupClose: the index of the other one.
        qsizetype partner = -1;
        Group group = Group::Capturing;
        // GroupOpen of a group that captures: its number as PCRE2 counts them (alike in each
        // alternative of a branch reset); 0 for any other group.
        int number = 0;
        // Quantifier; most -1 for no bound.
        int least = 0;
        int most = 0;
        Repeat repeat = Repeat::Greedy;
        // OptionSetting, GroupOpen of Options: the options turned on and off.
        uint32_t set = 0;
        uint32_t unset = 0;
        // Verb: what it sets where it is a setting at the pattern's start; None for any other verb.
        Setting setting = Setting::None;
        // Class: whether \d, \h, \p... (the letter) is among its members.
        bool holds(char letter) const;
        uint64_t typesHeld = 0;
        // Class: where its items begin among classItems, and how many there are.
        qsizetype firstItem = 0;
        qsizetype items = 0;
    };

    // A piece of a class as PCRE2 reads it, between the class's [ and its ], in order.
    struct ClassItem
    {
        enum class Kind {
            Character, // one character, escaped or quoted or not: its code point in code
            Range,     // the - between the ends of a range
            Type,      // \d \s \w \h \v \p{..} or a negation of one: the letter in code
            Name,      // a POSIX name, [:alpha:] or [:^digit:]
            Caret,     // the ^ that negates the class
            Quote,     // \Q or \E, which stand for nothing
            Blank,     // a space or tab that (?xx) passes over
        };
        Kind kind = Kind::Character;
        // In UTF-16 units of the pattern.
        qsizetype begin = 0;
        qsizetype length = 0;
        char32_t code = 0;
    };

    // What the settings at the pattern's very start ask for, (*UCP) (*NOTEMPTY) (*CR) and the like,
    // each read as a Verb token. PCRE2 reads them before anything else, so they are known whether
    // or not the rest of the pattern is.
    struct StartSettings
    {
        // Of PCRE2_UTF, PCRE2_UCP, PCRE2_NO_AUTO_POSSESS, PCRE2_NO_DOTSTAR_ANCHOR,
        // PCRE2_NO_START_OPTIMIZE.
        uint32_t compileOptions = 0;
        // Of PCRE2_NOTEMPTY, PCRE2_NOTEMPTY_ATSTART: what pcre2_match adds to every match's options.
        uint32_t matchOptions = 0;
        bool noJit = false;
        // A limit of the match's heap, work or depth.
        bool limits = false;
        // PCRE2_NEWLINE_..., PCRE2_BSR_...; 0 where the pattern keeps the build's own.
        uint32_t newline = 0;
        uint32_t bsr = 0;
        // How many tokens they take at the start.
        qsizetype tokens = 0;
    };

    // A capturing group: its number and its text from its opening parenthesis to just past its
    // closing one.
    struct GroupSpan
    {
        int number = 0;
        qsizetype begin = 0;
        qsizetype end = 0;
        friend bool operator==(const GroupSpan&, const GroupSpan&) = default;
    };

    // options: those the pattern is compiled with (PCRE2_EXTENDED changes what the text means).
    explicit PatternTokens(const QString& pattern, Version version = runtimeVersion(), uint32_t options = 0);

    const QString& pattern() const { return mPattern; }
    const std::vector<Token>& tokens() const { return mTokens; }
    std::vector<Token>::const_iterator begin() const { return mTokens.begin(); }
    std::vector<Token>::const_iterator end() const { return mTokens.end(); }
    qsizetype size() const { return qsizetype(mTokens.size()); }
    const Token& operator[](qsizetype index) const { return mTokens[size_t(index)]; }
    QStringView text(const Token& token) const
    {
        return QStringView(mPattern).mid(token.begin, token.length);
    }
    QStringView text(const ClassItem& item) const
    {
        return QStringView(mPattern).mid(item.begin, item.length);
    }
    // The items of a Class token, none of another.
    std::span<const ClassItem> classItems(const Token& token) const
    {
        return std::span<const ClassItem>(mClassItems).subspan(size_t(token.firstItem), size_t(token.items));
    }
    // Whether the reading went to the pattern's end: no Unknown token.
    bool readWhole() const { return mTokens.empty() || mTokens.back().kind != Kind::Unknown; }
    bool has(Kind kind) const;
    // The first token from index on that is no Comment; size() when there is none.
    qsizetype significantFrom(qsizetype index) const;
    const StartSettings& startSettings() const { return mSettings; }
    // The capturing groups in the order of their opening parentheses; none when the reading stopped
    // short of the pattern's end or, given an expected count (PCRE2's), its groups are not numbered
    // 1 to that count.
    QList<GroupSpan> captureGroups(int expectedCount = -1) const;

private:
    class Reader;

    QString mPattern;
    std::vector<Token> mTokens;
    std::vector<ClassItem> mClassItems;
    StartSettings mSettings;
};
