#include "platform/widgets/MenuHandlers.h"

#include <QLineEdit>
#include <QWidget>
#include <gtest/gtest.h>

TEST(MenuHandlers, FocusedControlFirstThenItsParentsUpToTheWindow)
{
    QWidget window;
    auto* pane = new QWidget(&window);
    auto* field = new QLineEdit(pane);
    QStringList calls;
    MenuHandlers::add(field, QStringLiteral("EditCopy"), [&] {
        calls << QStringLiteral("field");
        return false; // not handled: the search goes on upwards
    });
    MenuHandlers::add(&window, QStringLiteral("EditCopy"), [&] {
        calls << QStringLiteral("window");
        return true;
    });
    MenuHandlers::add(pane, QStringLiteral("EditPaste"), [&] {
        calls << QStringLiteral("pane");
        return true;
    });
    EXPECT_TRUE(MenuHandlers::dispatch(QStringLiteral("EditCopy"), field));
    EXPECT_TRUE(MenuHandlers::dispatch(QStringLiteral("EditPaste"), field));
    EXPECT_FALSE(MenuHandlers::dispatch(QStringLiteral("EditClear"), field));
    EXPECT_EQ(calls, (QStringList{"field", "window", "pane"}));
    EXPECT_TRUE(MenuHandlers::has(pane, QStringLiteral("EditPaste")));

    delete pane; // its handlers go with it
    calls.clear();
    EXPECT_TRUE(MenuHandlers::dispatch(QStringLiteral("EditCopy"), &window));
    EXPECT_EQ(calls, (QStringList{"window"}));
}
