/*
 * Picks the first font of a fixed candidate list that is installed, ignoring case, and falls back
 * to System.
 */
#include "app/FontUtils.h"

#include <gtest/gtest.h>

TEST(FontUtils, FirstInstalledCandidateAsTheListWritesIt)
{
    struct Case
    {
        QStringList installed;
        const char* expected;
    };
    // The order of the candidates decides, not that of the installed fonts: Fixed wins although
    // courier new stands before it.
    const Case cases[] = {
        {{"DejaVu Sans", "courier new", "Fixed"}, "Fixed"},
        {{"courier new", "PT Mono"}, "Courier New"},
        {{"monospace"}, "Monospace"},
        {{"Arial"}, "System"},
        {{}, "System"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FontUtils::getFixedSizeFont(c.installed), QString::fromLatin1(c.expected));
    EXPECT_TRUE(FontUtils::isFontAvailable(QStringLiteral("PT MONO"), {QStringLiteral("pt mono")}));
    EXPECT_FALSE(FontUtils::isFontAvailable(QStringLiteral("PT"), {QStringLiteral("pt mono")}));
}
