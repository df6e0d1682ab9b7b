#pragma once

#include "designer/regexSuggestionsPopup.h"
#include "platform/widgets/DesktopTextArea.h"

#include <QPointer>
#include <QStringList>

// The popup's class under a second name: the area's field of the same name would otherwise hide it.
using SuggestionsPopupWindow = regexSuggestionsPopup;

// The designer's example text: a multi-line text area with a place for a suggestions popup and a
// classifier that tells which of seven built-in patterns a piece of text satisfies.
class ExampleTextArea : public DesktopTextArea
{
    Q_OBJECT
public:
    struct NamedPattern
    {
        QString name;
        QString pattern;
    };
    // Each pattern fits the whole text, from the first character to the last.
    static const QList<NamedPattern>& selectionPatterns();

    explicit ExampleTextArea(QWidget* parent = nullptr);

    // The patterns (not their names) that the whole text satisfies, in the table's order.
    static QStringList doSelectionHeuristics(const QString& text);

    // The area's position within its window, summed over its parents.
    double GlobalLeft() const;
    double GlobalTop() const;

    QPointer<SuggestionsPopupWindow> regexSuggestionsPopup;
};
