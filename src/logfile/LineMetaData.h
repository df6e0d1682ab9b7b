#pragma once

#include "logfile/PackedList.h"

#include <QString>
#include <QVariant>
#include <new>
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

// The commands of one span, in the order they were added. Almost every span holds exactly one,
// kept in place; a second moves them all to one block. Nothing in it points into itself, so a span
// can be moved by moving its bytes: a mapping pass puts a line's spans in order that way.
class CmdList
{
public:
    using value_type = CmdDescriptor;
    using iterator = CmdDescriptor*;
    using const_iterator = const CmdDescriptor*;

    CmdList() = default;
    // A list of the one command, made in place.
    CmdList(const QString& keyword, const QVariant& argument) : mOne(keyword, argument), mHasOne(true) {}
    CmdList(const CmdList&) = default;
    CmdList(CmdList&& other) noexcept
        : mOne(std::move(other.mOne)), mMany(std::move(other.mMany)),
          mHasOne(std::exchange(other.mHasOne, false))
    {
    }
    CmdList& operator=(const CmdList&) = default;
    CmdList& operator=(CmdList&& other) noexcept
    {
        mOne = std::move(other.mOne);
        mMany = std::move(other.mMany);
        mHasOne = std::exchange(other.mHasOne, false);
        return *this;
    }

    qsizetype size() const { return mMany.isEmpty() ? qsizetype(mHasOne) : mMany.size(); }
    qsizetype count() const { return size(); }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    CmdDescriptor* data() { return mMany.isEmpty() ? &mOne : mMany.data(); }
    const CmdDescriptor* data() const { return mMany.isEmpty() ? &mOne : mMany.data(); }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    CmdDescriptor& operator[](qsizetype i)
    {
        Q_ASSERT(i >= 0 && i < size());
        return data()[i];
    }
    const CmdDescriptor& operator[](qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < size());
        return data()[i];
    }
    const CmdDescriptor& at(qsizetype i) const { return (*this)[i]; }
    CmdDescriptor& first() { return (*this)[0]; }
    const CmdDescriptor& first() const { return (*this)[0]; }
    CmdDescriptor& last() { return (*this)[size() - 1]; }
    const CmdDescriptor& last() const { return (*this)[size() - 1]; }
    const CmdDescriptor& constFirst() const { return first(); }
    const CmdDescriptor& constLast() const { return last(); }

    template <typename... Args> CmdDescriptor& emplace_back(Args&&... args)
    {
        if (mMany.isEmpty() && !mHasOne) {
            assignFrom(mOne, std::forward<Args>(args)...);
            mHasOne = true;
            return mOne;
        }
        if (mMany.isEmpty()) {
            // Built before anything moves: an argument may be the command held in place.
            CmdDescriptor item(std::forward<Args>(args)...);
            mMany.reserve(4);
            mMany.emplaceBack(std::move(mOne));
            mOne = CmdDescriptor();
            mHasOne = false;
            return mMany.emplaceBack(std::move(item));
        }
        return mMany.emplaceBack(std::forward<Args>(args)...);
    }
    void append(const CmdDescriptor& command) { emplace_back(command); }
    void append(CmdDescriptor&& command) { emplace_back(std::move(command)); }
    void push_back(const CmdDescriptor& command) { emplace_back(command); }
    void push_back(CmdDescriptor&& command) { emplace_back(std::move(command)); }
    void clear()
    {
        mOne = CmdDescriptor();
        mMany.clear();
        mHasOne = false;
    }

private:
    // The usual first command is given its fields where it stands.
    static void assignFrom(CmdDescriptor& to, const QString& cmd, const QVariant& value)
    {
        // The command in place is an empty one: made anew from copies, not assigned field by field.
        to.~CmdDescriptor();
        new (&to) CmdDescriptor(cmd, value);
    }
    template <typename... Args> static void assignFrom(CmdDescriptor& to, Args&&... args)
    {
        to = CmdDescriptor(std::forward<Args>(args)...);
    }

    CmdDescriptor mOne;
    PackedList<CmdDescriptor> mMany;
    bool mHasOne = false;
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

    LineMetaData Clone() const { return *this; }

    qint64 startIdx = 0;
    qint64 endIdx = 0;
    qint64 origStartIdx = 0;
    qint64 origEndIdx = 0;
    // Almost every span holds exactly one command, and keeps it in place.
    CmdList cmds;
};
Q_DECLARE_TYPEINFO(LineMetaData, Q_RELOCATABLE_TYPE);
