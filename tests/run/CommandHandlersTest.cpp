/*
 * Checks that the standard handler set lists its keywords in a fixed order with new prototypes on
 * each call, and that a pass asks handlers of one keyword in the order they were registered. That
 * order is behaviour, because the first handler that answers settles the command.
 */
#include "RunTestSupport.h"

#include "logfile/searchStats.h"
#include "run/CommandHandlers.h"
#include "run/MappingPass.h"

namespace {

TEST(CommandHandlers, AWindowsHandlersFollowTheRegistrysOrder)
{
    const CommandHandlers handlers = CommandHandlers::standard();
    QStringList keywords;
    for (const auto& handler : handlers.commandHandlers())
        keywords.append(handler->getType());
    const QStringList kinds = {"d2b",  "d2h",   "h2d",    "h2b",   "b2h",    "b2d",   "lsft",   "rsft",
                               "and",  "or",    "matheq", "prfx",  "pofx",   "repl",  "ins",    "sub",
                               "if",   "var",   "rst",    "upp",   "low",    "table", "report", "ignore",
                               "sysc", "linew", "linep",  "anchw", "script", "macro"};
    EXPECT_EQ(keywords, kinds);
    // Two windows never share a prototype.
    EXPECT_NE(CommandHandlers::standard().commandHandlers()[0], handlers.commandHandlers()[0]);
}

TEST(CommandHandlers, ASecondHandlerOfAKindIsAskedOnlyWhenTheFirstDeclines)
{
    CommandHandlers handlers;
    auto first = handler("same", [](const QString&, const QString&) { return QStringLiteral("first"); });
    auto second = handler("same", [](const QString&, const QString&) { return QStringLiteral("second"); });
    handlers.registerCommandHandler(first);
    handlers.registerCommandHandler(second);
    ASSERT_EQ(handlers.commandHandlers().size(), 2);
    // Both spans start at 0, so the first output, five characters long, also widens the second
    // span from 0..0 to 0..4. It then replaces "first" with "first"; left at 0..0, it would give
    // "firstirst".
    auto line = lineWith("abc", {{0, 2, "same"}, {0, 0, "same"}});
    QStringList errors;
    MappingPass(handlers.commandHandlers(), nullptr).mapLine(*line, errors);
    EXPECT_EQ(line->lineText, "first");
    EXPECT_EQ(second->calls, 0);
}

} // namespace
