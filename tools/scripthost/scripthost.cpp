// Opens the script editor on one script action and, once it closes, prints what the action's
// record holds. Usage: skelvane_scripthost [SCRIPT-FILE [NAME]]
#include "model/OperationDescriptor.h"
#include "platform/widgets/GuardedApplication.h"
#include "scripteditor/XojoScriptOperationInputWindow.h"

#include <QFile>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    GuardedApplication app(argc, argv);
    auto record = std::make_shared<OperationDescriptor>();
    const QStringList args = app.arguments();
    if (args.size() > 1) {
        QFile file(args.at(1));
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "Cannot read %s\n", qPrintable(args.at(1)));
            return 1;
        }
        record->inputBase = QString::fromUtf8(file.readAll());
        record->amount = args.size() > 2 ? args.at(2) : QStringLiteral("example");
    }
    QString nodeText;
    const bool ok = XojoScriptOperationInputWindow::editScriptAction(record, nodeText);
    QTextStream out(stdout);
    out << (ok ? "OK: " + nodeText : QStringLiteral("Cancelled")) << "\n";
    if (ok)
        out << record->inputBase << "\n";
    return 0;
}
