#include "outputs/widgets/PostRunOutputs.h"

#include "app/widgets/ErrorMsgDialog.h"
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

// A failure outside what the passes catch (memory, a window that cannot be made) still never
// leaves the Run command.
template <typename Body> void guarded(const char* pass, Body&& body)
{
    QStringList messages;
    try {
        messages = body();
    } catch (const RuntimeException& e) {
        messages.append(e.message());
    } catch (const std::exception& e) {
        messages.append(QString::fromLocal8Bit(e.what()));
    }
    for (const QString& message : messages)
        MsgReport::note(QStringLiteral("PostRunOutputs"), QString::fromLatin1(pass), message);
    PostRunOutputs::showMessages(messages);
}

} // namespace

void PostRunOutputs::generateSystemCmds(OutputsHost& host, SearchResults& results)
{
    UIThread::check(QStringLiteral("PostRunOutputs::generateSystemCmds"));
    guarded("generateSystemCmds", [&] {
        return SystemCommandGeneration::generateSystemCmds(
            host.mappingCommandTexts(), results, [&host] { return host.logFilePath(); },
            host.outputVariables(), SystemCommandProgress::runCommand);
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
        return TableGeneration::generateTables(host.mappingCommandTexts(), results,
                                               [&host](const TableCommand& command, auto rows) {
                                                   ActionTableWindow* window = tableWindowFor(host, command);
                                                   window->setTable(command, std::move(rows));
                                                   window->show();
                                                   window->raise();
                                               });
    });
}

void PostRunOutputs::generateReports(OutputsHost& host, const SearchResults& results, bool onlyAuto)
{
    UIThread::check(QStringLiteral("PostRunOutputs::generateReports"));
    // A failure ends the generation and goes on to the Run command's caller, whose guard shows it.
    const std::shared_ptr<MyTreeViewNode> reports = host.reportsNode();
    const QStringList messages =
        ReportGeneration::generateReports(host.mappingCommandTexts(), reports.get(), results, onlyAuto);
    for (const QString& message : messages)
        MsgReport::note(QStringLiteral("PostRunOutputs"), QStringLiteral("generateReports"), message);
    showMessages(messages);
}

void PostRunOutputs::showMessages(const QStringList& messages)
{
    if (messages.isEmpty())
        return;
    if (messages.size() == 1) {
        UserErrorMessageDialog message(messages.first());
        return;
    }
    ErrorMsgDialog dialog;
    dialog.setSummary(kSeveralProblems);
    dialog.setDetails(messages);
    dialog.init(messages.size());
    dialog.ShowModal();
}
