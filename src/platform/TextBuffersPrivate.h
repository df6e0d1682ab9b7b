#pragma once

#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstring>

// The operations on a text's buffer that reach into QString's private data (QStringPrivate, its
// header and the free room before the text): a mapping pass resizes and cuts texts millions of
// times, where a call into the library per step costs more than the step. They hold while Qt keeps
// that layout, so they stay here, included only where they are used.
namespace TextBuffers {

// Characters text's own buffer holds from the text's first one on: Qt's capacity counts the whole
// buffer, also the part before a text that starts further in (after remove(0, n), or a shared part).
inline qsizetype roomFromStart(const QString& text)
{
    return text.capacity() - text.data_ptr().freeSpaceAtBegin();
}

// Makes text `length` characters long. In its own buffer with room for them this only sets the
// length (and the terminating zero that every allocated text keeps), as QString::resize does then;
// otherwise it is QString::resize.
inline void setLength(QString& text, qsizetype length)
{
    if (length >= 0 && text.isDetached() && length <= roomFromStart(text)) {
        QStringPrivate& d = text.data_ptr();
        d.size = length;
        d.data()[length] = u'\0';
        return;
    }
    text.resize(length);
}

// Makes text hold value's characters: in text's own buffer when nobody shares it and it has room,
// otherwise in a new one. value may lie inside that buffer.
inline void assign(QString& text, QStringView value)
{
    if (text.isDetached() && value.size() <= roomFromStart(text)) {
        setLength(text, value.size());
        if (!value.isEmpty())
            std::memmove(text.data(), value.data(), size_t(value.size()) * sizeof(QChar));
        return;
    }
    text = value.toString();
}

// Characters [start, start + length) of text as a text that shares text's buffer: nothing is
// copied, and the part holds the buffer like any copy of text would. Texts are read as ending in a
// zero (utf16()), so the character after the part must be one: the caller puts it there. A text
// without a buffer of its own (a literal, raw data) is copied.
inline QString sharedPart(const QString& text, qsizetype start, qsizetype length)
{
    if (length <= 0)
        return QString();
    QStringPrivate& whole = const_cast<QString&>(text).data_ptr();
    if (QTypedArrayData<char16_t>* header = whole.d_ptr()) {
        header->ref();
        return QString(QStringPrivate(header, whole.data() + start, length));
    }
    return QString(text.constData() + start, length);
}

// Texts kept in few large buffers instead of one allocation each: keep() copies a text into the
// current buffer and hands back a text that shares it (a copy-on-write text like any other: a
// change gives it a buffer of its own). A buffer goes when the last text in it goes. A buffer holds
// a few hundred lines: one allocation each would cost a run of millions of mapped lines dearly, and
// a larger buffer would be held, with all the room in it, by the last of its texts that a walk still
// maps while the others have long been kept elsewhere.
class Arena
{
public:
    static constexpr qsizetype kChunkChars = 32 << 10;

    QString keep(QStringView text)
    {
        const qsizetype size = text.size();
        if (size == 0)
            return QString();
        if (size > kChunkChars / 4)
            return text.toString();
        if (mChunk.isNull() || mUsed + size + 1 > mChunk.capacity()) {
            mChunk = QString(kChunkChars, Qt::Uninitialized);
            mUsed = 0;
        }
        // Written past every text handed out so far: no text of the buffer reads these characters.
        auto* to = const_cast<QChar*>(mChunk.constData()) + mUsed;
        std::copy_n(text.data(), size, to);
        to[size] = QChar(u'\0');
        QString kept = sharedPart(mChunk, mUsed, size);
        mUsed += size + 1;
        return kept;
    }

private:
    QString mChunk;
    qsizetype mUsed = 0;
};

} // namespace TextBuffers
