#pragma once

#include <QStringView>
#include <QVarLengthArray>

// Character positions of a text for the actions that count characters: a surrogate pair is one
// character, so a cut by count never splits it. Text without pairs, the usual log line, is indexed
// by its UTF-16 units and costs no table.
class CharacterIndex
{
public:
    explicit CharacterIndex(QStringView text) : mText(text)
    {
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

private:
    QStringView mText;
    QVarLengthArray<qsizetype, 64> mStarts;
};
