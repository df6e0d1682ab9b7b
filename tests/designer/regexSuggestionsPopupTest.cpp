#include "designer/regexSuggestionsPopup.h"
#include "platform/Exceptions.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <gtest/gtest.h>

TEST(regexSuggestionsPopup, StacksLabelsInRowsAndOnlyEverWidens)
{
    regexSuggestionsPopup popup;
    EXPECT_EQ(popup.size(), QSize(172, 136));
    EXPECT_EQ(popup.windowTitle(), QStringLiteral("Untitled"));
    // Shown as soon as it is made, centred on the main screen as every window opens.
    EXPECT_TRUE(popup.isVisible());
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    EXPECT_LE((popup.frameGeometry().center() - centre).manhattanLength(), 10);

    const double widths[] = {100, 300, 200, 50};
    QList<QLabel*> labels;
    for (double width : widths) {
        auto* label = new QLabel(QStringLiteral("row"));
        popup.addLabel(label, 14.5, width);
        labels.append(label);
    }
    // Rows are h + 2 high; the tops are the product cut to whole points, not the sum of rows.
    const int tops[] = {0, 16, 33, 49};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(labels[i]->y(), tops[i]) << i;
        EXPECT_EQ(labels[i]->height(), 16) << i;
        EXPECT_EQ(labels[i]->parentWidget(), &popup);
    }
    EXPECT_EQ(popup.width(), 300);
    EXPECT_EQ(popup.height(), 136);
    EXPECT_EQ(popup.labelList().size(), 4);

    EXPECT_THROW(popup.addLabel(nullptr, 14, 10), NilObjectException);
    EXPECT_EQ(popup.labelList().size(), 4);

    popup.clearAllLabels();
    EXPECT_FALSE(labels[0]->isVisible());
    EXPECT_EQ(popup.labelList().size(), 4) << "the list keeps its rows";
}
