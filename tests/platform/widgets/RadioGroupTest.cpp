/*
 * Checks how a radio group moves its one selection, whether set by index or by a click, and which
 * of those changes it signals. An index outside the items, such as -1, clears the selection.
 */
#include "platform/widgets/RadioGroup.h"

#include <QRadioButton>
#include <gtest/gtest.h>

TEST(RadioGroup, SelectsOneItemByIndexAndNoneForAnIndexOutsideTheItems)
{
    RadioGroup group;
    group.setItems({QStringLiteral("By Lines"), QStringLiteral("Append"), QStringLiteral("Prepend")},
                   RadioGroup::Arrangement::OneBelowTheOther);
    ASSERT_EQ(group.itemCount(), 3);
    EXPECT_EQ(group.selectedIndex(), -1) << "new items start unselected";
    group.setSelectedIndex(2);
    EXPECT_EQ(group.selectedIndex(), 2);
    group.item(0)->click();
    EXPECT_EQ(group.selectedIndex(), 0) << "clicking an item moves the one selection";
    EXPECT_FALSE(group.item(2)->isChecked());
    for (int outside : {-1, 3, 99}) {
        // Selecting item 1 first gives the outside index something to clear, so the -1 expected
        // below cannot be left over from the pass before.
        group.setSelectedIndex(1);
        group.setSelectedIndex(outside);
        EXPECT_EQ(group.selectedIndex(), -1) << outside;
    }
    EXPECT_EQ(group.item(3), nullptr);
    group.setItems({QStringLiteral("yes"), QStringLiteral("no")}, RadioGroup::Arrangement::SideBySide);
    EXPECT_EQ(group.itemCount(), 2);
    EXPECT_EQ(group.item(1)->text(), QStringLiteral("no"));
    EXPECT_EQ(group.selectedIndex(), -1);
}

TEST(RadioGroup, ReportsEachNewSelectionButNotASelectionCleared)
{
    RadioGroup group({QStringLiteral("Normal"), QStringLiteral("Fast"), QStringLiteral("Parallel")},
                     RadioGroup::Arrangement::SideBySideAtStart);
    QList<int> reported;
    QObject::connect(&group, &RadioGroup::SelectionChanged, &group,
                     [&](int index) { reported.append(index); });
    group.setSelectedIndex(1);
    group.item(2)->click();
    group.setSelectedIndex(2);
    group.setSelectedIndex(-1);
    // The second setSelectedIndex(2) repeats what the click had already chosen, and -1 clears it,
    // so neither adds to the list.
    EXPECT_EQ(reported, (QList<int>{1, 2}));
    EXPECT_EQ(group.selectedIndex(), -1);
}
