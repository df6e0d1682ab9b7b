#pragma once

#include "logfile/PackedList.h"

#include <QAtomicInt>
#include <QString>
#include <QVariant>
#include <algorithm>
#include <limits>
#include <utility>

// One recorded command on a span of a result line. The value is held by reference: an action's
// argument record (a shared pointer in the variant), a colour, or an empty text.
class CmdDescriptor
{
public:
    CmdDescriptor() = default;
    CmdDescriptor(const QString& keyword, const QVariant& argument)
        : cmd(keyword), value(argument.data_ptr().is_shared ? QVariant() : argument)
    {
        shareValue(argument);
    }
    CmdDescriptor(QString&& keyword, QVariant&& argument)
        : cmd(std::move(keyword)), value(std::move(argument))
    {
    }

    // A copy of its own that shares the value.
    CmdDescriptor clone() const { return *this; }

    QString cmd;
    QVariant value;

private:
    // Every recorded command holds its action's value, mostly an argument record in a block of its
    // own: that is shared by counting, as the variant's copy would, without a call into the library
    // per command.
    void shareValue(const QVariant& argument)
    {
        const QVariant::Private& from = argument.data_ptr();
        if (from.is_shared) {
            from.data.shared->ref.ref();
            value.data_ptr() = from;
        }
    }
};
Q_DECLARE_TYPEINFO(CmdDescriptor, Q_RELOCATABLE_TYPE);

// A recorded command that many spans share: an action's keyword and value, counted and never
// changed. A span whose command changes gets a copy of its own.
class SharedCmd
{
public:
    // A new command held once, by the caller.
    static const SharedCmd* make(const QString& keyword, const QVariant& value)
    {
        return new SharedCmd(CmdDescriptor(keyword, value));
    }

    const CmdDescriptor& command() const { return mCommand; }
    void hold() const { mHolders.ref(); }
    void release() const
    {
        if (!mHolders.deref())
            delete this;
    }

private:
    explicit SharedCmd(CmdDescriptor&& command) : mCommand(std::move(command)) {}
    ~SharedCmd() = default;

    CmdDescriptor mCommand;
    mutable QAtomicInt mHolders{1};
};

// The commands of one span, in the order they were added. Almost every span holds exactly one, a
// command shared with the other spans its action recorded; a second command, or a change to one,
// moves them into a list of the span's own. The list is one word: millions of spans are written
// and read again in a run, so the span stays small. Reading never copies. Nothing in it points into
// itself, so a span can be moved by moving its bytes: a mapping pass puts a line's spans in order
// that way.
class CmdList
{
public:
    using value_type = CmdDescriptor;
    using iterator = const CmdDescriptor*;
    using const_iterator = const CmdDescriptor*;

    CmdList() = default;
    // A list of the one command.
    CmdList(const QString& keyword, const QVariant& argument)
        : mWord(sharedWord(SharedCmd::make(keyword, argument)))
    {
    }
    // A list of a command shared with other spans.
    explicit CmdList(const SharedCmd& shared) : mWord(sharedWord(&shared)) { shared.hold(); }
    CmdList(const CmdList& other)
    {
        if (const SharedCmd* shared = other.shared()) {
            shared->hold();
            mWord = other.mWord;
        } else if (const Own* own = other.own()) {
            mWord = reinterpret_cast<quintptr>(new Own(*own));
        }
    }
    CmdList(CmdList&& other) noexcept : mWord(std::exchange(other.mWord, 0)) {}
    CmdList& operator=(const CmdList& other)
    {
        if (this != &other) {
            CmdList copy(other);
            swap(copy);
        }
        return *this;
    }
    CmdList& operator=(CmdList&& other) noexcept
    {
        if (this != &other) {
            clear();
            mWord = std::exchange(other.mWord, 0);
        }
        return *this;
    }
    ~CmdList() { clear(); }

    void swap(CmdList& other) noexcept { std::swap(mWord, other.mWord); }
    // Whether both hold the one shared command, or are the very same list.
    bool sameAs(const CmdList& other) const { return mWord == other.mWord; }

    qsizetype size() const
    {
        if (mWord & kSharedTag)
            return 1;
        const Own* list = own();
        return list ? list->size() : 0;
    }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return mWord == 0 || size() == 0; }
    bool empty() const { return isEmpty(); }

    const CmdDescriptor* data() const
    {
        if (const SharedCmd* one = shared())
            return &one->command();
        const Own* list = own();
        return list ? list->data() : nullptr;
    }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    const CmdDescriptor& operator[](qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < size());
        return data()[i];
    }
    const CmdDescriptor& at(qsizetype i) const { return (*this)[i]; }
    const CmdDescriptor& first() const { return (*this)[0]; }
    const CmdDescriptor& last() const { return (*this)[size() - 1]; }
    const CmdDescriptor& constFirst() const { return first(); }
    const CmdDescriptor& constLast() const { return last(); }
    // The command to change: a shared one is copied into the span's own list first.
    CmdDescriptor& changeAt(qsizetype i)
    {
        Q_ASSERT(i >= 0 && i < size());
        return ownList()[i];
    }

    template <typename... Args> CmdDescriptor& emplace_back(Args&&... args)
    {
        // Built before anything moves: an argument may be a command of this list.
        CmdDescriptor item(std::forward<Args>(args)...);
        Own& list = ownList();
        if (list.isEmpty())
            list.reserve(4);
        return list.emplaceBack(std::move(item));
    }
    void append(const CmdDescriptor& command) { emplace_back(command); }
    void append(CmdDescriptor&& command) { emplace_back(std::move(command)); }
    void push_back(const CmdDescriptor& command) { emplace_back(command); }
    void push_back(CmdDescriptor&& command) { emplace_back(std::move(command)); }
    void clear()
    {
        if (const SharedCmd* one = shared())
            one->release();
        else
            delete own();
        mWord = 0;
    }

private:
    using Own = PackedList<CmdDescriptor>;
    // A shared command's address has this bit set in the word; a list of the span's own does not.
    static constexpr quintptr kSharedTag = 1;
    static_assert(alignof(SharedCmd) > 1 && alignof(Own) > 1, "the low bit tells the two apart");

    static quintptr sharedWord(const SharedCmd* shared)
    {
        return reinterpret_cast<quintptr>(shared) | kSharedTag;
    }
    const SharedCmd* shared() const
    {
        return (mWord & kSharedTag) ? reinterpret_cast<const SharedCmd*>(mWord & ~kSharedTag) : nullptr;
    }
    Own* own() const { return (mWord & kSharedTag) ? nullptr : reinterpret_cast<Own*>(mWord); }
    // The span's own list, made first: a shared command moves into it.
    Own& ownList()
    {
        if (Own* list = own())
            return *list;
        auto* list = new Own;
        if (const SharedCmd* one = shared()) {
            list->reserve(4);
            list->emplaceBack(one->command());
            one->release();
        }
        mWord = reinterpret_cast<quintptr>(list);
        return *list;
    }

    // Either one shared command (tagged) or the span's own list, or nothing.
    quintptr mWord = 0;
};
Q_DECLARE_TYPEINFO(CmdList, Q_RELOCATABLE_TYPE);

// A span of a line's characters (endIdx inclusive; endIdx = startIdx - 1 is empty) with the
// commands recorded on it, in the order they were added. Spans live in place in their line's list
// and hold their commands in place, so a copy of a span is a copy of its commands.
// A run holds a few spans for each of millions of hits, so a span is kept in 24 bytes: positions in
// 32 bits, which every line can use: a line of the file is at most 256 MiB, and a mapping that would
// make a line longer than kMaxPosition characters fails instead.
class LineMetaData
{
public:
    static constexpr qint64 kMaxPosition = std::numeric_limits<qint32>::max();

    LineMetaData() = default;
    LineMetaData(qint64 start, qint64 end) : startIdx(held(start)), endIdx(held(end)) {}
    LineMetaData(qint64 start, qint64 end, const QString& keyword, const QVariant& commandValue)
        : startIdx(held(start)), endIdx(held(end)), cmds(keyword, commandValue)
    {
    }
    // A span as an action records it: where it stood in the line as matched is where it stands.
    struct Recorded
    {
    };
    LineMetaData(Recorded, qint64 start, qint64 end, const QString& keyword, const QVariant& commandValue)
        : startIdx(held(start)), endIdx(held(end)), origStartIdx(startIdx), origEndIdx(endIdx),
          cmds(keyword, commandValue)
    {
    }
    LineMetaData(Recorded, qint64 start, qint64 end, const SharedCmd& command)
        : startIdx(held(start)), endIdx(held(end)), origStartIdx(startIdx), origEndIdx(endIdx), cmds(command)
    {
    }

    LineMetaData Clone() const { return *this; }

    qint32 startIdx = 0;
    qint32 endIdx = 0;
    qint32 origStartIdx = 0;
    qint32 origEndIdx = 0;
    // Almost every span holds exactly one command, shared with the other spans of its action.
    CmdList cmds;

private:
    // A position past what a line can hold stays at the limit, where every cut ends anyway.
    static qint32 held(qint64 position)
    {
        return qint32(std::clamp<qint64>(position, -kMaxPosition, kMaxPosition));
    }
};
static_assert(sizeof(LineMetaData) == 24, "millions of spans: keep them small");
Q_DECLARE_TYPEINFO(LineMetaData, Q_RELOCATABLE_TYPE);
