#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QRadioButton;

// A group of radio buttons of which at most one is selected, addressed by a 0-based index; -1
// when none is.
class RadioGroup : public QWidget
{
    Q_OBJECT
public:
    enum class Arrangement {
        OneBelowTheOther,
        SideBySide,
        // Side by side with a gap between the items, packed at the start of the group's width.
        SideBySideAtStart
    };

    explicit RadioGroup(QWidget* parent = nullptr);
    RadioGroup(const QStringList& captions, Arrangement arrangement, QWidget* parent = nullptr);

    // Replaces the items; none is selected afterwards.
    void setItems(const QStringList& captions, Arrangement arrangement);
    int itemCount() const { return int(mItems.size()); }
    // Null outside 0 .. itemCount() - 1.
    QRadioButton* item(int index) const;

    // -1 when no item is selected.
    int selectedIndex() const;
    // An index outside the items selects none; selecting an item is reported through SelectionChanged.
    void setSelectedIndex(int index);

signals:
    void SelectionChanged(int index);

private:
    QButtonGroup* mGroup;
    QList<QRadioButton*> mItems;
};
