/*
 * Wraps a QList in a pointer that stays null until there is something to hold. Const access to the
 * items goes through list(), which falls back to a shared empty QList, while calls that add or
 * change items go through modifiable(), which makes the QList. Replacing the whole content goes
 * through assign(), which drops the QList again when the new content is empty. A null pointer and
 * an empty QList behind the pointer mean the same to callers, so new methods must give the same
 * answer for both.
 */
#pragma once

#include <QList>
#include <initializer_list>
#include <memory>
#include <utility>

// A list that costs one pointer while it is empty, for record fields that are almost always empty
// (one per line of a page and one per hit). It offers the QList calls, and a const QList& where one
// is asked for; the QList behind it is made on the first write.
template <typename T> class LazyList
{
public:
    using value_type = T;
    using size_type = qsizetype;
    using difference_type = qsizetype;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = typename QList<T>::iterator;
    using const_iterator = typename QList<T>::const_iterator;
    using reverse_iterator = typename QList<T>::reverse_iterator;
    using const_reverse_iterator = typename QList<T>::const_reverse_iterator;

    LazyList() = default;
    // Not explicit, so a QList can be passed where a LazyList is asked for. The items are shared
    // with the source until one side changes, as with any QList copy.
    LazyList(const QList<T>& items) { assign(items); }
    LazyList(QList<T>&& items) { assign(std::move(items)); }
    LazyList(std::initializer_list<T> items) { assign(QList<T>(items)); }
    LazyList(const LazyList& other) { assign(other.list()); }
    // A list that was moved from has a null pointer, which reads as an empty list, so it can be
    // filled again.
    LazyList(LazyList&&) noexcept = default;
    LazyList& operator=(const LazyList& other)
    {
        // assign() copies before it frees, so self-assignment would work, but it would cost a new
        // block for nothing.
        if (this != &other)
            assign(other.list());
        return *this;
    }
    LazyList& operator=(LazyList&&) noexcept = default;
    LazyList& operator=(const QList<T>& items)
    {
        assign(items);
        return *this;
    }
    LazyList& operator=(QList<T>&& items)
    {
        assign(std::move(items));
        return *this;
    }
    LazyList& operator=(std::initializer_list<T> items)
    {
        assign(QList<T>(items));
        return *this;
    }

    // The items as a QList; a shared empty list while nothing was added.
    const QList<T>& list() const { return mItems ? *mItems : none(); }
    // The reference leads to the own QList or to the shared empty one. Assignment or clear() can
    // end it, and a reference taken while there was no QList does not show items added later.
    operator const QList<T>&() const { return list(); }
    QList<T> toList() const { return list(); }
    // Makes the QList even if the caller then adds nothing, so a call that may have nothing to do
    // has to test for that before it comes here.
    QList<T>& modifiable()
    {
        if (!mItems)
            mItems = std::make_unique<QList<T>>();
        return *mItems;
    }

    // A list emptied by removals or by resize(0) keeps its QList, so a pointer that is set does
    // not mean there are items.
    bool isEmpty() const { return !mItems || mItems->isEmpty(); }
    bool empty() const { return isEmpty(); }
    qsizetype size() const { return mItems ? mItems->size() : 0; }
    qsizetype count() const { return size(); }
    qsizetype length() const { return size(); }
    qsizetype capacity() const { return mItems ? mItems->capacity() : 0; }
    const T& at(qsizetype i) const { return list().at(i); }
    const T& operator[](qsizetype i) const { return list()[i]; }
    // Overload resolution picks this one for a list that is not const, even for reading, and it
    // then detaches shared items. The index must be below size(); at() reads without detaching.
    T& operator[](qsizetype i) { return modifiable()[i]; }
    // An index outside the list gives a default-made T, or the fallback in the overload below,
    // while at() and operator[] need a valid index.
    T value(qsizetype i) const { return list().value(i); }
    T value(qsizetype i, const T& fallback) const { return list().value(i, fallback); }
    const T& first() const { return list().first(); }
    const T& last() const { return list().last(); }
    // The list must hold an item: for an empty one modifiable() makes a QList that has no first
    // item to return.
    T& first() { return modifiable().first(); }
    T& last() { return modifiable().last(); }
    // Being const, this calls the const first(), so shared items are not detached even on a list
    // that is not const.
    const T& constFirst() const { return first(); }
    const T& constLast() const { return last(); }
    const T& front() const { return first(); }
    const T& back() const { return last(); }
    T& front() { return first(); }
    T& back() { return last(); }
    const T* data() const { return list().data(); }
    const T* constData() const { return data(); }
    QList<T> mid(qsizetype from, qsizetype length = -1) const { return list().mid(from, length); }
    bool contains(const T& item) const { return list().contains(item); }
    qsizetype count(const T& item) const { return list().count(item); }
    qsizetype indexOf(const T& item, qsizetype from = 0) const { return list().indexOf(item, from); }
    qsizetype lastIndexOf(const T& item, qsizetype from = -1) const { return list().lastIndexOf(item, from); }
    bool startsWith(const T& item) const { return list().startsWith(item); }
    bool endsWith(const T& item) const { return list().endsWith(item); }

    void append(const T& item) { modifiable().append(item); }
    void append(T&& item) { modifiable().append(std::move(item)); }
    void append(const QList<T>& items)
    {
        // Appending an empty QList leaves the pointer null.
        if (!items.isEmpty())
            modifiable().append(items);
    }
    void append(const LazyList& items) { append(items.list()); }
    void push_back(const T& item) { append(item); }
    void push_back(T&& item) { append(std::move(item)); }
    template <typename... Args> T& emplaceBack(Args&&... args)
    {
        return modifiable().emplaceBack(std::forward<Args>(args)...);
    }
    template <typename... Args> T& emplace_back(Args&&... args)
    {
        return emplaceBack(std::forward<Args>(args)...);
    }
    void prepend(const T& item) { modifiable().prepend(item); }
    void prepend(T&& item) { modifiable().prepend(std::move(item)); }
    void push_front(const T& item) { prepend(item); }
    void push_front(T&& item) { prepend(std::move(item)); }
    void insert(qsizetype i, const T& item) { modifiable().insert(i, item); }
    void insert(qsizetype i, T&& item) { modifiable().insert(i, std::move(item)); }
    void insert(qsizetype i, qsizetype n, const T& item) { modifiable().insert(i, n, item); }
    iterator insert(const_iterator before, const T& item) { return modifiable().insert(before, item); }
    iterator insert(const_iterator before, T&& item) { return modifiable().insert(before, std::move(item)); }
    void replace(qsizetype i, const T& item) { modifiable().replace(i, item); }
    void replace(qsizetype i, T&& item) { modifiable().replace(i, std::move(item)); }
    void removeAt(qsizetype i) { modifiable().removeAt(i); }
    void remove(qsizetype i, qsizetype n = 1) { modifiable().remove(i, n); }
    void removeFirst() { modifiable().removeFirst(); }
    void removeLast() { modifiable().removeLast(); }
    void pop_front() { removeFirst(); }
    void pop_back() { removeLast(); }
    T takeAt(qsizetype i) { return modifiable().takeAt(i); }
    T takeFirst() { return modifiable().takeFirst(); }
    T takeLast() { return modifiable().takeLast(); }
    // Without a QList there is nothing to remove, and none is made for the search.
    qsizetype removeAll(const T& item) { return mItems ? mItems->removeAll(item) : 0; }
    bool removeOne(const T& item) { return mItems && mItems->removeOne(item); }
    template <typename Predicate> qsizetype removeIf(Predicate pred)
    {
        return mItems ? mItems->removeIf(pred) : 0;
    }
    iterator erase(const_iterator at) { return modifiable().erase(at); }
    iterator erase(const_iterator from, const_iterator to)
    {
        // Erasing an empty range where there is no QList returns a default iterator, which equals
        // end(), and makes nothing.
        return !mItems && from == to ? iterator() : modifiable().erase(from, to);
    }
    void resize(qsizetype n)
    {
        // resize(0) does nothing without a QList; on one with 3 items it cuts the size to 0 and
        // keeps the QList.
        if (n > 0 || mItems)
            modifiable().resize(n);
    }
    // Reserving nothing on an empty list must not make one.
    void reserve(qsizetype n)
    {
        if (n > 0 || mItems)
            modifiable().reserve(n);
    }
    void squeeze()
    {
        if (mItems)
            mItems->squeeze();
    }
    // Gives back the QList itself, so capacity() is 0 afterwards and references from list() or
    // modifiable() to it are dead.
    void clear() { mItems.reset(); }
    void swap(LazyList& other) noexcept { mItems.swap(other.mItems); }
    void swap(QList<T>& other)
    {
        // With no items here and 2 in other, the 2 end up here and other is left empty. If other
        // was empty, the QList received is freed again below.
        modifiable().swap(other);
        if (mItems->isEmpty())
            mItems.reset();
    }
    LazyList& operator<<(const T& item)
    {
        append(item);
        return *this;
    }
    LazyList& operator<<(T&& item)
    {
        append(std::move(item));
        return *this;
    }
    LazyList& operator<<(const QList<T>& items)
    {
        append(items);
        return *this;
    }
    LazyList& operator+=(const T& item) { return *this << item; }
    LazyList& operator+=(T&& item) { return *this << std::move(item); }
    LazyList& operator+=(const QList<T>& items) { return *this << items; }

    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    const_reverse_iterator rbegin() const { return list().rbegin(); }
    const_reverse_iterator rend() const { return list().rend(); }
    const_reverse_iterator crbegin() const { return rbegin(); }
    const_reverse_iterator crend() const { return rend(); }
    // Walking (or sorting) an empty list must not make one.
    iterator begin() { return mItems ? mItems->begin() : iterator(); }
    // Two default iterators compare equal, so a loop from begin() to end() runs zero times.
    iterator end() { return mItems ? mItems->end() : iterator(); }
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    reverse_iterator rend() { return reverse_iterator(begin()); }

    // Compares items and not pointers, so a list without a QList equals one whose QList is empty.
    friend bool operator==(const LazyList& a, const LazyList& b) { return a.list() == b.list(); }
    friend bool operator==(const LazyList& a, const QList<T>& b) { return a.list() == b; }

private:
    static const QList<T>& none()
    {
        // One per T, made on first use. It is const, so what list() hands out stays empty for
        // everyone who shares it.
        static const QList<T> empty;
        return empty;
    }
    template <typename List> void assign(List&& items)
    {
        // The forward copies from a const QList& and moves from a QList&&. The new QList is
        // complete before the old one is freed, so items may be the very list that is being
        // replaced.
        if (items.isEmpty())
            mItems.reset();
        else
            mItems = std::make_unique<QList<T>>(std::forward<List>(items));
    }

    std::unique_ptr<QList<T>> mItems;
};

static_assert(sizeof(LazyList<int>) == sizeof(void*), "an empty list must cost one pointer");
