#include "logfile/RipGrepEngine.h"

#include "platform/Exceptions.h"
#include "platform/ParallelFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QMutex>
#include <QMutexLocker>
#include <vector>

namespace {

using SearchFn = qint64 (*)(const char*, const char*, quint8);
using SearchExFn = qint64 (*)(const char*, const char*, quint8, quint8);
using VoidFn = void (*)();
using CountFn = qint32 (*)();
using NextFn = const char* (*)(qint32*);
using NextExFn = const char* (*)(qint64*, quint64*);
using ErrorFn = const char* (*)();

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

QString& configuredFolder()
{
    static QString folder;
    return folder;
}

std::atomic<VoidFn>& runningCancel()
{
    static std::atomic<VoidFn> cancel{nullptr};
    return cancel;
}

template <typename Fn> Fn entryPoint(QLibrary& library, const char* name, bool required)
{
    auto fn = reinterpret_cast<Fn>(library.resolve(name));
    if (!fn && required)
        throw FunctionNotFoundException(
            QStringLiteral("The line-search library \"%1\" has no entry point \"%2\"")
                .arg(library.fileName(), QString::fromLatin1(name)));
    return fn;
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
        QMutexLocker lock(&folderMutex());
        if (!configuredFolder().isEmpty())
            return configuredFolder();
    }
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Frameworks"));
}

QString RipGrepEngine::libraryPath() const
{
    const QString folder = mFolder.isEmpty() ? defaultFrameworksDir() : mFolder;
    return QDir(folder).filePath(QString::fromLatin1(kLibraryName));
}

void RipGrepEngine::cancelRunningSearch()
{
    if (VoidFn cancel = runningCancel().load())
        cancel();
}

QList<RipGrepSearchResult> RipGrepEngine::doSearch(const QString& pattern, const QString& filePath,
                                                   bool usePcre2)
{
    return doSearch(pattern, filePath, usePcre2, nullptr);
}

QList<RipGrepSearchResult> RipGrepEngine::doSearch(const QString& pattern, const QString& filePath,
                                                   bool usePcre2,
                                                   const std::function<qint64(qint64)>& lineOfOffset)
{
    QMutexLocker lock(&libraryMutex());
    QLibrary library(libraryPath());
    if (!library.load())
        throw FunctionNotFoundException(
            QStringLiteral("The line-search library \"%1\" cannot be loaded (entry point "
                           "\"search\"): %2")
                .arg(library.fileName(), library.errorString()));
    auto search = entryPoint<SearchFn>(library, "search", true);
    auto resetResults = entryPoint<VoidFn>(library, "reset_results", true);
    auto numberOfResults = entryPoint<CountFn>(library, "get_number_of_results", true);
    auto nextResult = entryPoint<NextFn>(library, "get_next_result", true);
    auto freeResults = entryPoint<VoidFn>(library, "free_results", true);
    auto nextResultEx = entryPoint<NextExFn>(library, "get_next_result_ex", false);
    auto lastError = entryPoint<ErrorFn>(library, "last_error", false);
    auto cancelSearch = entryPoint<VoidFn>(library, "cancel_search", false);
    auto wasCancelled = entryPoint<CountFn>(library, "was_cancelled", false);
    auto searchEx = entryPoint<SearchExFn>(library, "search_ex", false);
    const bool byOffset = lineOfOffset && searchEx && nextResultEx;

    const QByteArray patternBytes = pattern.toUtf8();
    const QByteArray pathBytes = QFile::encodeName(filePath);
    QList<RipGrepSearchResult> results;

    runningCancel().store(cancelSearch);
    const qint64 status = byOffset
                              ? searchEx(patternBytes.constData(), pathBytes.constData(), usePcre2 ? 1 : 0, 0)
                              : search(patternBytes.constData(), pathBytes.constData(), usePcre2 ? 1 : 0);
    runningCancel().store(nullptr);
    if (status != 0) {
        const bool cancelled = wasCancelled && wasCancelled() != 0;
        const QString message = lastError && lastError() ? QString::fromUtf8(lastError()) : QString();
        freeResults();
        if (cancelled)
            throw CancelledException(QStringLiteral("The search was cancelled"));
        throw RegexException(message.isEmpty()
                                 ? QStringLiteral("The line-search library rejected the pattern \"%1\" "
                                                  "(status %2)")
                                       .arg(pattern)
                                       .arg(status)
                                 : message);
    }
    resetResults();
    const qint32 count = numberOfResults();
    if (count <= 0) {
        freeResults();
        return results;
    }
    // Take the library's text pointers first (they stay valid until free_results), then copy
    // the texts out on the scan workers.
    struct RawHit
    {
        qint64 lineNumber;
        const char* text;
        qsizetype length;
        QString copied; // the plain entry point's text, which need not outlive the next call
    };
    std::vector<RawHit> raw;
    raw.reserve(size_t(count));
    for (qint32 i = 0; i < count; ++i) {
        if (nextResultEx) {
            qint64 lineNumber = -1;
            quint64 length = 0;
            const char* text = nextResultEx(&lineNumber, &length);
            if (lineNumber == -1)
                break;
            raw.push_back({lineNumber, text, qsizetype(length), QString()});
        } else {
            qint32 lineNumber = 0;
            const char* text = nextResult(&lineNumber);
            if (lineNumber == -1)
                break;
            raw.push_back({lineNumber, nullptr, 0, QString::fromUtf8(text)});
        }
    }
    results.resize(qsizetype(raw.size()));
    parallelFor(qint64(raw.size()), raw.size() >= 4096 ? scanWorkers() : 1, [&](qint64 from, qint64 to, int) {
        for (qint64 i = from; i < to; ++i) {
            const RawHit& hit = raw[size_t(i)];
            RipGrepSearchResult& result = results[qsizetype(i)];
            result.lineNumber = byOffset ? lineOfOffset(hit.lineNumber) : hit.lineNumber;
            result.lineContent = hit.text ? QString::fromUtf8(hit.text, hit.length) : hit.copied;
        }
    });
    freeResults();
    return results;
}
