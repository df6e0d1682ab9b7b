#include "outputs/widgets/PostRunOutputs.h"

#include "app/widgets/UserErrorMessageDialog.h"
#include "model/MyTreeViewNode.h"
#include "outputs/ReportGeneration.h"
#include "outputs/SystemCommandGeneration.h"
#include "outputs/TableGeneration.h"
#include "outputs/widgets/ActionTableWindow.h"
#include "outputs/widgets/OutputsHost.h"
#include "outputs/widgets/SystemCommandProgress.h"
#include "platform/Exceptions.h"
#include "platform/MsgReport.h"
#include "platform/UIThread.h"

namespace {

// One problem of an output, told at once in the "Uh-oh!" box.
void tellNow(const char* pass, const QString& message)
{
    MsgReport::note(QStringLiteral("PostRunOutputs"), QString::fromLatin1(pass), message);
    UserErrorMessageDialog box(message);
}

// A failure outside what the passes catch (memory, a window that cannot be made) still never
// leaves the Run command.
template <typename Body> void guarded(const char* pass, Body&& body)
{
    try {
        body();
    } catch (const RuntimeException& e) {
        tellNow(pass, e.message());
    } catch (const std::exception& e) {
        tellNow(pass, QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

void PostRunOutputs::generateSystemCmds(OutputsHost& host, SearchResults& results)
{
    UIThread::check(QStringLiteral("PostRunOutputs::generateSystemCmds"));
    guarded("generateSystemCmds", [&] {
        SystemCommandGeneration::generateSystemCmds(
            host.mappingCommandTexts(), results, [&host] { return host.logFilePath(); },
            SystemCommandProgress::runCommand,
            [](const QString& message) { tellNow("generateSystemCmds", message); });
    });
}

ActionTableWindow* PostRunOutputs::tableWindowFor(OutputsHost& host, const TableCommand& command)
{
    QHash<QString, QPointer<QWidget>>& windows = host.tableWindowRegister();
    const QString title = command.title();
    if (auto* open = qobject_cast<ActionTableWindow*>(windows.value(title).data()))
        return open;
    auto* window = new ActionTableWindow(&host);
    window->setWindowTitle(title);
    windows.insert(window->windowTitle(), window);
    return window;
}

void PostRunOutputs::generateTables(OutputsHost& host, const SearchResults& results)
{
    UIThread::check(QStringLiteral("PostRunOutputs::generateTables"));
    guarded("generateTables", [&] {
        TableGeneration::generateTables(
            host.mappingCommandTexts(), results,
            [&host](const TableCommand& command, auto rows, bool complete) {
                ActionTableWindow* window = tableWindowFor(host, command);
                window->setTable(command, std::move(rows));
                // A table whose rows stopped at a failure keeps its window where it is.
                if (complete) {
                    window->show();
                    window->raise();
                }
            },
            [](const QString& message) { tellNow("generateTables", message); });
    });
}

void PostRunOutputs::generateReports(OutputsHost& host, const SearchResults& results, bool onlyAuto)
{
    UIThread::check(QStringLiteral("PostRunOutputs::generateReports"));
    // A failure ends the generation and goes on to the Run command's caller, whose guard shows it.
    const std::shared_ptr<MyTreeViewNode> reports = host.reportsNode();
    ReportGeneration::generateReports(host.mappingCommandTexts(), reports.get(), results, onlyAuto);
}
