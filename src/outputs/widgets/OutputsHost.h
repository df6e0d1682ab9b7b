#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class MyTreeViewNode;
class QWidget;

// What the outputs of a run and their windows need of the analysis window they belong to. All of
// it is called on the UI thread.
class OutputsHost
{
public:
    virtual ~OutputsHost() = default;

    // The texts of the direct children of the root nodes of the mapping tree shown in the editing
    // pane, in order, applied or not: the post-run actions read nothing else.
    virtual QStringList mappingCommandTexts() const = 0;
    // The analysis tree's fixed nodes; none when the window has no tree.
    virtual std::shared_ptr<MyTreeViewNode> rootFileNode() const = 0;
    virtual std::shared_ptr<MyTreeViewNode> reportsNode() const = 0;
    // The open log file's path; throws NilObjectException when the window has no file.
    virtual QString logFilePath() const = 0;

    // The open table windows by their titles ("Table: " + the table's name).
    virtual QHash<QString, QPointer<QWidget>>& tableWindowRegister() = 0;
    // A table window is closing: the host forgets it (nothing when the title is not registered).
    virtual void closeActionTableWin(const QString& title) = 0;
    // The report editor is closing: the next "Report Editor" command makes a new one.
    virtual void closeReportEditorWindow() = 0;
};
