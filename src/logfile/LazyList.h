#pragma once

#include <QList>
#include <memory>

// A list that costs one pointer while it is empty, for record fields that are almost always empty.
// Reads like a QList; the QList behind it is made on the first write.
template <typename T>
class LazyList
{
public:
    using value_type = T;
    using const_iterator = typename QList<T>::const_iterator;
    using iterator = typename QList<T>::iterator;

    LazyList() = default;
    LazyList(const QList<T>& items) { assign(items); }
    LazyList(const LazyList& other) { assign(other.list()); }
    LazyList(LazyList&&) noexcept = default;
    LazyList& operator=(const LazyList& other)
    {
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

    // The items as a QList; a shared empty list while nothing was added.
    const QList<T>& list() const { return mItems ? *mItems : none(); }
    operator const QList<T>&() const { return list(); }
    QList<T>& modifiable()
    {
        if (!mItems)
            mItems = std::make_unique<QList<T>>();
        return *mItems;
    }

    bool isEmpty() const { return !mItems || mItems->isEmpty(); }
    bool empty() const { return isEmpty(); }
    qsizetype size() const { return mItems ? mItems->size() : 0; }
    qsizetype count() const { return size(); }
    qsizetype length() const { return size(); }
    const T& at(qsizetype i) const { return list().at(i); }
    const T& operator[](qsizetype i) const { return list()[i]; }
    T& operator[](qsizetype i) { return modifiable()[i]; }
    const T& first() const { return list().first(); }
    const T& last() const { return list().last(); }
    bool contains(const T& item) const { return list().contains(item); }
    qsizetype indexOf(const T& item) const { return list().indexOf(item); }

    void append(const T& item) { modifiable().append(item); }
    void append(T&& item) { modifiable().append(std::move(item)); }
    void append(const QList<T>& items) { modifiable().append(items); }
    void prepend(const T& item) { modifiable().prepend(item); }
    void insert(qsizetype i, const T& item) { modifiable().insert(i, item); }
    void removeAt(qsizetype i) { modifiable().removeAt(i); }
    void reserve(qsizetype n) { modifiable().reserve(n); }
    void clear() { mItems.reset(); }
    LazyList& operator<<(const T& item)
    {
        append(item);
        return *this;
    }

    const_iterator begin() const { return list().begin(); }
    const_iterator end() const { return list().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const_iterator constBegin() const { return begin(); }
    const_iterator constEnd() const { return end(); }
    // Walking an empty list must not make one.
    iterator begin() { return mItems ? mItems->begin() : iterator(); }
    iterator end() { return mItems ? mItems->end() : iterator(); }

    friend bool operator==(const LazyList& a, const LazyList& b) { return a.list() == b.list(); }

private:
    static const QList<T>& none()
    {
        static const QList<T> empty;
        return empty;
    }
    void assign(const QList<T>& items)
    {
        if (items.isEmpty())
            mItems.reset();
        else
            mItems = std::make_unique<QList<T>>(items);
    }

    std::unique_ptr<QList<T>> mItems;
};
