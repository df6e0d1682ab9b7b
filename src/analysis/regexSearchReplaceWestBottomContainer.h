#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class RAWSearchMappingContainer;
class RAWSearchReplaceInputContainer;
class Xojo_Splitter;

// The lower-left pane: the summary, pattern, replacement, search type and mapping tree of the
// selected search. The bar between the inputs and the mapping tree raises the mapping tree over
// the lower part of the inputs, and back down to where it started.
class regexSearchReplaceWestBottomContainer : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{386, 436};
    static inline const QString kSummaryTooltip =
        QStringLiteral("Optionally enter summary of search and actions here.");
    static inline const QString kSplitterTooltip = QStringLiteral("Mapping Window Slider");
    static inline const QColor kSplitterColor = QColor(0xFF, 0x93, 0x00);

    explicit regexSearchReplaceWestBottomContainer(QWidget* parent = nullptr);

    QLabel* RegexSearchSummaryLabel() const { return mSummaryLabel; }
    QLineEdit* RegexSearchSummaryTextField() const { return mSummary; }
    RAWSearchReplaceInputContainer* RAWSearchReplaceInputContainer1() const { return mInput; }
    RAWSearchMappingContainer* RAWSearchMappingContainer1() const { return mMapping; }
    Xojo_Splitter* MappingSpliiter() const { return mSplitter; }

    // The pane's handlers, callable directly.
    void RegexSearchSummaryTextField_TextChanged();
    void MappingSpliiter_Opening();
    void MappingSpliiter_SplitterMoved();
    void Event_Opening();

    // Layout memory of an expanded mode the pane does not have; they keep their first values.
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
