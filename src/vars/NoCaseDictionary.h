#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>
#include <vector>

// A dictionary from names to shared records whose keys compare without letter case, as the
// system's text equality does, and enumerate in the order they were first stored. The run's worker
// and the user-interface thread use the same dictionary, so every operation holds its lock; a
// change made of several steps goes through update(), which holds it for all of them.
template <class V> class NoCaseDictionary
{
public:
    using Ptr = std::shared_ptr<V>;

    struct Entry
    {
        QString key;
        Ptr value;
        // Free for the owner to order writes by; 0 when the entry is stored.
        quint64 stamp = 0;
    };

    // The dictionary while update() or read() holds its lock.
    class Unlocked
    {
    public:
        explicit Unlocked(NoCaseDictionary& owner) : mOwner(owner) {}
        Entry* find(const QString& key) { return mOwner.findEntry(key); }
        // The same, trying the entry at hint first; hint then tells where the key is. A hint from
        // an older state of the dictionary, or from another key, only costs the full search.
        Entry* find(const QString& key, size_t& hint) { return mOwner.findHinted(key, hint); }
        Ptr value(const QString& key) const
        {
            const Entry* entry = mOwner.findEntry(key);
            return entry ? entry->value : nullptr;
        }
        Entry& setValue(const QString& key, Ptr value) { return mOwner.store(key, std::move(value)); }
        bool remove(const QString& key) { return mOwner.erase(key); }
        void clear() { mOwner.clearAll(); }
        const std::vector<Entry>& entries() const { return mOwner.mEntries; }

    private:
        NoCaseDictionary& mOwner;
    };

    NoCaseDictionary() = default;
    NoCaseDictionary(const NoCaseDictionary&) = delete;
    NoCaseDictionary& operator=(const NoCaseDictionary&) = delete;

    bool hasKey(const QString& key) const
    {
        std::shared_lock lock(mMutex);
        return findEntry(key) != nullptr;
    }
    // Null when the key is missing.
    Ptr value(const QString& key) const
    {
        std::shared_lock lock(mMutex);
        const Entry* entry = findEntry(key);
        return entry ? entry->value : nullptr;
    }
    void setValue(const QString& key, Ptr value)
    {
        std::unique_lock lock(mMutex);
        store(key, std::move(value));
    }
    // False when the key was missing.
    bool remove(const QString& key)
    {
        std::unique_lock lock(mMutex);
        return erase(key);
    }
    void clear()
    {
        std::unique_lock lock(mMutex);
        clearAll();
    }
    qsizetype count() const
    {
        std::shared_lock lock(mMutex);
        return qsizetype(mEntries.size());
    }
    QStringList keys() const
    {
        std::shared_lock lock(mMutex);
        QStringList out;
        for (const Entry& entry : mEntries)
            out.append(entry.key);
        return out;
    }
    QList<Ptr> values() const
    {
        std::shared_lock lock(mMutex);
        QList<Ptr> out;
        for (const Entry& entry : mEntries)
            out.append(entry.value);
        return out;
    }
    // New with every change, and unique among all dictionaries of this kind (0 until the first
    // change), so a reader can tell that what it derived from the entries is stale.
    quint64 generation() const { return mGeneration.load(std::memory_order_acquire); }

    template <class F> decltype(auto) update(F&& body)
    {
        std::unique_lock lock(mMutex);
        Unlocked unlocked(*this);
        return body(unlocked);
    }
    template <class F> decltype(auto) read(F&& body) const
    {
        std::shared_lock lock(mMutex);
        Unlocked unlocked(const_cast<NoCaseDictionary&>(*this));
        return body(std::as_const(unlocked));
    }

    // Letter case folded one UTF-16 unit at a time; ASCII by hand, the rest by Qt's folding.
    static char16_t fold(char16_t c)
    {
        if (c < 128)
            return c >= 'A' && c <= 'Z' ? char16_t(c + 32) : c;
        return QChar::toCaseFolded(c);
    }
    // Whether two texts are the same key.
    static bool sameKey(QStringView a, QStringView b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i] != b[i] && fold(a[i].unicode()) != fold(b[i].unicode()))
                return false;
        return true;
    }

private:
    struct Hash
    {
        size_t operator()(const QString& key) const
        {
            size_t h = 1469598103934665603ULL;
            for (QChar c : key)
                h = (h ^ fold(c.unicode())) * 1099511628211ULL;
            return h;
        }
    };
    struct Equal
    {
        bool operator()(const QString& a, const QString& b) const { return sameKey(a, b); }
    };

    Entry* findEntry(const QString& key) const
    {
        const auto it = mIndex.find(key);
        return it == mIndex.end() ? nullptr : const_cast<Entry*>(&mEntries[it->second]);
    }
    Entry* findHinted(const QString& key, size_t& hint) const
    {
        // The keys are told apart without letter case, so the one at hint that matches is the key's.
        if (hint < mEntries.size()) {
            const QString& there = mEntries[hint].key;
            if (there.size() == key.size() && (there.constData() == key.constData() || sameKey(there, key)))
                return const_cast<Entry*>(&mEntries[hint]);
        }
        const auto it = mIndex.find(key);
        if (it == mIndex.end())
            return nullptr;
        hint = it->second;
        return const_cast<Entry*>(&mEntries[it->second]);
    }
    Entry& store(const QString& key, Ptr value)
    {
        bump();
        if (Entry* entry = findEntry(key)) {
            entry->value = std::move(value);
            return *entry;
        }
        mIndex.emplace(key, mEntries.size());
        mEntries.push_back({key, std::move(value), 0});
        return mEntries.back();
    }
    bool erase(const QString& key)
    {
        const auto it = mIndex.find(key);
        if (it == mIndex.end())
            return false;
        bump();
        mEntries.erase(mEntries.begin() + qsizetype(it->second));
        mIndex.clear();
        for (size_t k = 0; k < mEntries.size(); ++k)
            mIndex.emplace(mEntries[k].key, k);
        return true;
    }
    void clearAll()
    {
        bump();
        mEntries.clear();
        mIndex.clear();
    }

    void bump()
    {
        mGeneration.store(sGenerations.fetch_add(1, std::memory_order_relaxed) + 1,
                          std::memory_order_release);
    }

    static inline std::atomic<quint64> sGenerations{0};
    mutable std::shared_mutex mMutex;
    std::vector<Entry> mEntries;
    std::unordered_map<QString, size_t, Hash, Equal> mIndex;
    std::atomic<quint64> mGeneration{0};
};
