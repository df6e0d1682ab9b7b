/*
 * Stacks labels in a popup: each row's top is worked out from how many entries the list already
 * holds, not from the heights of the labels above. The list holds guarded pointers, so a label
 * destroyed elsewhere reads as null. Losing activation closes the popup, and closing also deletes
 * it.
 */
#include "designer/regexSuggestionsPopup.h"

#include "platform/Exceptions.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/WindowPlacement.h"

#include <QEvent>
#include <QLabel>
#include <cmath>

regexSuggestionsPopup::regexSuggestionsPopup(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("regexSuggestionsPopup"));
    // After close() the popup is deleted by the event loop, so an opener must not keep a plain
    // pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Untitled"));
    setFixedSize(kWidth, kHeight);
    // Shown as soon as it is made, where every window of the program opens.
    WindowPlacement::centerOnMainScreen(this);
    show();
}

void regexSuggestionsPopup::addLabel(QLabel* label, double h, double w)
{
    if (!label)
        throw NilObjectException(QStringLiteral("regexSuggestionsPopup::addLabel: no label"));
    const int rowHeight = int(std::trunc(h + 2.0));
    const int labelWidth = int(std::trunc(w));
    // Cut once, after multiplying, so fractions add up: with h = 17.5 the tops are 0, 19 and 39,
    // while each row is 19 high.
    const int top = int(std::trunc((h + 2.0) * double(mLabelList.size())));
    label->setParent(this);
    label->setGeometry(label->x(), top, labelWidth, rowHeight);
    if (width() < label->width())
        setFixedWidth(label->width());
    mLabelList.append(label);
    label->setVisible(true);
}

void regexSuggestionsPopup::clearAllLabels()
{
    for (const QPointer<QLabel>& label : mLabelList) {
        if (!label)
            continue;
        label->hide();
        // Deletion waits for the event loop; hiding first makes the row vanish at once.
        label->deleteLater();
    }
}

void regexSuggestionsPopup::Event_Deactivated()
{
    close();
}

void regexSuggestionsPopup::changeEvent(QEvent* event)
{
    guardedEvent("regexSuggestionsPopup::changeEvent", [&] {
        QWidget::changeEvent(event);
        if (event->type() == QEvent::ActivationChange && isVisible() && !isActiveWindow())
            Event_Deactivated();
    });
}
