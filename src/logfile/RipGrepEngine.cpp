/*
 * Runs line searches through a library loaded at run time, whose functions are looked up by name
 * for each search. doSearch uses the calls without a handle, so its results belong to the library
 * as a whole and a mutex lets one such search run at a time. findLines and findLinesEach give each
 * search its own handle and share runSearch, which makes the handle, passes on a stop from a
 * second thread, turns the status into a return or an exception and frees the handle. Hits reach
 * the consumers as spans over the library's own memory.
 */
#include "logfile/RipGrepEngine.h"

#include "platform/Exceptions.h"
#include "platform/MappedFile.h"
#include "platform/NativeFileName.h"
#include "platform/Pcre2Bytes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

using SearchFn = qint64 (*)(const char*, const char*, quint8);
using VoidFn = void (*)();
using CountFn = qint32 (*)();
using NextFn = const char* (*)(qint32*);
using NextExFn = const char* (*)(qint64*, quint64*);
using NewFn = void* (*)();
using RunFn = qint64 (*)(void*, const char*, const char*, quint8);
using HandleFn = void (*)(void*);
using HitCountFn = quint64 (*)(void*);
using HitsFn = const quint64* (*)(void*);
using ErrorFn = const char* (*)(void*);
using LastErrorFn = const char* (*)();
using FreeFn = void (*)(void*);
using UnsearchedFn = quint64 (*)(void*, quint64*);
using PartCountFn = quint64 (*)(void*);
using PartFn = const quint64* (*)(void*, quint64, quint64*);
using EachHitsFn = qint32 (*)(void*, quint64, quint64, const quint64*, quint64);
using RunEachFn = qint64 (*)(void*, const char*, const char*, quint8, EachHitsFn, void*);
using GuardMappingFn = qint64 (*)(const void*, quint64);
using MappingFaultedFn = qint32 (*)(qint64);
using UnguardMappingFn = void (*)(qint64);
using UseFaultGuardFn = qint32 (*)(GuardMappingFn, MappingFaultedFn, UnguardMappingFn);
using SetPcre2PlanFn = qint32 (*)(void*, const char*, quint32, quint32, quint8, quint64, quint64);

// The library's mapped windows are guarded by the process's one fault handler.
qint64 guardMapping(const void* start, quint64 length)
{
    return MappedFile::guard(start, size_t(length));
}

qint32 mappingFaulted(qint64 place)
{
    return MappedFile::guardedChanged(int(place)) ? 1 : 0;
}

void unguardMapping(qint64 place)
{
    MappedFile::unguard(int(place));
}

// What the library's threads hand each part's hits to: the caller's consumer, and the first
// exception it threw (after which the library is asked for no more).
struct EachContext
{
    const RipGrepEngine::PartConsumer* consume;
    std::mutex mutex;
    std::exception_ptr failure;
};

// Runs on the library's threads, and the consumer is called before the lock is taken, so parts may
// be consumed at the same time and in any order; the consumer must allow for that. The hits are
// viewed in place as LineHit pairs, not copied. A return of 1 tells the library that the consumer
// failed.
qint32 takePart(void* context, quint64 part, quint64 parts, const quint64* hits, quint64 count)
{
    auto* each = static_cast<EachContext*>(context);
    std::exception_ptr failure;
    // No exception may cross the library's frames.
    try {
        (*each->consume)(size_t(part), size_t(parts),
                         {reinterpret_cast<const RipGrepEngine::LineHit*>(hits), size_t(count)});
    } catch (...) {
        failure = std::current_exception();
    }
    // Taken last, after all the receiver wrote, and by the caller once the search has returned:
    // the library's threads end in code no sanitizer sees, so this lock is what orders their
    // writes before the caller's reads.
    std::lock_guard lock(each->mutex);
    // Several parts can fail at once; the first to get the lock is kept and the others are
    // dropped.
    if (failure && !each->failure)
        each->failure = failure;
    return failure ? 1 : 0;
}

// Held for the whole of doSearch, from the plan to the freeing of the results, because those calls
// name no handle and a second search would mix with the first. Searches with a handle do not take
// it.
QMutex& libraryMutex()
{
    static QMutex mutex;
    return mutex;
}

QMutex& folderMutex()
{
    static QMutex mutex;
    return mutex;
}

// Returns the shared string itself, so a caller holds folderMutex for as long as it reads or
// writes through the reference.
QString& configuredFolder()
{
    static QString folder;
    return folder;
}

// Fn must match the library's function exactly, since the cast checks nothing. With required false
// a missing function comes back as null, and the caller has to test it before the call.
template <typename Fn> Fn entryPoint(QLibrary& library, const char* name, bool required)
{
    auto fn = reinterpret_cast<Fn>(library.resolve(name));
    if (!fn && required)
        throw FunctionNotFoundException(
            QStringLiteral("The line-search library \"%1\" has no entry point \"%2\"")
                .arg(library.fileName(), QString::fromLatin1(name)));
    return fn;
}

// Loads the library for a search that starts at entry point firstEntry, or says why it cannot.
// Before any search, a library that can take it is given the process's fault guard for its
// mapped windows, so that it puts no SIGBUS handler of its own beside it.
void loadLibrary(QLibrary& library, const char* firstEntry)
{
    // A QLibrary that goes out of scope does not unload its library, so the function pointers, and
    // the guard functions handed over below, outlive the local object in each search.
    if (!library.load())
        throw FunctionNotFoundException(
            QStringLiteral("The line-search library \"%1\" cannot be loaded (entry point "
                           "\"%2\"): %3")
                .arg(library.fileName(), QString::fromLatin1(firstEntry), library.errorString()));
    if (auto useFaultGuard = entryPoint<UseFaultGuardFn>(library, "linesearch_use_fault_guard", false))
        useFaultGuard(&guardMapping, &mappingFaulted, &unguardMapping);
}

// A search the library refused, in its words where it gave some.
RegexException rejected(const QString& pattern, qint64 status, const QString& message)
{
    // Returned rather than thrown, so that the caller decides when to throw; both callers free the
    // library's results or handle first and pass a message already copied.
    return RegexException(
        message.isEmpty() ? QStringLiteral("The line-search library rejected the pattern \"%1\" (status %2)")
                                .arg(pattern)
                                .arg(status)
                          : message);
}

// Hands the library's PCRE2 mode this program's plan of the pattern, as the in-process scan
// compiles it, for the handle's runs (null: the next plain search), where the library takes one.
// A pattern that does not compile goes without: the library says why in its own words.
void passPlan(QLibrary& library, void* handle, const QString& pattern)
{
    const auto setPlan = entryPoint<SetPcre2PlanFn>(library, "linesearch_set_pcre2_plan", false);
    if (!setPlan)
        return;
    std::shared_ptr<const Pcre2Bytes> compiled;
    try {
        compiled = Pcre2Bytes::compile(pattern);
    } catch (const RegexException&) {
        return;
    }
    const Pcre2Plan& plan = compiled->plan();
    // The call takes a plain pointer into these bytes, so they need a name that lives until it
    // returns. A null pointer, as opposed to an empty text, says that the plan has no pattern of
    // its own for the JIT.
    const QByteArray jit = plan.jitPattern() ? plan.jitPattern()->toUtf8() : QByteArray();
    setPlan(handle, plan.jitPattern() ? jit.constData() : nullptr, plan.compileOptions(), plan.matchOptions(),
            plan.dotStarTied() ? 1 : 0, Pcre2Plan::kJitStackStart, Pcre2Plan::kJitStackMax);
}

} // namespace

RipGrepEngine::RipGrepEngine(const QString& folder) : mFolder(folder) {}

void RipGrepEngine::setDefaultFrameworksDir(const QString& folder)
{
    QMutexLocker lock(&folderMutex());
    configuredFolder() = folder;
}

QString RipGrepEngine::defaultFrameworksDir()
{
    {
        // The copy is made under the lock, and the lock ends before the fallback is worked out. On
        // macOS an application directory of Contents/MacOS gives Contents/Frameworks.
        QMutexLocker lock(&folderMutex());
        if (!configuredFolder().isEmpty())
            return configuredFolder();
    }
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Frameworks"));
}

QString RipGrepEngine::libraryPath() const
{
    // A folder given to the constructor wins over the configured default, which wins over the one
    // beside the application.
    const QString folder = mFolder.isEmpty() ? defaultFrameworksDir() : mFolder;
    return QDir(folder).filePath(QString::fromLatin1(kLibraryName));
}

QList<RipGrepSearchResult> RipGrepEngine::doSearch(const QString& pattern, const QString& filePath,
                                                   bool usePcre2)
{
    // Taken before the plan is passed, since a plan with a null handle goes to whichever plain
    // search comes next.
    QMutexLocker lock(&libraryMutex());
    QLibrary library(libraryPath());
    loadLibrary(library, "search");
    auto search = entryPoint<SearchFn>(library, "search", true);
    auto resetResults = entryPoint<VoidFn>(library, "reset_results", true);
    auto numberOfResults = entryPoint<CountFn>(library, "get_number_of_results", true);
    auto nextResult = entryPoint<NextFn>(library, "get_next_result", true);
    auto freeResults = entryPoint<VoidFn>(library, "free_results", true);
    auto lastError = entryPoint<LastErrorFn>(library, "last_error", false);
    // Where the library offers it, each text comes with its length, so a NUL byte does not cut it.
    auto nextResultEx = entryPoint<NextExFn>(library, "get_next_result_ex", false);

    // Named locals, because the search gets pointers into them and they must live until it
    // returns.
    const QByteArray patternBytes = pattern.toUtf8();
    const QByteArray pathBytes = NativeFileName::encode(filePath);
    QList<RipGrepSearchResult> results;
    if (usePcre2)
        passPlan(library, nullptr, pattern);
    const qint64 status = search(patternBytes.constData(), pathBytes.constData(), usePcre2 ? 1 : 0);
    if (status != 0) {
        // A rejected pattern is the search's error, not an empty result.
        const QString message = lastError && lastError() ? QString::fromUtf8(lastError()) : QString();
        // The message above is already a copy, so freeing the results here cannot take its text
        // away; the throw has to come after, or the results would stay behind.
        freeResults();
        throw rejected(pattern, status, message);
    }
    resetResults();
    const qint32 count = numberOfResults();
    for (qint32 i = 0; i < count; ++i) {
        RipGrepSearchResult result;
        if (nextResultEx) {
            // Starts at -1, so a call that leaves the number untouched ends the loop just as one
            // that reports -1 does.
            qint64 lineNumber = -1;
            quint64 length = 0;
            const char* text = nextResultEx(&lineNumber, &length);
            if (lineNumber == -1)
                break;
            result.lineNumber = lineNumber;
            // The length counts UTF-8 bytes, not characters: "é" alone comes with length 2.
            result.lineContent = QString::fromUtf8(text, qsizetype(length));
        } else {
            qint32 lineNumber = 0;
            const char* text = nextResult(&lineNumber);
            if (lineNumber == -1)
                break;
            result.lineNumber = lineNumber;
            result.lineContent = QString::fromUtf8(text);
        }
        results.append(std::move(result));
    }
    // The texts were decoded into strings of their own in the loop, so the results no longer need
    // the library's memory.
    freeResults();
    return results;
}

std::vector<RipGrepEngine::LineHit> RipGrepEngine::findLines(const QString& pattern, const QString& filePath,
                                                             bool usePcre2, const std::function<bool()>& stop)
{
    std::vector<LineHit> found;
    // The hits are copied out here because the spans end with the handle, which is freed before
    // the inner findLines returns.
    findLines(pattern, filePath, usePcre2, stop, [&found](const std::vector<HitSpan>& parts) {
        for (const HitSpan& part : parts)
            found.insert(found.end(), part.hits, part.hits + part.count);
    });
    return found;
}

void RipGrepEngine::findLinesEach(const QString& pattern, const QString& filePath, bool usePcre2,
                                  const std::function<bool()>& stop, const PartConsumer& consume,
                                  Unsearched* unsearched)
{
    QLibrary library(libraryPath());
    loadLibrary(library, "linesearch_new");
    auto runEach = entryPoint<RunEachFn>(library, "linesearch_run_each", false);
    if (!runEach) {
        // Without the entry point the parts come one after another on the calling thread, and only
        // once the search has succeeded. With it they come while the search runs, so a consumer
        // may already have taken hits when the search ends in an exception.
        findLines(
            pattern, filePath, usePcre2, stop,
            [&consume](const std::vector<HitSpan>& parts) {
                for (size_t i = 0; i < parts.size(); ++i)
                    consume(i, parts.size(), parts[i]);
            },
            unsearched);
        return;
    }
    // Lives on this stack frame while the library's threads point to it, so it must stay in place
    // until runEach has returned.
    EachContext context{&consume, {}, {}};
    runSearch(
        library, pattern, filePath, usePcre2, stop, unsearched,
        [&](void* handle, const char* patternText, const char* path, quint8 pcre2) {
            const qint64 status = runEach(handle, patternText, path, pcre2, &takePart, &context);
            std::lock_guard lock(context.mutex);
            // Looked at before the status, so the caller gets the consumer's own exception and not
            // a message about a rejected pattern. Thrown from here it passes through runSearch,
            // which joins its thread and frees the handle.
            if (context.failure)
                std::rethrow_exception(context.failure);
            return status;
        },
        [](void*) {});
}

void RipGrepEngine::findLines(const QString& pattern, const QString& filePath, bool usePcre2,
                              const std::function<bool()>& stop,
                              const std::function<void(const std::vector<HitSpan>& parts)>& consume,
                              Unsearched* unsearched)
{
    QLibrary library(libraryPath());
    loadLibrary(library, "linesearch_new");
    auto run = entryPoint<RunFn>(library, "linesearch_run", true);
    auto hitCount = entryPoint<HitCountFn>(library, "linesearch_hit_count", true);
    auto hits = entryPoint<HitsFn>(library, "linesearch_hits", true);
    // Without these the hits come in one list.
    auto partCount = entryPoint<PartCountFn>(library, "linesearch_part_count", false);
    auto part = entryPoint<PartFn>(library, "linesearch_part", false);
    runSearch(
        library, pattern, filePath, usePcre2, stop, unsearched,
        [run](void* handle, const char* patternText, const char* path, quint8 pcre2) {
            return run(handle, patternText, path, pcre2);
        },
        [&](void* handle) {
            static_assert(sizeof(LineHit) == 2 * sizeof(quint64), "a hit is the library's two numbers");
            const quint64 count = hitCount(handle);
            std::vector<HitSpan> parts;
            // Both functions are needed to read parts; with just one of them the single list is
            // used.
            if (partCount && part) {
                const quint64 total = partCount(handle);
                parts.reserve(size_t(total));
                for (quint64 i = 0; i < total; ++i) {
                    quint64 hitsInPart = 0;
                    const quint64* at = part(handle, i, &hitsInPart);
                    // Empty parts are left out, so places in the list are not the library's part
                    // numbers: parts of 3, 0 and 2 hits give two spans.
                    if (at && hitsInPart > 0)
                        parts.push_back({reinterpret_cast<const LineHit*>(at), size_t(hitsInPart)});
                }
            } else if (count > 0) {
                parts.push_back({reinterpret_cast<const LineHit*>(hits(handle)), size_t(count)});
            }
            // Called even when nothing was found, then with an empty list. The spans are good only
            // until consume returns, because runSearch frees the handle next.
            consume(parts);
        });
}

// The order is fixed: run, join the relay thread, read from the handle, free it. done is called
// only for status 0, while the handle is still alive; whatever it or run throws is passed on after
// the handle is freed.
void RipGrepEngine::runSearch(QLibrary& library, const QString& pattern, const QString& filePath,
                              bool usePcre2, const std::function<bool()>& stop, Unsearched* unsearched,
                              const std::function<qint64(void*, const char*, const char*, quint8)>& run,
                              const std::function<void(void*)>& done)
{
    // The required functions are looked up before the handle is made, so a missing one throws with
    // nothing to free.
    auto create = entryPoint<NewFn>(library, "linesearch_new", true);
    auto cancel = entryPoint<HandleFn>(library, "linesearch_cancel", true);
    auto error = entryPoint<ErrorFn>(library, "linesearch_error", true);
    auto release = entryPoint<FreeFn>(library, "linesearch_free", true);
    // A library without it fails a search on such a line instead.
    auto unsearchedLines = entryPoint<UnsearchedFn>(library, "linesearch_unsearched", false);

    const QByteArray patternBytes = pattern.toUtf8();
    const QByteArray pathBytes = NativeFileName::encode(filePath);
    void* handle = create();
    if (usePcre2)
        passPlan(library, handle, pattern);
    // The library reads its stop flag between slices of the file; this thread passes a stop on.
    std::atomic<bool> finished{false};
    std::mutex waitMutex;
    std::condition_variable wake;
    // Asked once before the run, so a search stopped beforehand is cancelled without waiting for
    // the relay thread to get its turn.
    if (stop && stop())
        cancel(handle);
    // Calls stop from a thread of its own about every 5 ms, so stop must be fit to be called from
    // there. It holds waitMutex except while it waits, and ends after passing on one cancel.
    std::thread relay([&] {
        std::unique_lock lock(waitMutex);
        while (!finished.load()) {
            if (stop && stop()) {
                cancel(handle);
                return;
            }
            wake.wait_for(lock, std::chrono::milliseconds(5));
        }
    });
    const auto stopRelay = [&] {
        {
            // Setting the flag under the mutex keeps it from falling between the relay's test and
            // its wait, where the wake-up would be lost and the join would have to sit out the
            // timeout.
            std::lock_guard lock(waitMutex);
            finished = true;
        }
        wake.notify_all();
        // The join has to come before the handle is freed, or the relay could cancel a freed
        // handle. It is also needed on the way out by exception, since destroying a thread that
        // was not joined ends the program.
        relay.join();
    };
    qint64 status = 0;
    try {
        status = run(handle, patternBytes.constData(), pathBytes.constData(), usePcre2 ? 1 : 0);
    } catch (...) {
        stopRelay();
        release(handle);
        throw;
    }
    stopRelay();

    // A stop that comes too late to change the status is ignored, and the finished result is
    // delivered.
    if (status == 0) {
        // Filled in before done runs, so the consumer's caller has it even if the consumer throws.
        // On status 0 the error text is read only when lines went unsearched, and then it tells
        // why.
        if (unsearched && unsearchedLines) {
            unsearched->count = unsearchedLines(handle, &unsearched->firstOffset);
            if (unsearched->count > 0)
                unsearched->error = QString::fromUtf8(error(handle));
        }
        // The consumer runs in here and may throw, so the handle is freed on that path too.
        try {
            done(handle);
        } catch (...) {
            release(handle);
            throw;
        }
        release(handle);
        return;
    }
    // Copied before the release, as the text is reached through the handle.
    const QString message = QString::fromUtf8(error(handle));
    release(handle);
    // Status 2 is the cancelled search; any other status but 0 is reported as a rejected pattern,
    // with the library's message if it is not empty.
    if (status == 2)
        throw CancelledException(QStringLiteral("The search was cancelled"));
    throw rejected(pattern, status, message);
}
