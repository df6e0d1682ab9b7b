#include "analysis/AnalysisOutputsHost.h"

#include "analysis/RegexCmdTreeView.h"
#include "analysis/RegexWindowFast.h"
#include "logfile/DynamicBuffer.h"
#include "platform/Exceptions.h"
#include "platform/widgets/DesktopTreeView.h"

QStringList AnalysisOutputsHost::mappingCommandTexts() const
{
    QStringList texts;
    const DesktopTreeView* mapping = mWindow.getRegexSearchActionText();
    if (!mapping)
        return texts;
    for (qsizetype root = 0; root < mapping->RootNodeCount(); ++root) {
        const TreeViewNode* rootNode = mapping->RootNode(root);
        for (qsizetype child = 0; rootNode && child < rootNode->NodeCount(); ++child)
            if (const TreeViewNode* node = rootNode->Node(child))
                texts.append(node->Text());
    }
    return texts;
}

std::shared_ptr<MyTreeViewNode> AnalysisOutputsHost::rootFileNode() const
{
    return mWindow.getRegexCmdTree()->analysisTree().rootFile;
}

std::shared_ptr<MyTreeViewNode> AnalysisOutputsHost::reportsNode() const
{
    return mWindow.getRegexCmdTree()->analysisTree().reports;
}

QString AnalysisOutputsHost::logFilePath() const
{
    if (!mWindow.fileBuffer)
        throw NilObjectException(QStringLiteral("The analysis window has no open log file"));
    return mWindow.fileBuffer->getFileName().absoluteFilePath();
}

QHash<QString, QPointer<QWidget>>& AnalysisOutputsHost::tableWindowRegister()
{
    return mWindow.openActionTableWindows;
}

void AnalysisOutputsHost::closeActionTableWin(const QString& title)
{
    mWindow.closeActionTableWin(title);
}

void AnalysisOutputsHost::closeReportEditorWindow()
{
    mWindow.closeReportEditorWindow();
}
