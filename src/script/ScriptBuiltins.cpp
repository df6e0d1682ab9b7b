/*
 * Implements the script language's built-in functions and the table that describes them to the
 * rest of the program. The functions share one signature: they get the run, an array of arguments
 * and the argument count, and return one value. They read a fixed member of an argument, such as
 * s, i, u or d, and so depend on the kinds their table row names. Loops over long texts report to
 * a ScriptCancelCheck, and texts that can outgrow their inputs pass checkStringLength. lookup and
 * names are built once from the table.
 */
#include "script/ScriptBuiltins.h"

#include "platform/DigitGroups.h"
#include "platform/Exceptions.h"
#include "platform/TextCase.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <limits>

using K = ScriptArgKind;
using R = ScriptResultKind;

namespace {
using V = ScriptValue;

// For results that can be longer than their inputs: throws when the text is over the limit.
// Functions that only cut a text down call ofString directly.
V str(QString s)
{
    ScriptBuiltins::checkStringLength(s.size());
    return V::ofString(std::move(s));
}

// Compares in 64 bits before narrowing, so a huge count cannot wrap. With a size of 5, a count of
// -3 gives 0, 2 gives 2 and 9 gives 5.
qsizetype clampCount(qint64 n, qsizetype size)
{
    return n <= 0 ? 0 : n >= size ? size : qsizetype(n);
}

// Case-insensitive search, as the language's string functions compare. A long text to find is
// looked for by a rolling fingerprint of its case-folded characters, and compared only where the
// fingerprints agree: compared at every place, one that nearly matches everywhere ("b" and a
// million a's in a text of a's) took time of the product of the lengths, days, out of reach of
// a Cancel.
class TextFinder
{
public:
    // Keeps references only, so both texts and the check must outlive the finder. Nothing is
    // folded until the first long search needs it.
    TextFinder(const QString& s, const QString& find, ScriptCancelCheck& check)
        : mS(s), mFind(find), mCheck(check)
    {
    }

    // The first place at or after from (0 or more) where the text to find is, or -1. Each
    // character passed over is a step of the check, and so is each search.
    qsizetype indexFrom(qsizetype from)
    {
        const qsizetype m = mFind.size();
        const qsizetype n = mS.size();
        // A short text is compared at each place quickly enough. One that begins or ends inside a
        // surrogate pair is compared by itself there, which the folded text as a whole is not.
        if (m <= kLongFind || mFind.front().isLowSurrogate() || mFind.back().isHighSurrogate())
            return indexInWindows(from);
        mCheck.step();
        // Fewer than m characters are left. This also covers a text shorter than the one to find,
        // and keeps the first hash below from reading past the end.
        if (from > n - m)
            return -1;
        // Done once per finder, so a loop that searches the same text again and again pays for the
        // folding only the first time.
        if (!mFolded)
            fold();
        const char16_t* text = reinterpret_cast<const char16_t*>(mFoldedS.constData());
        quint64 hash = 0;
        // Hashes the first m characters as a polynomial in kBase, the first character having the
        // highest power, in the same way as fold hashes the text to find.
        for (qsizetype k = 0; k < m; ++k)
            hash = addMod(mulMod(hash, kBase), text[from + k]);
        for (qsizetype at = from;; ++at) {
            // Equal hashes only suggest a match, as different texts can share one, so the real
            // comparison decides.
            if (hash == mFindHash && QStringView(mS).mid(at, m).compare(mFind, Qt::CaseInsensitive) == 0)
                return at;
            if (at + m >= n)
                return -1;
            mCheck.atPlace(at);
            // Moves the hash one place on without reading the whole stretch again. For three
            // characters, a·B² + b·B + c loses a·B², is multiplied by B and gains d, which gives
            // b·B² + c·B + d, the hash of the next three.
            hash = addMod(mulMod(subMod(hash, mulMod(text[at], mTopPower)), kBase), text[at + m]);
        }
    }

private:
    static constexpr qsizetype kLongFind = 32;
    static constexpr qsizetype kWindow = ScriptCancelCheck::kStride;

    // Qt's own search, which over a whole text of millions of characters is one call out of reach
    // of a Cancel, made a window at a time with a check after each. Each search is of the text up
    // to the window's end, from the window's first place: Qt reads a low surrogate together with
    // the high one before it, so the text before the window is read as in a search of the whole.
    qsizetype indexInWindows(qsizetype from)
    {
        const qsizetype n = mS.size();
        // What is left of a short text is searched at once.
        if (n - from <= kWindow) {
            mCheck.step();
            return QStringView(mS).indexOf(mFind, from, Qt::CaseInsensitive);
        }
        for (qsizetype at = from;; at += kWindow) {
            // Reaches find.size() - 1 characters past the window, so a match that starts at the
            // window's last place still fits. Later starts belong to the next round.
            const qsizetype end = std::min(n, at + kWindow + mFind.size() - 1);
            const qsizetype found = QStringView(mS.constData(), end).indexOf(mFind, at, Qt::CaseInsensitive);
            // When the stretch ends at n, a match starting beyond this window would not fit in the
            // text, so the search is over.
            if (found >= 0 || end == n) {
                // Charges the check for the characters passed over, up to and including the
                // match's first place, or for the whole rest when there is none.
                mCheck.step(found >= 0 ? 1 + found - at : n - at);
                return found;
            }
            mCheck.step(kWindow);
        }
    }

    // The modulus is 2^61 - 1, so 2^61 leaves the remainder 1, and the high bits of a product can
    // be added to its low 61 bits in place of a division.
    static constexpr quint64 kPrime = (quint64(1) << 61) - 1;
    static constexpr quint64 kBase = 1000003;

    // Subtracts the modulus at most once, so x must be below twice kPrime for the result to be
    // fully reduced.
    static quint64 reduce(quint64 x) { return x >= kPrime ? x - kPrime : x; }
    // Both factors must be below kPrime. For example 2^60 times 4 is 2^62: its low 61 bits are 0
    // and the rest shifted down is 2, so the result is 2.
    static quint64 mulMod(quint64 a, quint64 b)
    {
        const unsigned __int128 r = static_cast<unsigned __int128>(a) * b;
        return reduce(reduce(quint64(r & kPrime) + quint64(r >> 61)));
    }
    // Two values below kPrime add up to less than 2^62, so the sum cannot overflow.
    static quint64 addMod(quint64 a, quint64 b) { return reduce(a + b); }
    // The modulus is added before b is taken away, which keeps the unsigned value from wrapping
    // below zero.
    static quint64 subMod(quint64 a, quint64 b) { return a >= b ? a - b : a + kPrime - b; }

    // Each character folded as a comparison that ignores case folds it: a surrogate pair as one
    // character, a lone surrogate as it is (QString::toCaseFolded makes that a replacement
    // character after a letter whose case changed). Every character keeps its length, so places
    // in the folded text are places in the text.
    QString folded(const QString& text)
    {
        // The characters start uninitialized; the loop must write every one of them, both halves
        // of a pair included.
        QString out(text.size(), Qt::Uninitialized);
        QChar* to = out.data();
        const qsizetype n = text.size();
        for (qsizetype k = 0; k < n; ++k) {
            mCheck.atPlace(k);
            const char16_t c = text[k].unicode();
            if (QChar::isHighSurrogate(c) && k + 1 < n && text[k + 1].isLowSurrogate()) {
                const char32_t f = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[k + 1].unicode()));
                // Should the folded character need no pair, the original two halves are kept,
                // since writing one unit for two would shift all later places.
                const bool paired = QChar::requiresSurrogates(f);
                to[k] = paired ? QChar(QChar::highSurrogate(f)) : text[k];
                to[k + 1] = paired ? QChar(QChar::lowSurrogate(f)) : text[k + 1];
                // The low half is already written, so the loop must not fold it again by itself.
                ++k;
            } else {
                to[k] = QChar(char16_t(QChar::toCaseFolded(char32_t(c))));
            }
        }
        return out;
    }

    void fold()
    {
        mFoldedS = folded(mS);
        const QString foldedFind = folded(mFind);
        mFindHash = 0;
        mTopPower = 1;
        // mTopPower is not multiplied in the first round and so ends as kBase to the power m - 1,
        // the weight of a window's first character. That is the amount indexFrom takes out when it
        // rolls the hash on.
        for (qsizetype k = 0; k < foldedFind.size(); ++k) {
            mFindHash = addMod(mulMod(mFindHash, kBase), foldedFind[k].unicode());
            if (k > 0)
                mTopPower = mulMod(mTopPower, kBase);
        }
        mFolded = true;
    }

    const QString& mS;
    const QString& mFind;
    ScriptCancelCheck& mCheck;
    QString mFoldedS;
    bool mFolded = false;
    quint64 mFindHash = 0;
    quint64 mTopPower = 1;
};

// The fields of s at a separator that is not empty, counted or picked without making them all: a
// text of millions of separators would otherwise take a string for each before any limit is seen.
qsizetype fieldCount(const QString& s, const QString& sep, ScriptCancelCheck& check)
{
    // One finder serves the whole loop, so a long separator has the text folded only once.
    TextFinder finder(s, sep, check);
    // Starts at 1 because a text without a separator is one field. "a,b,,c" at "," has matches at
    // 1, 3 and 4 and so four fields; the search goes on after a match, so matches never overlap.
    qsizetype count = 1;
    for (qsizetype at = finder.indexFrom(0); at >= 0; at = finder.indexFrom(at + sep.size()))
        ++count;
    return count;
}

// Fields count from 1. In "a,b,,c" at ",", field 2 skips one separator to start at 2, finds the
// next at 3 and gives "b"; field 3 is empty. A field number below 1 or past the last field also
// gives an empty text.
QString nthField(const QString& s, const QString& sep, qint64 k, ScriptCancelCheck& check)
{
    if (k < 1)
        return QString();
    TextFinder finder(s, sep, check);
    qsizetype from = 0;
    for (qint64 field = 1; field < k; ++field) {
        const qsizetype at = finder.indexFrom(from);
        if (at < 0)
            return QString();
        from = at + sep.size();
    }
    const qsizetype end = finder.indexFrom(from);
    // The last field has no separator after it, and a length of -1 makes mid take the rest.
    return s.mid(from, end < 0 ? -1 : end - from);
}

// The value is unsigned, so no minus sign is written. 255 in radix 16 is "FF".
QString integerText(quint64 bits, int radix)
{
    return QString::number(bits, radix).toUpper();
}

V fLen(ScriptRun&, V* a, int)
{
    return V::ofInt(a[0].s.size());
}
V fLeft(ScriptRun&, V* a, int)
{
    // QString::left returns the whole text for a negative count; clamping makes such a count give
    // an empty text instead.
    return V::ofString(a[0].s.left(clampCount(a[1].i, a[0].s.size())));
}
V fRight(ScriptRun&, V* a, int)
{
    return V::ofString(a[0].s.right(clampCount(a[1].i, a[0].s.size())));
}
// Mid and Middle: count characters from the 0-based position from on, all of them when count < 0.
V textFrom(const QString& s, qint64 from, qint64 count)
{
    // Callers pass a position of 0 or more. Past this test it is below the text's size, so
    // narrowing it to qsizetype loses nothing.
    if (from >= s.size())
        return V::ofString({});
    if (count < 0)
        return V::ofString(s.mid(qsizetype(from)));
    return V::ofString(s.mid(qsizetype(from), clampCount(count, s.size() - qsizetype(from))));
}
V fMid(ScriptRun&, V* a, int n)
{
    // Positions count from 1 here and a smaller start is taken as 1: Mid("hello", 2, 3) becomes
    // textFrom with 1 and 3, which is "ell".
    const qint64 start = a[1].i < 1 ? 1 : a[1].i;
    return textFrom(a[0].s, start - 1, n < 3 ? -1 : a[2].i);
}
V fMiddle(ScriptRun&, V* a, int n)
{
    // Positions count from 0, unlike in Mid: Middle("hello", 2, 3) is "llo". A missing count is
    // passed as -1, and a negative count given by the script likewise takes the rest.
    return textFrom(a[0].s, a[1].i < 0 ? 0 : a[1].i, n < 3 ? -1 : a[2].i);
}
// InStr and IndexOf: the 0-based position of find at or after from, or -1; an empty find is not found.
qint64 positionOf(ScriptRun& run, const QString& s, const QString& find, qint64 from)
{
    if (find.isEmpty() || from >= s.size())
        return -1;
    ScriptCancelCheck check(run);
    return ScriptBuiltins::findText(s, find, qsizetype(from), check);
}
V fInStr2(ScriptRun& run, V* a, int)
{
    // Adding 1 turns a 0-based place into a 1-based one and "not found", -1, into 0.
    // InStr("hello", "l") finds place 2 and returns 3.
    return V::ofInt(positionOf(run, a[0].s, a[1].s, 0) + 1);
}
V fInStr3(ScriptRun& run, V* a, int)
{
    // The start is the first argument in this form. The result still counts from the beginning of
    // the text, not from the start.
    const qint64 start = a[0].i < 1 ? 1 : a[0].i;
    return V::ofInt(positionOf(run, a[1].s, a[2].s, start - 1) + 1);
}
V fIndexOf2(ScriptRun& run, V* a, int)
{
    return V::ofInt(positionOf(run, a[0].s, a[1].s, 0));
}
V fIndexOf3(ScriptRun& run, V* a, int)
{
    // The start is the middle argument here, counts from 0, and is taken as 0 when negative.
    return V::ofInt(positionOf(run, a[0].s, a[2].s, a[1].i < 0 ? 0 : a[1].i));
}
V fReplace(ScriptRun& run, V* a, int)
{
    ScriptCancelCheck check(run);
    // Replaces only the first match. With an empty text to find, or no match, the argument is
    // returned unchanged.
    const qsizetype at = a[1].s.isEmpty() ? -1 : ScriptBuiltins::findText(a[0].s, a[1].s, 0, check);
    if (at < 0)
        return a[0];
    QString s = a[0].s;
    return str(s.replace(at, a[1].s.size(), a[2].s));
}
V fReplaceAll(ScriptRun& run, V* a, int)
{
    if (a[1].s.isEmpty())
        return a[0];
    const QString& s = a[0].s;
    ScriptCancelCheck check(run);
    TextFinder finder(s, a[1].s, check);
    QString out;
    qsizetype from = 0;
    // Searches the source and never the output, so inserted text is not replaced again: "aa" with
    // "a" replaced by "aa" becomes "aaaa" and the loop ends.
    for (;;) {
        const qsizetype at = finder.indexFrom(from);
        if (at < 0)
            break;
        out += QStringView(s).mid(from, at - from);
        out += a[2].s;
        // Checked after each replacement, so a result that grows too long stops here and not after
        // the whole text has been built.
        ScriptBuiltins::checkStringLength(out.size());
        from = at + a[1].s.size();
    }
    out += QStringView(s).mid(from);
    return str(std::move(out));
}
V fNthField(ScriptRun& run, V* a, int)
{
    // With nothing to split at, the whole text is field 1 and the other fields are empty.
    if (a[1].s.isEmpty())
        return V::ofString(a[2].i == 1 ? a[0].s : QString());
    ScriptCancelCheck check(run);
    return V::ofString(nthField(a[0].s, a[1].s, a[2].i, check));
}
V fCountFields(ScriptRun& run, V* a, int)
{
    if (a[0].s.isEmpty())
        return V::ofInt(0);
    // Also keeps an empty separator out of fieldCount, whose search would find it at the same
    // place over and over.
    if (a[1].s.isEmpty())
        return V::ofInt(1);
    ScriptCancelCheck check(run);
    return V::ofInt(fieldCount(a[0].s, a[1].s, check));
}
// A whole text in its other case, with a check between its pieces: Qt maps a text of millions of
// characters in one call.
QString inOtherCase(const QString& text, ScriptCancelCheck& check,
                    QString (*otherCase)(QStringView, const std::function<void(qsizetype)>&))
{
    return otherCase(text, [&check](qsizetype characters) { check.step(characters); });
}
// A letter's other case can take more characters ("ß" is "SS"): the limit is checked after.
V fUpper(ScriptRun& run, V* a, int)
{
    ScriptCancelCheck check(run);
    return str(inOtherCase(a[0].s, check, TextCase::upper));
}
V fLower(ScriptRun& run, V* a, int)
{
    ScriptCancelCheck check(run);
    return str(inOtherCase(a[0].s, check, TextCase::lower));
}
V fTitle(ScriptRun& run, V* a, int)
{
    ScriptCancelCheck check(run);
    return str(ScriptBuiltins::titlecase(a[0].s, check));
}
// The white space at the start or the end of a text.
qsizetype spaceBefore(const QString& s, ScriptCancelCheck& check)
{
    qsizetype k = 0;
    for (; k < s.size() && s[k].isSpace(); ++k)
        check.atPlace(k);
    // The index of the first character that is not white space; for a text of white space alone
    // this is its size, and LTrim returns an empty text.
    return k;
}
qsizetype spaceAfter(const QString& s, ScriptCancelCheck& check)
{
    qsizetype k = s.size();
    for (; k > 0 && s[k - 1].isSpace(); --k)
        check.atPlace(k);
    // The number of characters to keep, so that left can take it as it is.
    return k;
}
// Qt's trim reads only the white space at the ends, in one pass quick enough that a Cancel need
// not reach inside it, and a short text quicker than these loops.
V fTrim(ScriptRun&, V* a, int)
{
    return V::ofString(a[0].s.trimmed());
}
V fLTrim(ScriptRun& run, V* a, int)
{
    ScriptCancelCheck check(run);
    return V::ofString(a[0].s.mid(spaceBefore(a[0].s, check)));
}
V fRTrim(ScriptRun& run, V* a, int)
{
    ScriptCancelCheck check(run);
    return V::ofString(a[0].s.left(spaceAfter(a[0].s, check)));
}
V fStr(ScriptRun&, V* a, int)
{
    return V::ofString(a[0].toText());
}
V fVal(ScriptRun& run, V* a, int)
{
    ScriptCancelCheck check(run);
    return V::ofDouble(ScriptBuiltins::val(a[0].s, check));
}
V fToInteger(ScriptRun& run, V* a, int)
{
    bool ok = false;
    // A plain integer is read exactly first. Through a Double, digits beyond 2^53 could be lost.
    // Text such as "12abc" fails here and is read by val, which gives 12.
    const qint64 v = a[0].s.trimmed().toLongLong(&ok);
    if (!ok) {
        ScriptCancelCheck check(run);
        return V::ofInt(V::ofDouble(ScriptBuiltins::val(a[0].s, check)).toInt64());
    }
    return V::ofInt(v);
}
V fHex(ScriptRun&, V* a, int)
{
    return V::ofString(integerText(a[0].u, 16));
}
V fBin(ScriptRun&, V* a, int)
{
    return V::ofString(integerText(a[0].u, 2));
}
V fOct(ScriptRun&, V* a, int)
{
    return V::ofString(integerText(a[0].u, 8));
}
V fChr(ScriptRun&, V* a, int)
{
    const qint64 code = a[0].i;
    // Surrogate codes are halves of UTF-16 pairs and not characters, so they are refused along
    // with negative values and those above the Unicode range.
    if (code < 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        throw InvalidArgumentException(QStringLiteral("Chr: %1 is not a character code").arg(code));
    const char32_t c = char32_t(code);
    // A code above 0xFFFF becomes two UTF-16 units, and Len counts such a character as 2.
    return V::ofString(QString::fromUcs4(&c, 1));
}
V fAsc(ScriptRun&, V* a, int)
{
    const QString& s = a[0].s;
    if (s.isEmpty())
        return V::ofInt(0);
    // Reads a pair as one character, so Asc gives back the code Chr was called with. A lone half
    // falls through and returns its own unit.
    if (s.size() > 1 && s[0].isHighSurrogate() && s[1].isLowSurrogate())
        return V::ofInt(QChar::surrogateToUcs4(s[0], s[1]));
    return V::ofInt(s[0].unicode());
}
V fFormat(ScriptRun& run, V* a, int)
{
    ScriptCancelCheck check(run);
    return str(ScriptBuiltins::format(a[0].d, a[1].s, check));
}
V fAbs(ScriptRun& run, V* a, int)
{
    // The result keeps the argument's type. Values that are neither Double nor a negative Int64
    // pass through unchanged.
    V v = a[0];
    if (v.type == ScriptType::Double) {
        v.d = std::fabs(v.d);
    } else if (v.type == ScriptType::Int64 && v.i < 0) {
        // A checked run's integers reach 2^64 - 1, so there |-2^63| is exact; elsewhere it wraps as
        // the negation does.
        if (run.checked && v.i == std::numeric_limits<qint64>::min())
            return V::ofUInt(quint64(1) << 63);
        // Negated in unsigned arithmetic, where wrapping is defined; negating the smallest signed
        // value directly would be undefined.
        v.i = qint64(0 - quint64(v.i));
    }
    return v;
}
V fSqrt(ScriptRun&, V* a, int)
{
    // A negative argument gives NaN and no exception; Format writes that as "NaN".
    return V::ofDouble(std::sqrt(a[0].d));
}
V fPow(ScriptRun&, V* a, int)
{
    return V::ofDouble(std::pow(a[0].d, a[1].d));
}
V fRound(ScriptRun&, V* a, int)
{
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return V::ofDouble(std::round(a[0].d));
}
V fFloor(ScriptRun&, V* a, int)
{
    return V::ofDouble(std::floor(a[0].d));
}
V fCeiling(ScriptRun&, V* a, int)
{
    return V::ofDouble(std::ceil(a[0].d));
}
V fSin(ScriptRun&, V* a, int)
{
    return V::ofDouble(std::sin(a[0].d));
}
V fCos(ScriptRun&, V* a, int)
{
    return V::ofDouble(std::cos(a[0].d));
}
V fTan(ScriptRun&, V* a, int)
{
    return V::ofDouble(std::tan(a[0].d));
}
V fASin(ScriptRun&, V* a, int)
{
    return V::ofDouble(std::asin(a[0].d));
}
V fACos(ScriptRun&, V* a, int)
{
    return V::ofDouble(std::acos(a[0].d));
}
V fATan(ScriptRun&, V* a, int)
{
    return V::ofDouble(std::atan(a[0].d));
}
V fATan2(ScriptRun&, V* a, int)
{
    // The first argument is y and the second x, in the order std::atan2 takes them.
    return V::ofDouble(std::atan2(a[0].d, a[1].d));
}
V fExp(ScriptRun&, V* a, int)
{
    return V::ofDouble(std::exp(a[0].d));
}
V fLog(ScriptRun&, V* a, int)
{
    return V::ofDouble(std::log(a[0].d));
}
V fSign(ScriptRun&, V* a, int)
{
    // NaN fails both comparisons and so gives 0.
    return V::ofInt(a[0].d > 0 ? 1 : a[0].d < 0 ? -1 : 0);
}
// Integers compare by each one's own type.
bool less(const V& x, const V& y)
{
    // Only x's type is tested and y is then read in the same way, so both values must be Doubles
    // or both integers.
    if (x.type == ScriptType::Double)
        return x.d < y.d;
    return x.wideInteger() < y.wideInteger();
}
V fMin(ScriptRun&, V* a, int n)
{
    // Keeps the index of the best so far and moves only on a strictly smaller value, so among
    // equal arguments the first is returned, with its own type.
    int best = 0;
    for (int k = 1; k < n; ++k)
        if (less(a[k], a[best]))
            best = k;
    return a[best];
}
V fMax(ScriptRun&, V* a, int n)
{
    int best = 0;
    for (int k = 1; k < n; ++k)
        if (less(a[best], a[k]))
            best = k;
    return a[best];
}
V fUbound(ScriptRun&, V* a, int)
{
    // The highest index and not the count: three elements give 2, and an empty or absent array
    // gives -1.
    return V::ofInt(a[0].a ? qint64(a[0].a->items.size()) - 1 : -1);
}
V fSplit(ScriptRun& run, V* a, int n)
{
    const QString sep = n > 1 ? a[1].s : QStringLiteral(" ");
    auto arr = std::make_shared<ScriptArray>();
    arr->elementType = ScriptType::String;
    const QString& s = a[0].s;
    // An empty text gives an array without elements, just as CountFields gives 0 for it.
    if (!s.isEmpty()) {
        ScriptCancelCheck check(run);
        // Counted before any element is made.
        if ((sep.isEmpty() ? s.size() : fieldCount(s, sep, check)) > ScriptLimits::kMaxArrayLength)
            throw OutOfBoundsException(
                QStringLiteral("Split would make more than %1 elements").arg(ScriptLimits::kMaxArrayLength));
        QStringList parts;
        if (sep.isEmpty()) {
            // An empty separator cuts the text into single UTF-16 units.
            for (QChar c : s) {
                check.step();
                parts.append(QString(c));
            }
        } else {
            TextFinder finder(s, sep, check);
            qsizetype from = 0;
            // Steps through the text as fieldCount does, so the number of parts equals the number
            // already checked against the limit.
            for (qsizetype at = finder.indexFrom(0); at >= 0; at = finder.indexFrom(from)) {
                parts.append(s.mid(from, at - from));
                from = at + sep.size();
            }
            // What follows the last separator is a part even when empty: "a," gives "a" and an
            // empty text.
            parts.append(s.mid(from));
        }
        for (QString& p : parts) {
            check.step();
            arr->items.push_back(V::ofString(std::move(p)));
            // Called for each element as it is stored, so the run can react part way through and
            // not only once the array is full.
            run.accountStored(arr->items.back());
        }
    }
    return V::ofArray(std::move(arr));
}
V fJoin(ScriptRun& run, V* a, int n)
{
    const QString sep = n > 1 ? a[1].s : QStringLiteral(" ");
    QString out;
    bool first = true;
    if (a[0].a) {
        ScriptCancelCheck check(run);
        for (const V& item : a[0].a->items) {
            check.step();
            // A flag is used rather than a test for empty output, because an empty first item
            // still needs a separator after it: an empty text and "a" joined by "," give ",a".
            if (!first)
                out += sep;
            first = false;
            out += item.s;
            ScriptBuiltins::checkStringLength(out.size());
        }
    }
    return V::ofString(std::move(out));
}
V fStrComp(ScriptRun&, V* a, int)
{
    // Mode 0 respects case and any other mode ignores it. QString::compare promises only the sign
    // of its result, so the next line brings it to -1, 0 or 1.
    const int c = a[0].s.compare(a[1].s, a[2].i == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive);
    return V::ofInt(c < 0 ? -1 : c > 0 ? 1 : 0);
}
V fIsNumeric(ScriptRun&, V* a, int)
{
    bool ok = false;
    // The whole trimmed text must be a number, which is stricter than Val: "12abc" and "&hFF" are
    // not numeric here, though Val reads 12 and 255 from them.
    a[0].s.trimmed().toDouble(&ok);
    return V::ofBool(ok);
}
V fContains(ScriptRun& run, V* a, int)
{
    ScriptCancelCheck check(run);
    // An empty text counts as contained in any text, while InStr answers 0 for it.
    return V::ofBool(a[1].s.isEmpty() || ScriptBuiltins::findText(a[0].s, a[1].s, 0, check) >= 0);
}
V fBeginsWith(ScriptRun&, V* a, int)
{
    return V::ofBool(a[0].s.startsWith(a[1].s, Qt::CaseInsensitive));
}
V fEndsWith(ScriptRun&, V* a, int)
{
    return V::ofBool(a[0].s.endsWith(a[1].s, Qt::CaseInsensitive));
}
V fShiftLeft(ScriptRun&, V* a, int)
{
    // Shifting a 64-bit value by 64 or more, or by a negative count, is undefined in C++, so those
    // counts give 0.
    return V::ofUInt(a[1].i < 0 || a[1].i > 63 ? 0 : a[0].u << a[1].i);
}
V fShiftRight(ScriptRun&, V* a, int)
{
    // The shifted value is unsigned, so zeros come in from the left and no sign bit is copied.
    return V::ofUInt(a[1].i < 0 || a[1].i > 63 ? 0 : a[0].u >> a[1].i);
}
V fBitAnd(ScriptRun&, V* a, int)
{
    return V::ofUInt(a[0].u & a[1].u);
}
V fBitOr(ScriptRun&, V* a, int)
{
    return V::ofUInt(a[0].u | a[1].u);
}
V fBitXor(ScriptRun&, V* a, int)
{
    return V::ofUInt(a[0].u ^ a[1].u);
}
V fEndOfLine(ScriptRun&, V*, int)
{
    return V::ofString(QStringLiteral("\n"));
}
V fInput(ScriptRun& run, V* a, int)
{
    return V::ofString(run.input(a[0].s));
}
V fPrint(ScriptRun& run, V* a, int)
{
    run.print(a[0].s);
    return {};
}

// A row holds the name, the fewest and most arguments, their kinds, the result kind and the
// function. Names must be in lower case, the form lookup is given. Overloads are separate rows
// with one name, as for instr with two or three arguments; min and max have -1 as their most
// because they loop over however many they get. A row's kinds must match the members its function
// reads.
const ScriptBuiltin kBuiltins[] = {
    {"len", 1, 1, {K::Str}, R::Int, fLen},
    {"length", 1, 1, {K::Str}, R::Int, fLen},
    {"left", 2, 2, {K::Str, K::Int}, R::Str, fLeft},
    {"right", 2, 2, {K::Str, K::Int}, R::Str, fRight},
    {"mid", 2, 3, {K::Str, K::Int, K::Int}, R::Str, fMid},
    {"middle", 2, 3, {K::Str, K::Int, K::Int}, R::Str, fMiddle},
    {"instr", 2, 2, {K::Str, K::Str}, R::Int, fInStr2},
    {"instr", 3, 3, {K::Int, K::Str, K::Str}, R::Int, fInStr3},
    {"indexof", 2, 2, {K::Str, K::Str}, R::Int, fIndexOf2},
    {"indexof", 3, 3, {K::Str, K::Int, K::Str}, R::Int, fIndexOf3},
    {"replace", 3, 3, {K::Str, K::Str, K::Str}, R::Str, fReplace},
    {"replaceall", 3, 3, {K::Str, K::Str, K::Str}, R::Str, fReplaceAll},
    {"nthfield", 3, 3, {K::Str, K::Str, K::Int}, R::Str, fNthField},
    {"countfields", 2, 2, {K::Str, K::Str}, R::Int, fCountFields},
    {"uppercase", 1, 1, {K::Str}, R::Str, fUpper},
    {"lowercase", 1, 1, {K::Str}, R::Str, fLower},
    {"titlecase", 1, 1, {K::Str}, R::Str, fTitle},
    {"trim", 1, 1, {K::Str}, R::Str, fTrim},
    {"ltrim", 1, 1, {K::Str}, R::Str, fLTrim},
    {"rtrim", 1, 1, {K::Str}, R::Str, fRTrim},
    {"trimleft", 1, 1, {K::Str}, R::Str, fLTrim},
    {"trimright", 1, 1, {K::Str}, R::Str, fRTrim},
    {"str", 1, 1, {K::Scalar}, R::Str, fStr},
    {"str", 2, 2, {K::Dbl, K::Str}, R::Str, fFormat},
    {"tostring", 2, 2, {K::Dbl, K::Str}, R::Str, fFormat},
    {"endofline", 0, 0, {K::Str}, R::Str, fEndOfLine},
    {"shiftleft", 2, 2, {K::Int, K::Int}, R::UInt, fShiftLeft},
    {"shiftright", 2, 2, {K::Int, K::Int}, R::UInt, fShiftRight},
    {"bitand", 2, 2, {K::Int, K::Int}, R::UInt, fBitAnd},
    {"bitor", 2, 2, {K::Int, K::Int}, R::UInt, fBitOr},
    {"bitxor", 2, 2, {K::Int, K::Int}, R::UInt, fBitXor},
    {"cstr", 1, 1, {K::Scalar}, R::Str, fStr},
    {"tostring", 1, 1, {K::Scalar}, R::Str, fStr},
    {"val", 1, 1, {K::Str}, R::Dbl, fVal},
    {"cdbl", 1, 1, {K::Str}, R::Dbl, fVal},
    {"todouble", 1, 1, {K::Str}, R::Dbl, fVal},
    {"tointeger", 1, 1, {K::Str}, R::Int, fToInteger},
    {"hex", 1, 1, {K::Int}, R::Str, fHex},
    {"bin", 1, 1, {K::Int}, R::Str, fBin},
    {"oct", 1, 1, {K::Int}, R::Str, fOct},
    {"chr", 1, 1, {K::Int}, R::Str, fChr},
    {"asc", 1, 1, {K::Str}, R::Int, fAsc},
    {"format", 2, 2, {K::Dbl, K::Str}, R::Str, fFormat},
    {"abs", 1, 1, {K::Num}, R::SameNum, fAbs},
    {"sqrt", 1, 1, {K::Dbl}, R::Dbl, fSqrt},
    {"pow", 2, 2, {K::Dbl, K::Dbl}, R::Dbl, fPow},
    {"round", 1, 1, {K::Dbl}, R::Dbl, fRound},
    {"floor", 1, 1, {K::Dbl}, R::Dbl, fFloor},
    {"ceiling", 1, 1, {K::Dbl}, R::Dbl, fCeiling},
    {"sin", 1, 1, {K::Dbl}, R::Dbl, fSin},
    {"cos", 1, 1, {K::Dbl}, R::Dbl, fCos},
    {"tan", 1, 1, {K::Dbl}, R::Dbl, fTan},
    {"asin", 1, 1, {K::Dbl}, R::Dbl, fASin},
    {"acos", 1, 1, {K::Dbl}, R::Dbl, fACos},
    {"atan", 1, 1, {K::Dbl}, R::Dbl, fATan},
    {"atan2", 2, 2, {K::Dbl, K::Dbl}, R::Dbl, fATan2},
    {"exp", 1, 1, {K::Dbl}, R::Dbl, fExp},
    {"log", 1, 1, {K::Dbl}, R::Dbl, fLog},
    {"sign", 1, 1, {K::Dbl}, R::Int, fSign},
    {"min", 2, -1, {K::Num, K::Num, K::Num, K::Num}, R::SameNum, fMin},
    {"max", 2, -1, {K::Num, K::Num, K::Num, K::Num}, R::SameNum, fMax},
    {"ubound", 1, 1, {K::AnyArray}, R::Int, fUbound},
    {"split", 1, 2, {K::Str, K::Str}, R::StrArray, fSplit},
    {"join", 1, 2, {K::StrArray, K::Str}, R::Str, fJoin},
    {"strcomp", 3, 3, {K::Str, K::Str, K::Int}, R::Int, fStrComp},
    {"isnumeric", 1, 1, {K::Str}, R::Bool, fIsNumeric},
    {"contains", 2, 2, {K::Str, K::Str}, R::Bool, fContains},
    {"beginswith", 2, 2, {K::Str, K::Str}, R::Bool, fBeginsWith},
    {"endswith", 2, 2, {K::Str, K::Str}, R::Bool, fEndsWith},
    {"input", 1, 1, {K::Str}, R::Str, fInput},
    {"print", 1, 1, {K::Str}, R::Void, fPrint},
};

// One section of a number pattern, taken apart. "$#,##0.0#" gives the prefix "$", grouping, one
// required integer digit, one required decimal place and at most two.
struct FormatSection
{
    QString prefix;
    QString suffix;
    int minInt = 0;
    // Places up to here are shown even when zero; those from here to maxFrac appear only when they
    // hold a digit that counts.
    int minFrac = 0;
    int maxFrac = 0;
    bool grouping = false;
    bool percent = false;
    // False for a section of literal text alone, which is then written without the value.
    bool hasNumber = false;
};

FormatSection parseSection(const QString& text, ScriptCancelCheck& check)
{
    FormatSection sec;
    bool inNumber = false;
    bool afterPoint = false;
    bool numberDone = false;
    for (qsizetype k = 0; k < text.size(); ++k) {
        check.atPlace(k);
        const QChar c = text[k];
        // A comma counts as a grouping mark only once the number has begun; before that it is
        // ordinary prefix text.
        const bool placeholder = c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char('.') ||
                                 (c == QLatin1Char(',') && inNumber);
        if (placeholder && !numberDone) {
            inNumber = sec.hasNumber = true;
            if (c == QLatin1Char('.'))
                afterPoint = true;
            else if (c == QLatin1Char(','))
                sec.grouping = true;
            else if (afterPoint) {
                ++sec.maxFrac;
                // A zero makes every place before it required too, so "0.0#0" has three required
                // places.
                if (c == QLatin1Char('0'))
                    sec.minFrac = sec.maxFrac;
            } else if (c == QLatin1Char('0')) {
                ++sec.minInt;
            }
            continue;
        }
        // The first other character ends the number for good, and later placeholders are literal
        // text: "0-0" has the number "0" and the suffix "-0".
        if (inNumber)
            numberDone = true;
        QString& out = numberDone ? sec.suffix : sec.prefix;
        // A backslash makes the next character literal, so an escaped percent sign is written
        // without scaling the value. A backslash at the very end stands for itself.
        if (c == QLatin1Char('\\') && k + 1 < text.size()) {
            out += text[++k];
            continue;
        }
        if (c == QLatin1Char('%'))
            sec.percent = true;
        out += c;
    }
    return sec;
}

// Digits grouped as withDigitGroups groups them, a piece at a time with a check between: a
// pattern may ask for millions of places. Every piece after the first is whole groups.
QString groupedDigits(const QString& digits, ScriptCancelCheck& check)
{
    // Rounded down to a multiple of three, so that cutting at a piece's end never splits a group.
    constexpr qsizetype kPiece = ScriptCancelCheck::kStride / 3 * 3;
    const qsizetype n = digits.size();
    if (n <= kPiece)
        return withDigitGroups(digits);
    // The odd length goes to the first piece, because groups are counted from the right. With two
    // whole pieces and 5 digits more, the first piece is those 5 digits.
    const qsizetype first = n % kPiece == 0 ? kPiece : n % kPiece;
    QString out;
    out.reserve(n + n / 3);
    out += withDigitGroups(QStringView(digits).left(first));
    for (qsizetype at = first; at < n; at += kPiece) {
        check.step(kPiece);
        // Each piece is grouped by itself, so the comma between two pieces has to be added here.
        out += QLatin1Char(',');
        out += withDigitGroups(QStringView(digits).mid(at, kPiece));
    }
    return out;
}
} // namespace

QList<const ScriptBuiltin*> ScriptBuiltins::lookup(const QString& lowerName)
{
    // Built on the first call and kept. Its pointers stay valid because kBuiltins lives as long as
    // the program. A multi-hash is needed to hold all overloads of a name, and an unknown name
    // gives an empty list.
    static const QMultiHash<QString, const ScriptBuiltin*> table = [] {
        QMultiHash<QString, const ScriptBuiltin*> t;
        for (const ScriptBuiltin& b : kBuiltins)
            t.insert(QString::fromLatin1(b.name), &b);
        return t;
    }();
    return table.values(lowerName);
}

const QStringList& ScriptBuiltins::names()
{
    static const QStringList list = [] {
        QStringList out;
        for (const ScriptBuiltin& b : kBuiltins) {
            const QString name = QString::fromLatin1(b.name);
            // Overloads and repeated names are listed once, in the order of their first row.
            if (!out.contains(name))
                out.append(name);
        }
        return out;
    }();
    return list;
}

void ScriptBuiltins::checkStringLength(qsizetype length)
{
    // A text of exactly the maximum length is allowed; one character more throws.
    if (length > ScriptLimits::kMaxStringLength)
        throw OutOfBoundsException(QStringLiteral("A string may hold at most %1 characters, not %2")
                                       .arg(ScriptLimits::kMaxStringLength)
                                       .arg(length));
}

qsizetype ScriptBuiltins::findText(const QString& s, const QString& find, qsizetype from,
                                   ScriptCancelCheck& check)
{
    // The finder lives for this one search, so a long text is folded anew with each call. Loops
    // that search the same text repeatedly hold a TextFinder of their own.
    return TextFinder(s, find, check).indexFrom(from);
}

QString ScriptBuiltins::titlecase(const QString& text, ScriptCancelCheck& check)
{
    // Everything is lowered first, so the loop only has to raise the letters that begin a word.
    QString out = inOtherCase(text, check, TextCase::lower);
    bool start = true;
    QChar* chars = out.data();
    for (qsizetype k = 0; k < out.size(); ++k) {
        check.atPlace(k);
        QChar& c = chars[k];
        if (c.isLetter()) {
            if (start)
                c = c.toUpper();
            start = false;
        } else {
            // Only white space and punctuation begin a new word. A digit does not, so "3rd place"
            // becomes "3rd Place", while "well-known" becomes "Well-Known".
            start = c.isSpace() || c.isPunct();
        }
    }
    return out;
}

// Reads the longest number at the start of the text and ignores what follows: " 12.5kg" gives
// 12.5. Text without a number there gives 0.
double ScriptBuiltins::val(const QString& text, ScriptCancelCheck& check)
{
    qsizetype k = 0;
    const qsizetype n = text.size();
    for (; k < n && text[k].isSpace(); ++k)
        check.atPlace(k);
    if (k + 1 < n && text[k] == QLatin1Char('&')) {
        const ushort p = QChar::toLower(text[k + 1].unicode());
        // "&hFF" gives 255, "&b101" gives 5 and "&o17" gives 15. After another letter the code
        // goes on to the decimal reading, which finds no digit at the "&" and returns 0.
        const int radix = p == 'h' ? 16 : p == 'b' ? 2 : p == 'o' ? 8 : 0;
        if (radix) {
            // Exact while the value fits 64 bits, then in floating point, as a long decimal is read.
            quint64 v = 0;
            // Below zero means the value still fits in v; from the first overflow on, the number
            // is carried in beyond.
            double beyond = -1;
            for (k += 2; k < n; ++k) {
                check.atPlace(k);
                const int d = QChar(text[k]).digitValue();
                const ushort u = QChar::toLower(text[k].unicode());
                // 99 is above every radix, so a character that is no digit ends the number just as
                // a digit too large for the radix does: "&b102" is read as binary 10, which is 2.
                const int digit = d >= 0 ? d : (u >= 'a' && u <= 'f') ? u - 'a' + 10 : 99;
                if (digit >= radix)
                    break;
                // Tested before multiplying, as v * radix + digit could already have wrapped. The
                // digit itself is then added through beyond.
                if (beyond < 0 && v > (std::numeric_limits<quint64>::max() - quint64(digit)) / quint64(radix))
                    beyond = double(v);
                if (beyond >= 0)
                    beyond = beyond * radix + digit;
                else
                    v = v * quint64(radix) + quint64(digit);
            }
            return beyond >= 0 ? beyond : double(v);
        }
    }
    const qsizetype start = k;
    if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-')))
        ++k;
    // Moves k over a run of digits and tells whether there was at least one.
    auto digits = [&] {
        const qsizetype from = k;
        for (; k < n && text[k] >= QLatin1Char('0') && text[k] <= QLatin1Char('9'); ++k)
            check.atPlace(k);
        return k > from;
    };
    bool any = digits();
    if (k < n && text[k] == QLatin1Char('.')) {
        ++k;
        // digits() must stand first: with any tested first, the call would be skipped after an
        // integer part and k would stop at the point. This also accepts ".5" and "5.".
        any = digits() || any;
    }
    if (!any)
        return 0.0;
    if (k < n && (text[k] == QLatin1Char('e') || text[k] == QLatin1Char('E'))) {
        // Remembers the place of the "e", so that without digits after it the exponent is given
        // up: "2em" is read as 2.
        const qsizetype mark = k;
        ++k;
        if (k < n && (text[k] == QLatin1Char('+') || text[k] == QLatin1Char('-')))
            ++k;
        if (!digits())
            k = mark;
    }
    return QStringView(text).mid(start, k - start).toDouble();
}

QString ScriptBuiltins::format(double value, const QString& pattern, ScriptCancelCheck& check)
{
    // NaN and the infinities have no digits to lay out, so the pattern is not looked at for them.
    if (std::isnan(value))
        return QStringLiteral("NaN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const QStringList sections = pattern.split(QLatin1Char(';'));
    qsizetype chosen = 0;
    bool signInSection = false;
    // The second section stands for negative values and shows their sign in its own text: -5 with
    // "0;(0)" uses "(0)" on 5 and gives "(5)". With one section, the sign is added further down.
    if (value < 0 && sections.size() >= 2) {
        chosen = 1;
        signInSection = true;
    } else if (value == 0 && sections.size() >= 3) {
        chosen = 2;
    }
    const FormatSection sec = parseSection(sections[chosen], check);
    double v = signInSection ? -value : value;
    // Done before the digits are made, so rounding applies to the scaled value: 0.25 with "0%"
    // gives "25%".
    if (sec.percent)
        v *= 100;
    if (!sec.hasNumber)
        return sec.prefix + sec.suffix;
    const bool negative = v < 0;
    // A Double has no more than 17 significant digits; more places only add zeros.
    QString digits = QString::number(std::fabs(v), 'f', std::min(sec.maxFrac, 340));
    QString intPart = digits;
    QString fracPart;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    if (point >= 0) {
        intPart = digits.left(point);
        fracPart = digits.mid(point + 1);
    }
    // The text has maxFrac places at this point, or 340 if that is fewer. Zeros are dropped from
    // the end down to minFrac, so 1.5 with "0.0#" goes from "1.50" to "1.5".
    while (fracPart.size() > sec.minFrac && fracPart.endsWith(QLatin1Char('0')))
        fracPart.chop(1);
    // Without a required integer digit the leading zero goes: 0.5 with "#.##" gives ".5".
    if (intPart == QLatin1String("0") && sec.minInt == 0)
        intPart.clear();
    // A pattern may have millions of places: the padding goes in at once, not a zero at a time.
    if (intPart.size() < sec.minInt)
        intPart.prepend(QString(sec.minInt - intPart.size(), QLatin1Char('0')));
    // Comes after the padding so that the added zeros are grouped as well: 42 with "0,000" is
    // padded to "0042" and becomes "0,042".
    if (sec.grouping)
        intPart = groupedDigits(intPart, check);
    QString number = intPart;
    if (!fracPart.isEmpty())
        number += QLatin1Char('.') + fracPart;
    // Zero with "#" has lost all its digits by now, and a number must still be shown.
    if (number.isEmpty())
        number = QStringLiteral("0");
    // True when the text consists of zeros, commas and points alone. It looks at the rounded text
    // and not the value, so -0.001 with "0.00" gives "0.00" without a minus.
    const bool isZero =
        number.count(QLatin1Char('0')) + number.count(QLatin1Char(',')) + number.count(QLatin1Char('.')) ==
        number.size();
    // The minus goes before the digits but after the prefix: -5 with "$0" gives "$-5".
    if (negative && !isZero)
        number.prepend(QLatin1Char('-'));
    return sec.prefix + number + sec.suffix;
}
