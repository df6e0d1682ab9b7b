#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class RAWSearchMappingContainer;
class RAWSearchReplaceInputContainer;
class Xojo_Splitter;

// The lower-left pane: the summary, pattern, replacement, search type and mapping tree of the
// selected search. Its apply-state tracking and the mapping editor's behaviour come with the
// mapping editor; the analysis window reaches the controls through these accessors.
class regexSearchReplaceWestBottomContainer : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{386, 436};

    explicit regexSearchReplaceWestBottomContainer(QWidget* parent = nullptr);

    QLabel* RegexSearchSummaryLabel() const { return mSummaryLabel; }
    QLineEdit* RegexSearchSummaryTextField() const { return mSummary; }
    RAWSearchReplaceInputContainer* RAWSearchReplaceInputContainer1() const { return mInput; }
    RAWSearchMappingContainer* RAWSearchMappingContainer1() const { return mMapping; }
    Xojo_Splitter* MappingSpliiter() const { return mSplitter; }

    // Layout memory of the editor's own maximise and resize handling.
    qint64 detailMappingMaxButtonTop = 0;
    double originalWindowHeight = 0;
    double searchMappingTop = 0;
    double searchReplaceInputTop = 0;
    double searchSummaryLabelTop = 0;
    double searchSummaryTextTop = 0;
    double westBottomContainerDefaultHeight = 0;
    double westBottomContainerDefaultTop = 0;
    bool westBottomContainerExpanded = false;

private:
    QLabel* mSummaryLabel;
    QLineEdit* mSummary;
    RAWSearchReplaceInputContainer* mInput;
    RAWSearchMappingContainer* mMapping;
    Xojo_Splitter* mSplitter;
};
