#include "platform/widgets/RadioGroup.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QRadioButton>

RadioGroup::RadioGroup(QWidget* parent) : QWidget(parent), mGroup(new QButtonGroup(this))
{
    mGroup->setExclusive(true);
}

void RadioGroup::setItems(const QStringList& captions, Arrangement arrangement)
{
    for (QRadioButton* button : mItems) {
        mGroup->removeButton(button);
        delete button;
    }
    mItems.clear();
    delete layout();

    QBoxLayout* box = arrangement == Arrangement::SideBySide
                          ? static_cast<QBoxLayout*>(new QHBoxLayout(this))
                          : static_cast<QBoxLayout*>(new QVBoxLayout(this));
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions.at(i), this);
        mGroup->addButton(button, i);
        box->addWidget(button);
        mItems.append(button);
    }
}

QRadioButton* RadioGroup::item(int index) const
{
    return index >= 0 && index < mItems.size() ? mItems.at(index) : nullptr;
}

int RadioGroup::selectedIndex() const
{
    return mGroup->checkedId();
}

void RadioGroup::setSelectedIndex(int index)
{
    if (QRadioButton* button = item(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go; lift that for the moment.
    mGroup->setExclusive(false);
    for (QRadioButton* button : mItems)
        button->setChecked(false);
    mGroup->setExclusive(true);
}
