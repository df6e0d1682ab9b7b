#pragma once

#include "outputs/ReportGeneration.h"

#include <QWidget>

class OutputsHost;
class QPushButton;
class QTableWidget;

// The "Report Editor" of one analysis window: lists every report action of the searches under
// "Root File" as it stood when the window opened, and Execute fills all of their reports again from
// the current results of their searches, without a run. Execute runs to its end before anything
// else happens on screen, so a second press or a closing window cannot meet it half-way.
class ReportEditorWindow : public QWidget
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Report Editor");
    static inline const QString kExecuteCaption = QStringLiteral("Execute");
    static constexpr QSize kDesignSize{600, 400};

    explicit ReportEditorWindow(OutputsHost* owner, QWidget* parent = nullptr);
    ~ReportEditorWindow() override;

    QTableWidget* availableReportListBox() const { return mAvailable; }
    QTableWidget* executeReportListBox() const { return mExecute; }
    QPushButton* execReportButton() const { return mExecReportButton; }
    // The report action and its search behind each row, in row order.
    const QList<ReportGeneration::ReportActionPair>& rowPairs() const { return mPairs; }

    void Event_Opening();
    void Event_Closing();
    void execReportButton_Pressed();

    static QList<ReportGeneration::ReportActionPair> findReportActions(const MyTreeViewNode& node)
    {
        return ReportGeneration::findReportActions(node);
    }
    void forcedReportGeneration(const ActionTreeNode& action, const SearchResults& given) const;

    OutputsHost* parentRegexWin;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QTableWidget* makeList(const char* name);

    QTableWidget* mAvailable;
    QTableWidget* mExecute;
    QPushButton* mExecReportButton;
    QList<ReportGeneration::ReportActionPair> mPairs;
    bool mClosingReported = false;
};
