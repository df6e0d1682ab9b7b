#pragma once

#include <QStringView>
#include <QVarLengthArray>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Character positions of a text for the actions that count characters: a surrogate pair is one
// character, so a cut by count never splits it. Text without pairs, the usual log line, is indexed
// by its UTF-16 units and costs no table.
class CharacterIndex
{
public:
    explicit CharacterIndex(QStringView text) : mText(text)
    {
        if (!hasSurrogates(text))
            return;
        const qsizetype size = text.size();
        qsizetype i = 0;
        while (i + 1 < size && !(text[i].isHighSurrogate() && text[i + 1].isLowSurrogate()))
            ++i;
        if (i + 1 >= size)
            return;
        mStarts.reserve(size);
        for (qsizetype k = 0; k < i; ++k)
            mStarts.append(k);
        while (i < size) {
            mStarts.append(i);
            i += i + 1 < size && text[i].isHighSurrogate() && text[i + 1].isLowSurrogate() ? 2 : 1;
        }
        mStarts.append(size);
    }

    // The number of characters.
    qint64 size() const { return mStarts.isEmpty() ? mText.size() : mStarts.size() - 1; }
    // The UTF-16 position of character `character` (0..size()).
    qsizetype position(qint64 character) const
    {
        return mStarts.isEmpty() ? qsizetype(character) : mStarts[qsizetype(character)];
    }
    // count characters from character `from`, both within 0..size().
    QStringView mid(qint64 from, qint64 count) const
    {
        const qsizetype begin = position(from);
        return mText.mid(begin, position(from + count) - begin);
    }

    // Whether any unit is half of a surrogate pair (0xD800..0xDFFF): a text without one, the usual
    // case, is told in one pass of a few instructions per eight units, with no search for a pair.
    // Its characters are its units.
    static bool hasSurrogates(QStringView text)
    {
        const char16_t* units = text.utf16();
        const qsizetype size = text.size();
#if defined(__SSE2__)
        if (size >= 8) {
            const __m128i mask = _mm_set1_epi16(short(0xF800));
            const __m128i surrogate = _mm_set1_epi16(short(0xD800));
            __m128i seen = _mm_setzero_si128();
            const auto check8 = [&](qsizetype at) {
                const __m128i chars = _mm_loadu_si128(reinterpret_cast<const __m128i*>(units + at));
                seen = _mm_or_si128(seen, _mm_cmpeq_epi16(_mm_and_si128(chars, mask), surrogate));
            };
            qsizetype k = 0;
            for (; k + 8 <= size; k += 8)
                check8(k);
            // The last few units as one more group of eight, ending at the text's end.
            if (k < size)
                check8(size - 8);
            return _mm_movemask_epi8(seen) != 0;
        }
#endif
        bool seen = false;
        for (qsizetype k = 0; k < size; ++k)
            seen |= (units[k] & 0xF800) == 0xD800;
        return seen;
    }

private:
    QStringView mText;
    QVarLengthArray<qsizetype, 64> mStarts;
};
