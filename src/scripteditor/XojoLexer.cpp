/*
 * Feeds the editor's text to XojoLineLexer line by line and writes back styles, fold levels and
 * line states. styleText widens the requested range to whole lines, takes up the XojoFoldCarry
 * stored as the state of the line before, and hands each line's carry to the next. The styles are
 * gathered in mStyles and sent in one go after the loop. Changing keywords or fold properties
 * styles nothing itself: restyleAll marks the text as unstyled, and styleText runs when the editor
 * next asks.
 */
#include "scripteditor/XojoLexer.h"

#include <Qsci/qsciscintilla.h>
#include <algorithm>

namespace {
using Base = QsciScintillaBase;

const char* const kStyleNames[] = {
    "Default",  "Comment",   "Number",      "Unused",       "Keyword",    "String",
    "Operator", "Type name", "Declaration", "Directive",    "Identifier", "Unterminated string",
    "Colour",   "Built-in",  "Unused",      "Radix number", "Constant",
};
} // namespace

XojoLexer::XojoLexer(QObject* parent) : QsciLexerCustom(parent)
{
    // Going through setFoldProperty keeps mProperties and mOptions in step; no editor is attached
    // yet, so its restyleAll does nothing.
    setFoldProperty(QStringLiteral("fold"), QStringLiteral("1"));
    setFoldProperty(QStringLiteral("fold.compact"), QStringLiteral("0"));
    setFoldProperty(QStringLiteral("fold.comment"), QStringLiteral("1"));
    setFoldProperty(QStringLiteral("fold.preprocessor"), QStringLiteral("1"));
}

QString XojoLexer::description(int style) const
{
    if (style >= 0 && style < int(std::size(kStyleNames)))
        return QString::fromLatin1(kStyleNames[style]);
    return {};
}

const char* XojoLexer::keywords(int set) const
{
    // The component numbers keyword sets from 1.
    const int index = set - 1;
    if (index < 0 || index >= XojoLineLexer::kKeywordSets || mKeywordBytes[size_t(index)].isEmpty())
        return nullptr;
    // Points into mKeywordBytes, so it goes stale once setKeywordSet replaces this set.
    return mKeywordBytes[size_t(index)].constData();
}

void XojoLexer::setKeywordSet(int set, const QString& words)
{
    // Goes first because it throws for a set out of range, before mKeywordBytes is indexed. Sets
    // count from 0 here: set 0 is what keywords(1) returns.
    mLines.setKeywords(set, words);
    mKeywordBytes[size_t(set)] = words.toUtf8();
    restyleAll();
}

void XojoLexer::setFoldProperty(const QString& name, const QString& value)
{
    mProperties.insert(name, value);
    const bool on = value.trimmed() == QLatin1String("1");
    if (name == QLatin1String("fold"))
        mOptions.fold = on;
    else if (name == QLatin1String("fold.compact"))
        mOptions.compact = on;
    else if (name == QLatin1String("fold.comment"))
        mOptions.comment = on;
    else if (name == QLatin1String("fold.preprocessor"))
        mOptions.preprocessor = on;
    restyleAll();
}

void XojoLexer::restyleAll()
{
    if (QsciScintilla* ed = editor()) {
        // Moves the end of the styled text back to 0; the repaint then makes the editor ask for
        // the lines in view.
        ed->SendScintilla(Base::SCI_STARTSTYLING, 0ul, 0l);
        ed->viewport()->update();
    }
}

void XojoLexer::styleText(int start, int end)
{
    QsciScintilla* ed = editor();
    if (!ed)
        return;
    const long length = ed->SendScintilla(Base::SCI_GETLENGTH);
    const long lineCount = ed->SendScintilla(Base::SCI_GETLINECOUNT);
    // Lines past the last one start at the text's end, so line + 2 can be asked for without a
    // check.
    auto lineStart = [&](long line) {
        return line >= lineCount ? length : ed->SendScintilla(Base::SCI_POSITIONFROMLINE, line);
    };
    const long from = std::clamp<long>(start, 0, length);
    const long to = std::clamp<long>(end, from, length);
    // The line above is styled again: whether it heads a comment block depends on this one.
    long firstLine = ed->SendScintilla(Base::SCI_LINEFROMPOSITION, from);
    if (firstLine > 0)
        --firstLine;
    // Styling to the end takes in the empty line after a final line end, so it gets its level.
    const long lastLine =
        to >= length ? lineCount - 1 : ed->SendScintilla(Base::SCI_LINEFROMPOSITION, std::max(from, to - 1));
    const long rangeStart = lineStart(firstLine);
    const long rangeEnd = lineStart(lastLine + 1);
    // One line beyond the range is read but not styled: a comment block's fold depends on whether
    // a comment follows.
    const long peekEnd = lineStart(lastLine + 2);
    const char* text = reinterpret_cast<const char*>(
        ed->SendScintilla(Base::SCI_GETRANGEPOINTER, rangeStart, peekEnd - rangeStart));
    // Null is accepted for an empty range, so the single line of an empty document still gets its
    // level.
    if (!text && peekEnd > rangeStart)
        return;

    mStyles.assign(size_t(rangeEnd - rangeStart), 0);
    XojoFoldCarry carry;
    // A line's state holds the carry after it, hence firstLine - 1.
    if (firstLine > 0)
        carry = XojoFoldCarry::unpack(int(ed->SendScintilla(Base::SCI_GETLINESTATE, firstLine - 1)));
    XojoLineFacts facts;
    for (long line = firstLine; line <= lastLine; ++line) {
        const long begin = lineStart(line);
        const long stop = lineStart(line + 1);
        mLines.lexLine(text + (begin - rangeStart), stop - begin, carry.continued,
                       mStyles.data() + (begin - rangeStart), facts);
        const long nextStop = lineStart(line + 2);
        const bool nextIsComment =
            line + 1 < lineCount && XojoLineLexer::isCommentLine(text + (stop - rangeStart), nextStop - stop);
        XojoFoldCarry next;
        const int level = XojoLineLexer::foldLevel(carry, facts, nextIsComment, mOptions, next);
        if (ed->SendScintilla(Base::SCI_GETFOLDLEVEL, line) != level)
            ed->SendScintilla(Base::SCI_SETFOLDLEVEL, line, level);
        const int packed = next.pack();
        if (ed->SendScintilla(Base::SCI_GETLINESTATE, line) != packed)
            ed->SendScintilla(Base::SCI_SETLINESTATE, line, packed);
        carry = next;
    }
    // Rewinds to the first line taken in; SCI_SETSTYLINGEX then sets one style per byte from
    // there.
    ed->SendScintilla(Base::SCI_STARTSTYLING, rangeStart, 0l);
    if (!mStyles.empty())
        ed->SendScintilla(Base::SCI_SETSTYLINGEX, mStyles.size(),
                          reinterpret_cast<const char*>(mStyles.data()));
}
