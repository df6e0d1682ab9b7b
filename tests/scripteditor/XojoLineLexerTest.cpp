/*
 * Checks that keyword list 0 of a new lexer is empty.
 */
#include "scripteditor/XojoLineLexer.h"

#include <gtest/gtest.h>

TEST(XojoLineLexer, Placeholder)
{
    XojoLineLexer lexer;
    EXPECT_TRUE(lexer.keywords(0).isEmpty());
}
