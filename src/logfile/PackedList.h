#pragma once

#include <QtGlobal>
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// A list that keeps its items in place, in one block behind one pointer: nothing while it is empty,
// and one allocation for all the items a reserve made room for. A mapped hit's spans and their
// commands are millions of small records read again right after they are written; in one block each
// hit's spans cost one allocation and sit side by side. The block may also be lent by the list's
// owner (useStorage), when many lists get their blocks from one allocation; the list then never
// frees it, and never hands it to another list.
template <typename T> class PackedList
{
    static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__, "items must fit the default alignment");

public:
    using value_type = T;
    using size_type = qsizetype;
    using iterator = T*;
    using const_iterator = const T*;

    PackedList() = default;
    PackedList(const PackedList& other)
    {
        if (other.isEmpty())
            return;
        reserve(other.size());
        std::uninitialized_copy(other.begin(), other.end(), items());
        mBlock->size = other.size();
    }
    PackedList(PackedList&& other) noexcept
    {
        if (other.mBlock && other.mBlock->lent)
            takeItemsOf(other);
        else
            mBlock = std::exchange(other.mBlock, nullptr);
    }
    PackedList& operator=(const PackedList& other)
    {
        if (this != &other)
            PackedList(other).swap(*this);
        return *this;
    }
    PackedList& operator=(PackedList&& other) noexcept
    {
        PackedList(std::move(other)).swap(*this);
        return *this;
    }
    ~PackedList() { clear(); }

    // Gives an empty list without a block of its own `capacity` items of room in memory that the
    // caller owns: storageBytes(capacity) bytes, aligned for T, that outlive the list. Growing past
    // them moves the items to a block of the list's own.
    void useStorage(void* memory, qsizetype capacity)
    {
        Q_ASSERT(!mBlock);
        mBlock = static_cast<Block*>(memory);
        mBlock->size = 0;
        mBlock->capacity = capacity;
        mBlock->lent = true;
    }
    static constexpr size_t storageBytes(qsizetype capacity)
    {
        return kItemsAt + size_t(capacity) * sizeof(T);
    }

    qsizetype size() const { return mBlock ? mBlock->size : 0; }
    qsizetype count() const { return size(); }
    qsizetype capacity() const { return mBlock ? mBlock->capacity : 0; }
    bool isEmpty() const { return size() == 0; }
    bool empty() const { return isEmpty(); }

    T* data() { return mBlock ? items() : nullptr; }
    const T* data() const { return mBlock ? items() : nullptr; }
    iterator begin() { return data(); }
    iterator end() { return data() + size(); }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + size(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }

    T& operator[](qsizetype i)
    {
        Q_ASSERT(i >= 0 && i < size());
        return items()[i];
    }
    const T& operator[](qsizetype i) const
    {
        Q_ASSERT(i >= 0 && i < size());
        return items()[i];
    }
    const T& at(qsizetype i) const { return (*this)[i]; }
    T& first() { return (*this)[0]; }
    const T& first() const { return (*this)[0]; }
    T& last() { return (*this)[size() - 1]; }
    const T& last() const { return (*this)[size() - 1]; }
    const T& constFirst() const { return first(); }
    const T& constLast() const { return last(); }

    // Makes room for n items in all; reserving no more than there is room for changes nothing.
    void reserve(qsizetype n)
    {
        if (n > capacity())
            reallocate(n);
    }

    template <typename... Args> T& emplaceBack(Args&&... args)
    {
        if (size() == capacity())
            return emplaceGrowing(std::forward<Args>(args)...);
        T* slot = new (items() + mBlock->size) T(std::forward<Args>(args)...);
        ++mBlock->size;
        return *slot;
    }
    void append(const T& item) { emplaceBack(item); }
    void append(T&& item) { emplaceBack(std::move(item)); }
    void push_back(const T& item) { emplaceBack(item); }
    void push_back(T&& item) { emplaceBack(std::move(item)); }
    PackedList& operator<<(const T& item)
    {
        emplaceBack(item);
        return *this;
    }

    void insert(qsizetype i, T item)
    {
        Q_ASSERT(i >= 0 && i <= size());
        emplaceBack(std::move(item));
        std::rotate(begin() + i, end() - 1, end());
    }
    void removeAt(qsizetype i)
    {
        Q_ASSERT(i >= 0 && i < size());
        std::move(begin() + i + 1, end(), begin() + i);
        items()[--mBlock->size].~T();
    }
    T takeLast()
    {
        T item = std::move(last());
        removeAt(size() - 1);
        return item;
    }
    template <typename Predicate> qsizetype removeIf(Predicate pred)
    {
        if (!mBlock)
            return 0;
        T* kept = std::remove_if(begin(), end(), pred);
        const qsizetype removed = end() - kept;
        std::destroy(kept, end());
        mBlock->size -= removed;
        return removed;
    }

    // Also gives the block back.
    void clear()
    {
        if (!mBlock)
            return;
        std::destroy(begin(), end());
        if (!mBlock->lent)
            ::operator delete(mBlock);
        mBlock = nullptr;
    }

private:
    struct Block
    {
        qsizetype size;
        qsizetype capacity;
        bool lent;
    };

    // An append past the room, kept out of the usual append so that one stays small enough to be
    // inlined where spans are recorded, a few to every hit.
    template <typename... Args> Q_NEVER_INLINE T& emplaceGrowing(Args&&... args)
    {
        // Built before the items move: an argument may be one of them.
        T item(std::forward<Args>(args)...);
        reallocate(std::max<qsizetype>(4, capacity() * 2));
        return *new (items() + mBlock->size++) T(std::move(item));
    }
    // Exchanges blocks, lent ones too: only for a list about to be dropped.
    void swap(PackedList& other) noexcept { std::swap(mBlock, other.mBlock); }
    // Moves other's items into a block of this (empty) list's own; other keeps its lent block.
    void takeItemsOf(PackedList& other)
    {
        if (other.isEmpty())
            return;
        reallocate(other.size());
        if constexpr (QTypeInfo<T>::isRelocatable) {
            if (other.size() > 0)
                std::memcpy(static_cast<void*>(items()), static_cast<const void*>(other.items()),
                            size_t(other.size()) * sizeof(T));
        } else {
            std::uninitialized_move(other.begin(), other.end(), items());
            std::destroy(other.begin(), other.end());
        }
        mBlock->size = other.size();
        other.mBlock->size = 0;
    }
    static constexpr size_t kItemsAt = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);

    T* items() const { return reinterpret_cast<T*>(reinterpret_cast<char*>(mBlock) + kItemsAt); }

    void reallocate(qsizetype capacity)
    {
        auto* block = static_cast<Block*>(::operator new(kItemsAt + size_t(capacity) * sizeof(T)));
        block->size = size();
        block->capacity = capacity;
        block->lent = false;
        if (mBlock) {
            T* to = reinterpret_cast<T*>(reinterpret_cast<char*>(block) + kItemsAt);
            if constexpr (QTypeInfo<T>::isRelocatable) {
                // Items that hold no pointer into themselves move as bytes.
                if (size() > 0)
                    std::memcpy(static_cast<void*>(to), static_cast<const void*>(items()),
                                size_t(size()) * sizeof(T));
            } else if constexpr (std::is_nothrow_move_constructible_v<T>) {
                std::uninitialized_move(begin(), end(), to);
                std::destroy(begin(), end());
            } else {
                try {
                    std::uninitialized_copy(begin(), end(), to);
                } catch (...) {
                    ::operator delete(block);
                    throw;
                }
                std::destroy(begin(), end());
            }
            if (!mBlock->lent)
                ::operator delete(mBlock);
        }
        mBlock = block;
    }

    Block* mBlock = nullptr;
};

static_assert(sizeof(PackedList<int>) == sizeof(void*), "an empty list must cost one pointer");
