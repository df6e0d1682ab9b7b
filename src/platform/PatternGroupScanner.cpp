/*
 * Finds where each capturing group of a regular expression starts and ends, in one walk from left
 * to right. run looks at one character at a time and hands escapes, classes and comments to the
 * skip methods, since a parenthesis in them is no group. openGroup reads what follows a "(" and
 * stacks the group through push; closeGroup takes it off again and records its span. scan then
 * checks the outcome against what the caller expects and gives an empty list when they disagree.
 */
#include "platform/PatternGroupScanner.h"

#include <algorithm>

namespace {

// What has to be remembered from a group's "(" until its ")": where it began, its number, and the
// state to go back to once it ends.
struct OpenGroup
{
    qsizetype start = 0;
    int number = 0; // 0: not capturing
    bool branchReset = false;
    int branchFirst = 0; // the group count when the branch reset opened
    int branchMost = 0;  // the highest count any of its alternatives reached
    // The settings in force outside the group: one made inside ends with it.
    bool extended = false;
    bool noAutoCapture = false;
};

class Scanner
{
public:
    explicit Scanner(const QString& pattern) : mText(pattern) {}

    // False for a ")" that closes nothing or a group left open at the end; spans is then
    // incomplete. A Scanner serves one run, as nothing resets its position or its counts.
    bool run()
    {
        while (mPos < mText.size()) {
            const QChar c = mText.at(mPos);
            if (c == QLatin1Char('\\'))
                skipEscape();
            else if (c == QLatin1Char('['))
                skipClass();
            else if (c == QLatin1Char('#') && mExtended)
                skipToLineEnd();
            else if (c == QLatin1Char('('))
                openGroup();
            else if (c == QLatin1Char('|'))
                alternative();
            else if (c == QLatin1Char(')')) {
                if (!closeGroup())
                    return false;
            } else
                ++mPos;
        }
        return mOpen.isEmpty();
    }

    // Filled as groups close, so an inner group comes before the one around it: "(a(b))" gives
    // group 2 at [2, 5), then group 1 at [0, 6). The end is exclusive.
    QList<PatternGroupScanner::GroupSpan> spans;
    int groupCount() const { return mMostGroups; }
    // Whether a construct numbers the groups other than by their opening parentheses.
    bool renumbers() const { return mRenumbers; }

private:
    // A null character past the end makes each look-ahead comparison fail, so callers need no
    // bounds check of their own.
    QChar at(qsizetype pos) const { return pos < mText.size() ? mText.at(pos) : QChar(); }
    bool startsWith(qsizetype pos, const char* text) const
    {
        return QStringView(mText).mid(pos).startsWith(QLatin1String(text));
    }

    void skipEscape()
    {
        // Between \Q and \E all is literal, parentheses and backslashes too; without an \E this
        // lasts to the end of the pattern.
        if (at(mPos + 1) == QLatin1Char('Q')) {
            const qsizetype end = mText.indexOf(QLatin1String("\\E"), mPos + 2);
            mPos = end < 0 ? mText.size() : end + 2;
            return;
        }
        // \cX names a control character by the one character after it, a parenthesis too.
        mPos += at(mPos + 1) == QLatin1Char('c') ? 3 : 2;
    }

    // Moves past a whole character class, in which "(" and ")" are plain characters. A "]" right
    // after "[" or "[^" is a member and does not end it: "[])]" is one class. A name such as
    // [:alpha:] is passed as a unit, because its own "]" would otherwise end the class too early.
    void skipClass()
    {
        qsizetype pos = mPos + 1;
        if (at(pos) == QLatin1Char('^'))
            ++pos;
        if (at(pos) == QLatin1Char(']'))
            ++pos;
        while (pos < mText.size()) {
            const QChar c = mText.at(pos);
            if (c == QLatin1Char('\\')) {
                if (at(pos + 1) == QLatin1Char('Q')) {
                    const qsizetype end = mText.indexOf(QLatin1String("\\E"), pos + 2);
                    pos = end < 0 ? mText.size() : end + 2;
                } else {
                    pos += 2;
                }
            } else if (c == QLatin1Char('[') && at(pos + 1) == QLatin1Char(':')) {
                const qsizetype end = mText.indexOf(QLatin1String(":]"), pos + 2);
                pos = end < 0 ? pos + 1 : end + 2;
            } else if (c == QLatin1Char(']')) {
                mPos = pos + 1;
                return;
            } else {
                ++pos;
            }
        }
        mPos = mText.size();
    }

    void skipToLineEnd()
    {
        const qsizetype end = mText.indexOf(QLatin1Char('\n'), mPos);
        mPos = end < 0 ? mText.size() : end + 1;
    }

    // Skips a construct that holds no groups, up to and including its closing parenthesis.
    void skipPast(qsizetype from)
    {
        const qsizetype end = mText.indexOf(QLatin1Char(')'), from);
        mPos = end < 0 ? mText.size() : end + 1;
    }

    // Saves the settings in force now, so it has to run before any change made inside the group. A
    // number is taken at the "(", which gives an outer group a lower one than the groups within
    // it.
    void push(qsizetype start, bool capturing, bool branchReset = false)
    {
        OpenGroup group;
        group.start = start;
        if (capturing) {
            group.number = ++mGroups;
            mMostGroups = std::max(mMostGroups, mGroups);
        }
        group.branchReset = branchReset;
        group.branchFirst = mGroups;
        group.branchMost = mGroups;
        group.extended = mExtended;
        group.noAutoCapture = mNoAutoCapture;
        mOpen.append(group);
    }

    void openGroup()
    {
        const qsizetype start = mPos;
        const QChar next = at(mPos + 1);
        if (next == QLatin1Char('*')) {
            // (*pla: ...) and the other lower-case assertions open a group; (*VERB...) does not.
            qsizetype pos = mPos + 2;
            while (at(pos).isLetter() || at(pos) == QLatin1Char('_'))
                ++pos;
            if (at(mPos + 2).isLower() && at(pos) == QLatin1Char(':')) {
                push(start, false);
                mPos = pos + 1;
            } else {
                skipPast(mPos + 2);
            }
            return;
        }
        if (next != QLatin1Char('?')) {
            // Under no-auto-capture a plain "(" still has to be stacked, or its ")" would close
            // the group around it.
            push(start, !mNoAutoCapture);
            ++mPos;
            return;
        }
        const qsizetype pos = mPos + 2;
        const QChar kind = at(pos);
        if (kind == QLatin1Char('#')) {
            skipPast(pos);
        } else if (kind == QLatin1Char('|')) {
            mRenumbers = true;
            push(start, false, true);
            mPos = pos + 1;
        } else if (kind == QLatin1Char(':') || kind == QLatin1Char('>') || kind == QLatin1Char('=') ||
                   kind == QLatin1Char('!') || kind == QLatin1Char('*')) {
            push(start, false);
            mPos = pos + 1;
        } else if (kind == QLatin1Char('<')) {
            const QChar after = at(pos + 1);
            if (after == QLatin1Char('=') || after == QLatin1Char('!') || after == QLatin1Char('*')) {
                push(start, false);
                mPos = pos + 2;
            } else {
                openNamed(start, pos + 1, QLatin1Char('>'));
            }
        } else if (kind == QLatin1Char('\'')) {
            openNamed(start, pos + 1, QLatin1Char('\''));
        } else if (kind == QLatin1Char('P')) {
            if (at(pos + 1) == QLatin1Char('<'))
                openNamed(start, pos + 2, QLatin1Char('>'));
            else
                skipPast(pos); // (?P=name) and (?P>name) refer to groups
        } else if (kind == QLatin1Char('(')) {
            // In "(?(1)a|b)" the outer group is stacked and the condition "(1)" skipped. In
            // "(?(?=a)b|c)" mPos is left on the inner "(", so that run opens and closes the
            // assertion like any other group.
            push(start, false);
            const QChar inner = at(pos + 1);
            if (inner == QLatin1Char('?') || inner == QLatin1Char('*'))
                mPos = pos; // the condition is an assertion group of its own
            else
                skipPast(pos + 1);
        } else if (kind == QLatin1Char('C')) {
            skipPast(pos);
        } else if (kind.isLetter() || kind == QLatin1Char('-') || kind == QLatin1Char('^')) {
            openOptions(start, pos);
        } else {
            skipPast(pos); // (?R), (?1), (?+1), (?-1), (?&name)
        }
    }

    void openNamed(qsizetype start, qsizetype nameStart, QChar close)
    {
        // A named group captures even under no-auto-capture, so that setting is not asked here.
        push(start, true);
        const qsizetype end = mText.indexOf(close, nameStart);
        mPos = end < 0 ? mText.size() : end + 1;
    }

    // (?x), (?-x), (?^n:...): only extended mode and no-auto-capture change how groups read. A
    // setting lasts to the end of the group it is made in, or of the group it opens.
    void openOptions(qsizetype start, qsizetype pos)
    {
        const bool outerExtended = mExtended;
        const bool outerNoAutoCapture = mNoAutoCapture;
        bool on = true;
        while (pos < mText.size()) {
            const QChar c = mText.at(pos);
            if (c == QLatin1Char('-')) {
                on = false;
            } else if (c == QLatin1Char('^')) {
                // Needs no mRenumbers: both settings start off, so there is something to clear
                // only after an x or n, which has set it already.
                mExtended = false;
                mNoAutoCapture = false;
            } else if (c == QLatin1Char('x')) {
                mExtended = on;
                // In extended mode a "(" may stand in a # comment, so counting parentheses in the
                // text no longer gives the group numbers.
                mRenumbers = true;
            } else if (c == QLatin1Char('n')) {
                mNoAutoCapture = on;
                mRenumbers = true;
            } else if (c == QLatin1Char(')')) {
                // Nothing is stacked for "(?x)": the setting belongs to the group around it, whose
                // closing restores what held before.
                mPos = pos + 1;
                return;
            } else if (c == QLatin1Char(':')) {
                push(start, false);
                // push has saved the settings as already changed by this very construct; the outer
                // ones must replace them, or "(?x:a)b" would leave extended mode on for b.
                mOpen.last().extended = outerExtended;
                mOpen.last().noAutoCapture = outerNoAutoCapture;
                mPos = pos + 1;
                return;
            } else if (!c.isLetter()) {
                break;
            }
            ++pos;
        }
        mPos = pos;
    }

    void alternative()
    {
        if (!mOpen.isEmpty() && mOpen.last().branchReset) {
            // Each alternative of a branch reset counts again from the same number. In
            // "(?|(a)|(b)(c))(d)" the "|" sets the count back from 1 to 0, so b is group 1 as a
            // is, c is 2, and closing goes on from the higher count, making d group 3. Spans can
            // therefore share a number. A "|" in a group nested inside does not reset anything, as
            // only the innermost open group is asked.
            OpenGroup& group = mOpen.last();
            group.branchMost = std::max(group.branchMost, mGroups);
            mGroups = group.branchFirst;
        }
        ++mPos;
    }

    bool closeGroup()
    {
        if (mOpen.isEmpty())
            return false;
        const OpenGroup group = mOpen.takeLast();
        mExtended = group.extended;
        mNoAutoCapture = group.noAutoCapture;
        if (group.branchReset)
            mGroups = std::max(group.branchMost, mGroups);
        if (group.number > 0)
            spans.append({group.number, group.start, mPos + 1});
        ++mPos;
        return true;
    }

    const QString& mText;
    qsizetype mPos = 0;
    QList<OpenGroup> mOpen;
    int mGroups = 0;
    // The highest number given so far. mGroups falls back at a branch reset's alternatives, so it
    // cannot serve as the total.
    int mMostGroups = 0;
    bool mExtended = false;
    bool mNoAutoCapture = false;
    bool mRenumbers = false;
};

} // namespace

QList<PatternGroupScanner::GroupSpan> PatternGroupScanner::scan(const QString& pattern, int expectedGroups,
                                                                Numbering numbering)
{
    Scanner scanner(pattern);
    if (!scanner.run())
        return {};
    // A caller that numbers groups by their order in the text gets nothing rather than spans whose
    // numbers may differ from its own.
    if (numbering == Numbering::TextOrder && scanner.renumbers())
        return {};
    // A negative expectedGroups turns this check off. The empty list is also what a pattern
    // without capturing groups gives, so callers cannot tell the two apart.
    if (expectedGroups >= 0 && scanner.groupCount() != expectedGroups)
        return {};
    QList<GroupSpan> spans = scanner.spans;
    // Spans came in the order of closing; sorted by start, an outer group precedes those inside
    // it. No two share a start, so the order is definite.
    std::sort(spans.begin(), spans.end(),
              [](const GroupSpan& a, const GroupSpan& b) { return a.start < b.start; });
    return spans;
}
