/*
 * Builds one radio button per caption and lets an exclusive QButtonGroup keep the choice. The
 * group's ids are the caption indexes, so the index methods pass straight through to it.
 */
#include "platform/widgets/DesktopRadioGroup.h"

#include "platform/widgets/EventGuard.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QRadioButton>

DesktopRadioGroup::DesktopRadioGroup(const QStringList& captions, bool horizontal, QWidget* parent)
    : QWidget(parent), mGroup(new QButtonGroup(this))
{
    auto* layout = new QBoxLayout(horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (int i = 0; i < captions.size(); ++i) {
        auto* radio = new QRadioButton(captions.at(i), this);
        mGroup->addButton(radio, i);
        layout->addWidget(radio);
    }
    layout->addStretch(1);
    // Switching from 0 to 2 toggles twice, 0 off and 2 on; the test on the new state lets only
    // SelectionChanged(2) out.
    connect(mGroup, &QButtonGroup::idToggled, this,
            EventGuard::wrap(QStringLiteral("DesktopRadioGroup::SelectionChanged"), [this](int id, bool on) {
                if (on)
                    emit SelectionChanged(id);
            }));
}

int DesktopRadioGroup::SelectedIndex() const
{
    return mGroup->checkedId();
}

void DesktopRadioGroup::setSelectedIndex(int index)
{
    // No button has the id -1 or one past the end, so such an index falls through to clearing the
    // choice.
    if (QAbstractButton* chosen = mGroup->button(index)) {
        chosen->setChecked(true);
        return;
    }
    if (QAbstractButton* current = mGroup->checkedButton()) {
        // Leaving none chosen needs the group's exclusivity off for a moment.
        mGroup->setExclusive(false);
        current->setChecked(false);
        mGroup->setExclusive(true);
    }
}

int DesktopRadioGroup::count() const
{
    return int(mGroup->buttons().size());
}

QRadioButton* DesktopRadioGroup::button(int index) const
{
    return qobject_cast<QRadioButton*>(mGroup->button(index));
}
