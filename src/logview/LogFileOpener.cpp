#include "logview/LogFileOpener.h"

#include "app/MainWindowPreferencesState.h"
#include "logfile/DynamicBuffer.h"
#include "logview/DynamicBufferSource.h"
#include "platform/Exceptions.h"
#include "platform/NativeFileName.h"

#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

LogFileOpener::OpenFunction& openFunction()
{
    static LogFileOpener::OpenFunction function;
    return function;
}

LineIndex::BuildControl controlFor(BackgroundJob::State& state)
{
    LineIndex::BuildControl control;
    control.cancel = &state.cancel;
    control.progress = [&state](qint64 done, qint64 total) {
        state.total.store(total);
        state.done.store(done);
    };
    return control;
}

} // namespace

void LogFileOpener::setOpenFunction(OpenFunction function)
{
    openFunction() = std::move(function);
}

OpenedLogFile LogFileOpener::open(const QString& path, BackgroundJob::State& state)
{
    if (openFunction())
        return openFunction()(path, state);
    // Asked of the system by the name's own bytes; only a regular file is read, as a pipe or a device
    // could keep the reader waiting for ever.
    struct stat info
    {
    };
    if (::stat(NativeFileName::encode(path).constData(), &info) != 0) {
        const int reason = errno;
        if (reason == ENOENT)
            throw IOException(QStringLiteral("The file \"%1\" does not exist.").arg(path));
        // A loop of links, a file used as a folder or a folder the user may not enter: said as is.
        throw IOException(QStringLiteral("The file \"%1\" cannot be opened: %2.")
                              .arg(path, QString::fromLocal8Bit(std::strerror(reason))));
    }
    if (S_ISDIR(info.st_mode))
        throw IOException(QStringLiteral("\"%1\" is a folder, not a log file.").arg(path));
    if (!S_ISREG(info.st_mode))
        throw IOException(
            QStringLiteral(
                "\"%1\" is not a regular file (a pipe, a device or a socket) and cannot be opened.")
                .arg(path));
    const QFileInfo file(path);
    // Pages hold the preferred number of lines.
    static const bool pageSizeFromPreferences = [] {
        DynamicBuffer::setPageSizeSource([] {
            const MainWindowPreferencesState* prefs = MainWindowPreferencesState::existingInstance();
            return prefs ? prefs->getBufferSize() : DynamicBuffer::kDefaultPageSize;
        });
        return true;
    }();
    Q_UNUSED(pageSizeFromPreferences);
    try {
        auto buffer = std::make_shared<DynamicBuffer>(file, 0, controlFor(state));
        return {buffer, std::make_shared<DynamicBufferSource>(buffer)};
    } catch (const CancelledException&) {
        return {};
    }
}

std::function<void()> LogFileOpener::reload(const OpenedLogFile& file, BackgroundJob::State& state)
{
    if (!file.buffer)
        return {};
    std::shared_ptr<LineIndex> index;
    try {
        index = file.buffer->buildReloadIndex(controlFor(state));
    } catch (const CancelledException&) {
        return {};
    }
    return [buffer = file.buffer, index]() { buffer->installIndex(index); };
}
