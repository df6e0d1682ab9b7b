#pragma once

#include <QRect>
#include <QWidget>

class RAWWestTopContainer;
class regexSearchReplaceWestBottomContainer;

// The west (editing) side of an analysis window: the hierarchy pane above the editing panes of the
// selected search. Both follow the column's size by their locks; the column holds no state.
class RAWWestContainer : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kDesignSize{386, 640};
    static constexpr QRect kHierarchyRect{0, 0, 386, 200};

    explicit RAWWestContainer(QWidget* parent = nullptr);

    RAWWestTopContainer* RAWWestTopContainerInst() const { return mTop; }
    regexSearchReplaceWestBottomContainer* regexSearchReplaceWestBottomContainerInst() const
    {
        return mBottom;
    }

    // Lays the hierarchy pane over the whole column, or back at its own place above the editing
    // panes; either way it keeps following the column's size.
    void placeHierarchyPane(bool maximised);

    // While the column changes size, the two text areas are repainted at the next paint pass.
    void Event_Resizing();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RAWWestTopContainer* mTop;
    regexSearchReplaceWestBottomContainer* mBottom;
};
