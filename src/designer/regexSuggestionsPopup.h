#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

// A small window without title-bar buttons that lists labels handed to it, one row each, and
// closes as soon as it stops being the active window. It is shown, centred on the main screen, as
// soon as it is made; its opener fills it.
class regexSuggestionsPopup : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kWidth = 172;
    static constexpr int kHeight = 136;

    explicit regexSuggestionsPopup(QWidget* parent = nullptr);

    // Sizes the label to h + 2 by w, places it as the next row ((h + 2) times the rows before it,
    // cut to whole points) and widens the popup to it; the popup never narrows or grows in height.
    void addLabel(QLabel* label, double h, double w);
    // Closes every listed label. The list keeps its entries, so later rows go below them.
    void clearAllLabels();

    const QList<QPointer<QLabel>>& labelList() const { return mLabelList; }

    void Event_Deactivated();

protected:
    void changeEvent(QEvent* event) override;

private:
    QList<QPointer<QLabel>> mLabelList;
};
