#include "logview/LogFileOpener.h"

#include "app/MainWindowPreferencesState.h"
#include "logfile/DynamicBuffer.h"
#include "logview/DynamicBufferSource.h"
#include "platform/Exceptions.h"

#include <QFileInfo>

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
    const QFileInfo file(path);
    if (!file.exists())
        throw IOException(QStringLiteral("The file \"%1\" does not exist.").arg(path));
    if (file.isDir())
        throw IOException(QStringLiteral("\"%1\" is a folder, not a log file.").arg(path));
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

void LogFileOpener::reload(const OpenedLogFile& file, BackgroundJob::State& state)
{
    if (!file.buffer)
        return;
    // A reload rebuilds the shared buffer in place, so it is not cancelled half way.
    LineIndex::BuildControl control = controlFor(state);
    control.cancel = nullptr;
    file.buffer->reloadFile(control);
}
