/*
 * Wraps a QButtonGroup whose button ids equal the positions in mItems, so the group's checked id
 * serves directly as the selected index. setItems rebuilds buttons, ids and layout together to
 * keep the two in step. Choices by the user and by setSelectedIndex both reach SelectionChanged
 * through the group's idToggled signal.
 */
#include "platform/widgets/RadioGroup.h"

#include "platform/widgets/GuardedConnect.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QRadioButton>

namespace {
constexpr int kGapAtStart = 8;
}

RadioGroup::RadioGroup(QWidget* parent) : QWidget(parent), mGroup(new QButtonGroup(this))
{
    mGroup->setExclusive(true);
    // Moving from item 0 to item 2 toggles both buttons; only the one switched on is passed on, so
    // listeners get a single SelectionChanged(2).
    guardedConnect(mGroup, &QButtonGroup::idToggled, this, QStringLiteral("RadioGroup::SelectionChanged"),
                   [this](int id, bool on) {
                       if (on)
                           emit SelectionChanged(id);
                   });
}

RadioGroup::RadioGroup(const QStringList& captions, Arrangement arrangement, QWidget* parent)
    : RadioGroup(parent)
{
    setItems(captions, arrangement);
}

void RadioGroup::setItems(const QStringList& captions, Arrangement arrangement)
{
    for (QRadioButton* button : mItems) {
        mGroup->removeButton(button);
        delete button;
    }
    mItems.clear();
    // A widget accepts a new layout only while it has none, so the old one must go first.
    delete layout();

    QBoxLayout* box = arrangement == Arrangement::OneBelowTheOther
                          ? static_cast<QBoxLayout*>(new QVBoxLayout(this))
                          : static_cast<QBoxLayout*>(new QHBoxLayout(this));
    const bool atStart = arrangement == Arrangement::SideBySideAtStart;
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(atStart ? kGapAtStart : 0);
    for (int i = 0; i < captions.size(); ++i) {
        auto* button = new QRadioButton(captions.at(i), this);
        mGroup->addButton(button, i);
        box->addWidget(button);
        mItems.append(button);
    }
    if (atStart)
        box->addStretch(1);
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
        // Checking the button that is already selected toggles nothing, so no signal follows.
        button->setChecked(true);
        return;
    }
    // An exclusive group never lets its last checked button go; lift that for the moment.
    mGroup->setExclusive(false);
    // These toggles are all to off, which the constructor's filter drops: clearing the selection
    // is silent.
    for (QRadioButton* button : mItems)
        button->setChecked(false);
    mGroup->setExclusive(true);
}
