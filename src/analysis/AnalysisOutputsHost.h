#pragma once

#include "outputs/widgets/OutputsHost.h"

class RegexWindowFast;

// The analysis window as its tables, reports and post-run commands see it.
class AnalysisOutputsHost : public OutputsHost
{
public:
    explicit AnalysisOutputsHost(RegexWindowFast& window) : mWindow(window) {}

    QStringList mappingCommandTexts() const override;
    std::shared_ptr<MyTreeViewNode> rootFileNode() const override;
    std::shared_ptr<MyTreeViewNode> reportsNode() const override;
    QString logFilePath() const override;
    QHash<QString, QPointer<QWidget>>& tableWindowRegister() override;
    void closeActionTableWin(const QString& title) override;
    void closeReportEditorWindow() override;

private:
    RegexWindowFast& mWindow;
};
