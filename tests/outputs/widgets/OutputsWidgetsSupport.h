#pragma once

#include "../OutputFixtures.h"

#include "outputs/widgets/OutputsHost.h"
#include "platform/Exceptions.h"

#include <QWidget>

// An analysis window as the outputs see it: the mapping texts shown, the fixed tree nodes, the
// file and the register of table windows. Closes what it registered when it goes.
class TestOutputsHost : public OutputsHost
{
public:
    TestOutputsHost()
        : rootFile(OutputFixtures::node("Root File", false)), reports(OutputFixtures::node("Reports", false))
    {
    }
    ~TestOutputsHost() override
    {
        for (const QPointer<QWidget>& window : tables.values())
            if (window) {
                window->close();
                delete window.data();
            }
    }

    QStringList mappingCommandTexts() const override { return texts; }
    std::shared_ptr<MyTreeViewNode> rootFileNode() const override { return rootFile; }
    std::shared_ptr<MyTreeViewNode> reportsNode() const override { return reports; }
    QString logFilePath() const override
    {
        if (path.isEmpty())
            throw NilObjectException(QStringLiteral("no log file"));
        return path;
    }
    QHash<QString, QPointer<QWidget>>& tableWindowRegister() override { return tables; }
    void closeActionTableWin(const QString& title) override
    {
        closedTables.append(title);
        tables.remove(title);
    }
    void closeReportEditorWindow() override { ++reportEditorCloses; }

    QStringList texts;
    std::shared_ptr<MyTreeViewNode> rootFile;
    std::shared_ptr<MyTreeViewNode> reports;
    QString path = QStringLiteral("/var/log/test.log");
    QHash<QString, QPointer<QWidget>> tables;
    QStringList closedTables;
    int reportEditorCloses = 0;
};
