#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <array>

// The style numbers of the "xojo" lexer. 3 and 14 are never produced; they keep the default look.
namespace XojoStyle {
enum : int {
    Default = 0,             // blanks, line ends, bytes that start no token
    Comment = 1,             // ' … , // … and Rem …, to the line's end
    Number = 2,              // decimal integers and reals
    Keyword = 4,             // reserved words (keyword set 0)
    String = 5,              // "…" with "" inside
    Operator = 6,            // operators, brackets, the line-continuation "_"
    TypeName = 7,            // type names (keyword set 1)
    Declaration = 8,         // declaration words (keyword set 3)
    Preprocessor = 9,        // compiler directives (keyword set 7, and #else)
    Identifier = 10,         // any other name
    UnterminatedString = 11, // a string that reaches the line's end without its closing quote
    ColorLiteral = 12,       // &cRRGGBB
    Builtin = 13,            // the engine's built-in functions
    RadixNumber = 15,        // &h…, &b…, &o…
    Constant = 16,           // True, False, Nil, Me, Self, Super
};
}

// What one physical line contributes to folding.
struct XojoLineFacts
{
    bool blank = false;        // nothing but blanks
    bool commentOnly = false;  // a comment is the line's first token
    bool continues = false;    // ends with a lone "_": the statement goes on on the next line
    bool endsWithThen = false; // the last token before any comment is Then
    int opens = 0;             // blocks opened on this line
    int closes = 0;            // blocks closed on this line
    bool middle = false;       // Else, ElseIf, Case, Catch, Finally, #Else, #ElseIf
    bool startsIf = false;     // the statement begins with If
    bool directive = false;    // the block word is a compiler directive (#If …)
};

// The fold state carried from one line to the next (kept in the editor's line state).
struct XojoFoldCarry
{
    int level = 0;            // the fold level at the start of the line (0 = the base level)
    bool continued = false;   // the line above ended with a lone "_"
    bool pendingIf = false;   // an If statement is open across continued lines
    bool commentLine = false; // the line above held only a comment

    int pack() const;
    static XojoFoldCarry unpack(int state);
};

// The fold options, read from the lexer properties "fold", "fold.compact", "fold.comment" and
// "fold.preprocessor".
struct XojoFoldOptions
{
    bool fold = true;
    bool compact = false;
    bool comment = true;
    bool preprocessor = true;
};

// The lexing of XojoScript source, on the editor's own bytes (UTF-8 or not): each physical line
// is styled on its own, since neither strings nor comments cross a line end, so any text, valid
// or not, styles in one linear pass.
class XojoLineLexer
{
public:
    // Scintilla's fold level numbers: the base, and the flags of a header and of a blank line.
    static constexpr int kLevelBase = 0x400;
    static constexpr int kLevelNumberMask = 0xFFF;
    static constexpr int kHeaderFlag = 0x2000;
    static constexpr int kWhiteFlag = 0x1000;
    static constexpr int kKeywordSets = 9;

    XojoLineLexer();

    // A set of words separated by blanks, compared without regard to letter case.
    void setKeywords(int set, const QString& words);
    QString keywords(int set) const;

    // Styles the bytes of one line (its line end included, if any) into styles[0, length) and
    // tells what the line means for folding. carried says whether the line above ended in "_".
    void lexLine(const char* text, qsizetype length, bool carried, unsigned char* styles,
                 XojoLineFacts& facts) const;

    // Whether a line's first token is a comment (the look-ahead of comment-block folding).
    static bool isCommentLine(const char* text, qsizetype length);

    // The line's fold level as the editor stores it (the level, its flags, and the level of the
    // next line in the upper 16 bits) and the state handed to the next line.
    static int foldLevel(const XojoFoldCarry& carry, const XojoLineFacts& facts, bool nextIsComment,
                         const XojoFoldOptions& options, XojoFoldCarry& next);

private:
    int classify(const char* word, qsizetype length) const;
    bool inSet(int set, const char* lowered, qsizetype length) const;

    std::array<QSet<QByteArray>, kKeywordSets> mSets;
    std::array<QString, kKeywordSets> mTexts;
    QSet<QByteArray> mBuiltins;
};
