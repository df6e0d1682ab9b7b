/*
 * Checks two separate abilities of ExampleTextArea. The first is choosing, from its own table of
 * selection patterns, those that a selected text fits from end to end. The second is working out
 * its position by adding up the offsets of the widgets around it.
 */
#include "designer/ExampleTextArea.h"

#include <QWidget>
#include <gtest/gtest.h>

TEST(ExampleTextArea, SelectionHeuristicsNameThePatternsTheWholeTextFits)
{
    const QStringList rows = [] {
        QStringList patterns;
        for (const auto& named : ExampleTextArea::selectionPatterns())
            patterns.append(named.pattern);
        return patterns;
    }();
    // Takes row numbers counted from 1, so the cases below read as positions in the pattern table
    // and follow its order.
    const auto pick = [&](std::initializer_list<int> numbers) {
        QStringList result;
        for (int number : numbers)
            result.append(rows.at(number - 1));
        return result;
    };
    const struct
    {
        QString text;
        QStringList expected;
    } cases[] = {
        {QStringLiteral("123"), pick({1, 3, 4, 5})},
        {QStringLiteral("007"), pick({1, 3, 4, 5})},
        {QStringLiteral("3.14"), pick({2, 3, 4, 5})},
        {QStringLiteral(".5"), pick({2, 3, 4})},
        {QStringLiteral("-7"), pick({4, 5})},
        {QStringLiteral("-2.5"), pick({4, 5})},
        {QStringLiteral("-.5"), pick({4})},
        {QStringLiteral("1/2"), pick({5})},
        {QStringLiteral("1/2/3"), pick({5})},
        {QStringLiteral("1."), pick({5})},
        {QStringLiteral("3,5"), pick({5})},
        {QStringLiteral("-"), pick({4})},
        {QString(), pick({3, 4})},
        {QStringLiteral("Hello"), pick({6, 7})},
        {QStringLiteral("Hello world"), pick({7})},
        {QStringLiteral("   "), pick({7})},
        {QStringLiteral("ab\tcd"), pick({7})},
        {QStringLiteral("abc1"), {}},
        {QStringLiteral(" 12"), {}},
        {QStringLiteral("12 "), {}},
        {QStringLiteral("café"), {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ExampleTextArea::doSelectionHeuristics(c.text), c.expected) << qPrintable(c.text);
    // Pins the wording of row 5, the only one "1/2" fits. A digit must follow the optional sign,
    // so "-.5" and "-" fail it, while "1." passes because the digits after the point may be
    // absent, and "1/2/3" passes because the slash group repeats.
    EXPECT_EQ(ExampleTextArea::doSelectionHeuristics(QStringLiteral("1/2")),
              QStringList{QStringLiteral("^[-]?[0-9]+[,.]?[0-9]*([\\/][0-9]+[,.]?[0-9]*)*$")});
}

TEST(ExampleTextArea, GlobalPositionAddsTheParentsUpToTheWindow)
{
    ExampleTextArea alone;
    alone.move(20, 33);
    EXPECT_EQ(alone.GlobalLeft(), 20.0);
    EXPECT_EQ(alone.GlobalTop(), 33.0);
    alone.move(-5, 0);
    EXPECT_EQ(alone.GlobalLeft(), -5.0);

    QWidget window;
    auto* container = new QWidget(&window);
    container->move(100, 40);
    auto* area = new ExampleTextArea(container);
    area->move(20, 33);
    // The container's offset is added to the area's own: 100 + 20 across and 40 + 33 down.
    EXPECT_EQ(area->GlobalLeft(), 120.0);
    EXPECT_EQ(area->GlobalTop(), 73.0);
    EXPECT_EQ(area->regexSuggestionsPopup, nullptr);
}
