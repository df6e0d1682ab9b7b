#pragma once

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

    explicit RAWWestContainer(QWidget* parent = nullptr);

    RAWWestTopContainer* RAWWestTopContainerInst() const { return mTop; }
    regexSearchReplaceWestBottomContainer* regexSearchReplaceWestBottomContainerInst() const
    {
        return mBottom;
    }

    // While the column changes size, the two text areas are repainted at the next paint pass.
    void Event_Resizing();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    RAWWestTopContainer* mTop;
    regexSearchReplaceWestBottomContainer* mBottom;
};
