#pragma once

#include "app/preferenceChangeListener.h"

#include <QWidget>

class DynamicResultsViewer;
class QCheckBox;
class QLabel;
class QScrollBar;
class ResultLines;
class ResultsSummarySearchContainer;
class ResultsView;
class Xojo_Splitter;

// The results side of an analysis window: the run statistics and the Wrap switch, the results
// caption, and the results viewer with its find bar, splitter and scroll bars. The scroll bars hold
// the viewer's position: everything that scrolls the results sets their values.
class RAWEastContainerFast : public QWidget, public preferenceChangeListener
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{560, 540};
    static inline const QString kResultsCaption = QStringLiteral("Results");
    static inline const QString kRegexOpsCaption = QStringLiteral("Total Rgx Ops: ");
    static inline const QString kActionOpsCaption = QStringLiteral("Total Actions: ");
    static inline const QString kTimeCaption = QStringLiteral("Time:");

    explicit RAWEastContainerFast(QWidget* parent = nullptr);
    ~RAWEastContainerFast() override;

    QCheckBox* wrapCheckBox() const { return mWrap; }
    ResultsView* resultsView() const { return mView; }
    DynamicResultsViewer* dynamicResultsViewerInst() const;
    ResultsSummarySearchContainer* ResultsSummarySearchContainerInst() const;
    QScrollBar* vertScrollBar() const;
    QScrollBar* horzScrollBar() const;
    Xojo_Splitter* searchResultsSplitter() const;
    QLabel* ResultsLabel() const { return mResults; }
    QLabel* totalRegexOpsLabel() const { return mRegexOps; }
    QLabel* totalActionsOpsLabel() const { return mActionOps; }
    QLabel* deltaTimeLabel() const { return mTime; }

    // Shows a run's result lines, or none; the caption counts them when a list is given.
    void populateResults(const ResultLines& lines);
    // Shows the three statistics labels when the preferences ask for the run statistics.
    void processChange() override;
    // The arrow keys step the scroll bars by one within their ranges; true for the four arrows.
    bool Event_KeyDown(int key);
    void wrapCheckBox_ValueChanged();
    void doResize();
    void Refresh();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCheckBox* mWrap;
    QLabel* mResults;
    QLabel* mRegexOps;
    QLabel* mActionOps;
    QLabel* mTime;
    ResultsView* mView;
};
