#pragma once

#include "logfile/PackedList.h"

#include <QAtomicInt>
#include <QString>
#include <QVariant>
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
// moves them into one block of the span's own. Reading never copies. Nothing in it points into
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
    CmdList(const QString& keyword, const QVariant& argument) : mShared(SharedCmd::make(keyword, argument)) {}
    // A list of a command shared with other spans.
    explicit CmdList(const SharedCmd& shared) : mShared(&shared) { shared.hold(); }
    CmdList(const CmdList& other) : mShared(other.mShared), mMany(other.mMany)
    {
        if (mShared)
            mShared->hold();
    }
    CmdList(CmdList&& other) noexcept
        : mShared(std::exchange(other.mShared, nullptr)), mMany(std::move(other.mMany))
    {
    }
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
            dropShared();
            mShared = std::exchange(other.mShared, nullptr);
            mMany = std::move(other.mMany);
        }
        return *this;
    }
    ~CmdList() { dropShared(); }

    void swap(CmdList& other) noexcept
    {
        std::swap(mShared, other.mShared);
        std::swap(mMany, other.mMany);
    }

    qsizetype size() const { return mShared ? 1 : mMany.size(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    const CmdDescriptor* data() const { return mShared ? &mShared->command() : mMany.data(); }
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
    // The command to change: a shared one is copied into the span's own block first.
    CmdDescriptor& changeAt(qsizetype i)
    {
        Q_ASSERT(i >= 0 && i < size());
        own();
        return mMany[i];
    }

    template <typename... Args> CmdDescriptor& emplace_back(Args&&... args)
    {
        // Built before anything moves: an argument may be a command of this list.
        CmdDescriptor item(std::forward<Args>(args)...);
        if (mMany.isEmpty())
            mMany.reserve(4);
        own();
        return mMany.emplaceBack(std::move(item));
    }
    void append(const CmdDescriptor& command) { emplace_back(command); }
    void append(CmdDescriptor&& command) { emplace_back(std::move(command)); }
    void push_back(const CmdDescriptor& command) { emplace_back(command); }
    void push_back(CmdDescriptor&& command) { emplace_back(std::move(command)); }
    void clear()
    {
        dropShared();
        mMany.clear();
    }

private:
    void own()
    {
        if (!mShared)
            return;
        mMany.emplaceBack(mShared->command());
        dropShared();
    }
    void dropShared()
    {
        if (mShared)
            std::exchange(mShared, nullptr)->release();
    }

    // Either the one shared command or the span's own block, never both.
    const SharedCmd* mShared = nullptr;
    PackedList<CmdDescriptor> mMany;
};
Q_DECLARE_TYPEINFO(CmdList, Q_RELOCATABLE_TYPE);

// A span of a line's characters (endIdx inclusive; endIdx = startIdx - 1 is empty) with the
// commands recorded on it, in the order they were added. Spans live in place in their line's list
// and hold their commands in place, so a copy of a span is a copy of its commands.
class LineMetaData
{
public:
    LineMetaData() = default;
    LineMetaData(qint64 start, qint64 end) : startIdx(start), endIdx(end) {}
    LineMetaData(qint64 start, qint64 end, const QString& keyword, const QVariant& commandValue)
        : startIdx(start), endIdx(end), cmds(keyword, commandValue)
    {
    }
    // A span as an action records it: where it stood in the line as matched is where it stands.
    struct Recorded
    {
    };
    LineMetaData(Recorded, qint64 start, qint64 end, const QString& keyword, const QVariant& commandValue)
        : startIdx(start), endIdx(end), origStartIdx(start), origEndIdx(end), cmds(keyword, commandValue)
    {
    }
    LineMetaData(Recorded, qint64 start, qint64 end, const SharedCmd& command)
        : startIdx(start), endIdx(end), origStartIdx(start), origEndIdx(end), cmds(command)
    {
    }

    LineMetaData Clone() const { return *this; }

    qint64 startIdx = 0;
    qint64 endIdx = 0;
    qint64 origStartIdx = 0;
    qint64 origEndIdx = 0;
    // Almost every span holds exactly one command, shared with the other spans of its action.
    CmdList cmds;
};
Q_DECLARE_TYPEINFO(LineMetaData, Q_RELOCATABLE_TYPE);
