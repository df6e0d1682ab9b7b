#pragma once

#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QRadioButton;

// A row (or column) of radio buttons, one per caption, of which one is chosen. The chosen index
// is -1 when none is.
class DesktopRadioGroup : public QWidget
{
    Q_OBJECT
public:
    explicit DesktopRadioGroup(const QStringList& captions, bool horizontal = true,
                               QWidget* parent = nullptr);

    int SelectedIndex() const;
    // An index outside the buttons chooses none; a change is reported through SelectionChanged.
    void setSelectedIndex(int index);
    int count() const;
    QRadioButton* button(int index) const;

signals:
    void SelectionChanged(int index);

private:
    QButtonGroup* mGroup;
};
