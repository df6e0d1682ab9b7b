/*
 * Checks the menus built for nodes of a mapping tree, the captions made from a pattern's capture
 * groups, and the rules for dragging and dropping nodes. Most menu checks pass through menuFor,
 * which makes a node from its text, has the menu built and flattens it with describeMenu, so that
 * a whole menu is compared as one list of strings. The caption and drop checks need no widgets:
 * they feed tables of text straight to the functions and print the failing row. QMenu is a widget,
 * so a QApplication must exist before the menu tests run.
 */
#include "analysis/mapping/MappingMenuBuilder.h"

#include "MappingTestSupport.h"
#include "analysis/mapping/CaptureGroupCaptions.h"
#include "analysis/mapping/MappingDropRules.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace {

// One line per entry: its caption, "*" when it has a 32 x 32 icon, " (off)" when disabled, and a
// submenu's items in braces.
QStringList describeMenu(const QMenu& menu)
{
    QStringList out;
    for (const QAction* action : menu.actions()) {
        if (action->isSeparator()) {
            out.append(QStringLiteral("-"));
            continue;
        }
        QString line = action->text();
        if (!action->icon().isNull()) {
            line += QLatin1Char('*');
            // An icon that reports no sizes makes value(0) return an invalid QSize, so it fails
            // here instead of reading past the list. EXPECT is needed rather than ASSERT, which
            // cannot be used in a function that returns a value.
            EXPECT_EQ(action->icon().availableSizes().value(0), QSize(32, 32))
                << action->text().toStdString();
        }
        if (!action->isEnabled())
            line += QStringLiteral(" (off)");
        if (const QMenu* submenu = action->menu()) {
            QStringList items;
            for (const QAction* item : submenu->actions()) {
                // The braces hold captions alone, so an icon or a disabled item in a submenu would
                // not show in the result; both are ruled out here instead.
                EXPECT_TRUE(item->icon().isNull());
                EXPECT_TRUE(item->isEnabled());
                items.append(item->text());
            }
            line += QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}');
        }
        out.append(line);
    }
    return out;
}

// Hands back the description rather than the menu, as node and menu end with this call. The
// builder's own return value goes to shown when the caller passes a pointer.
QStringList menuFor(const QString& nodeText, const MappingMenuBuilder::RootMenuState& state = {},
                    bool* shown = nullptr)
{
    TreeViewNode node(nodeText);
    QMenu menu;
    const bool result = MappingMenuBuilder::buildMappingMenu(menu, &node, state);
    if (shown)
        *shown = result;
    return describeMenu(menu);
}

// Shared by capture groups and conditions. Conditional and Script have no braces because they open
// no submenu, and Edit and Delete carry icons here, unlike in the short menus below.
const QStringList kGroupMenu = {
    "Format*{F-Color,B-Color}",
    "-",
    "Convert*{Dec2Hex,Dec2Bin,Hex2Dec,Hex2Bin,Bin2Dec,Bin2Hex}",
    "-",
    "Bitwise Operations*{Left Shift,Right Shift,Bitwise And,Bitwise Or}",
    "Math Operations*{Equation}",
    "String Operations*{Prefix,Postfix,Replace,Insert,SubStr,Lowercase,Uppercase}",
    "-",
    "Conditional*",
    "Variable Operations*{Var Assign,Reset to Match,Macro}",
    "-",
    "Script*",
    "-",
    "Edit*",
    "Delete*",
};
const QStringList kEditDelete = {"Edit", "Delete"};
const QStringList kDeleteOnly = {"Delete"};
const QStringList kNothing = {};

} // namespace

// Case does not matter, as "IF(x)" and "D2B" show. Some kinds must match the whole text: "d2h(1)"
// and "F-Color " with its trailing space get nothing. Others match on how the text begins, so
// "orange" gets the same menu as "or(1,d,d,-1)" and a bare "$" counts as a group.
TEST(MappingMenuBuilderTest, EachNodeKindGetsItsMenu)
{
    struct Case
    {
        const char* text;
        const QStringList& menu;
    } cases[] = {
        {"$0 - whole match", kGroupMenu},
        {"$1 - (\\d+)", kGroupMenu},
        {"$", kGroupMenu},
        {"if(ERR,,,-1)", kGroupMenu},
        {"IF(x)", kGroupMenu},
        {"F-Color", kEditDelete},
        {"b-color", kEditDelete},
        {"F-Color ", kNothing},
        {"d2h", kDeleteOnly},
        {"D2B", kDeleteOnly},
        {"h2d", kDeleteOnly},
        {"h2b", kDeleteOnly},
        {"b2d", kDeleteOnly},
        {"b2h", kDeleteOnly},
        {"d2h(1)", kNothing},
        {"lsft(3,d,h,8)", kEditDelete},
        {"rsft(1,d,d,-1)", kEditDelete},
        {"and(1,d,d,-1)", kEditDelete},
        {"or(1,d,d,-1)", kEditDelete},
        {"orange", kEditDelete},
        {"matheq(x,d,d,-1)", kEditDelete},
        {"prfx(,>,,-1)", kEditDelete},
        {"pofx(,<,,-1)", kEditDelete},
        {"repl(,a,b,-1)", kEditDelete},
        {"ins(1,-,Left,-1)", kEditDelete},
        {"sub(0,2,Left,-1)", kEditDelete},
        {"low", kDeleteOnly},
        {"upp", kDeleteOnly},
        {"var(,$v,,-1)", kEditDelete},
        {"rst", kEditDelete},
        {"table(t,a,b,-1)", kEditDelete},
        {"report(r,byLines::no_auto,no,-1)", kEditDelete},
        {"ignore(errors,,,-1)", kDeleteOnly},
        {"sysc(ls,,,-1)", kEditDelete},
        {"linew(1,-1,,-1)", kEditDelete},
        {"linep(5,,,-1)", kEditDelete},
        {"anchw(a,b,,-1)", kEditDelete},
        {"script(main)", kEditDelete},
        {"SCRIPT(x)", kEditDelete},
        {"macro(tidy,,,-1)", kEditDelete},
        {"", kNothing},
        {"something else", kNothing},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of what is expected, so the value must come from the builder.
        bool shown = false;
        EXPECT_EQ(menuFor(QString::fromUtf8(c.text), {}, &shown), c.menu) << c.text;
        // True is expected even for rows whose menu is empty, so the result does not tell whether
        // there are entries. The false result is tested with the root node below.
        EXPECT_TRUE(shown) << c.text;
    }
    // No node selected: nothing, and nothing to show.
    QMenu none;
    EXPECT_TRUE(MappingMenuBuilder::buildMappingMenu(none, nullptr, {}));
    EXPECT_TRUE(none.isEmpty());
}

TEST(MappingMenuBuilderTest, TheRootMenuOffersThePatternsGroupsAndTheRunWideKinds)
{
    MappingMenuBuilder::RootMenuState state;
    state.patternText = QStringLiteral("(\\d+)-(\\w+)");
    state.analysisNodeSelected = true;
    state.searchesTheFile = true;
    state.canUndo = true;
    // The two groups of the pattern fill the block between the first two separators, while "$0 -
    // whole match" does not depend on them.
    EXPECT_EQ(menuFor(QStringLiteral("Mappings"), state),
              (QStringList{"$0 - whole match*", "-", "$1 - (\\d+)*", "$2 - (\\w+)*", "-", "Line Window*",
                           "Extra Lines*", "Anchor Window*", "Table*", "Report*", "System Call*",
                           "Ignore Map Errors*", "-", "Undo*"}));

    // A nested search takes no line windows; Undo needs a state to go back to.
    state.patternText.clear();
    state.searchesTheFile = false;
    state.canUndo = false;
    // With no pattern the group block is empty but its separators stay, hence "-" twice in a row.
    // Clearing searchesTheFile removes Line Window, Extra Lines and Anchor Window; clearing
    // canUndo only disables Undo.
    EXPECT_EQ(menuFor(QStringLiteral("MAPPINGS"), state),
              (QStringList{"$0 - whole match*", "-", "-", "Table*", "Report*", "System Call*",
                           "Ignore Map Errors*", "-", "Undo* (off)"}));
    // Both separators are drawn: Qt would show two in a row as one.
    {
        TreeViewNode root(QStringLiteral("Mappings"));
        QMenu menu;
        MappingMenuBuilder::buildMappingMenu(menu, &root, state);
        // describeMenu reads the action list, which holds both separators whether or not Qt draws
        // them, so the property needs its own check on a menu that is still alive.
        EXPECT_FALSE(menu.separatorsCollapsible());
    }

    // Without a selected search there is no menu.
    state.analysisNodeSelected = false;
    bool shown = true;
    EXPECT_EQ(menuFor(QStringLiteral("Mappings"), state, &shown), kNothing);
    EXPECT_FALSE(shown);
}

TEST(MappingMenuBuilderTest, TheMacroTreeBuildsItsOwnMenusFromTheSamePieces)
{
    // A macro tree offers only its own kinds on an action node.
    QMenu menu;
    // Both sides are wrapped in QLatin1String to compare characters; == between two plain C
    // strings would compare addresses.
    const auto onlyValueKinds = [](const ArgumentDialogKind& kind) {
        return QLatin1String(kind.keyword) != QLatin1String("macro");
    };
    MappingMenuBuilder::appendActionNodeItems(menu, QStringLiteral("macro(m,,,-1)"), onlyValueKinds);
    EXPECT_TRUE(menu.isEmpty());
    // Reuses the menu, which the refused macro text left empty, so the Edit and Delete found next
    // come from this call alone.
    MappingMenuBuilder::appendActionNodeItems(menu, QStringLiteral("prfx(,a,,-1)"), onlyValueKinds);
    EXPECT_EQ(describeMenu(menu), kEditDelete);

    // Entries of its own, without icons.
    const char* const convert[] = {"Dec2Hex"};
    const MappingMenuEntry entries[] = {{"Convert", nullptr, convert}, {"-"}, {"Script"}};
    QMenu own;
    // The "-" caption becomes a separator, and the last argument turns icons off, so no caption in
    // the description ends in "*".
    MappingMenuBuilder::appendEntries(own, entries, false);
    EXPECT_EQ(describeMenu(own), (QStringList{"Convert{Dec2Hex}", "-", "Script"}));
}

// Numbers follow the order of opening parentheses, so in "(a(b)c)(d)" the inner "(b)" is $2 and
// "(d)" is $3. The shown text holds at most 20 UTF-16 units: "(" and the letters a to s make 20.
// An emoji takes two units, so after 19 it would reach 21 and is left out, while after 18 it just
// fits.
TEST(CaptureGroupCaptionsTest, TheGroupsAreTheOnesPcre2Counts)
{
    struct Case
    {
        const char* pattern;
        QStringList captions;
    } cases[] = {
        {"", {}},
        {"no groups", {}},
        {"(\\d+)-(\\w+)", {"$1 - (\\d+)", "$2 - (\\w+)"}},
        {"(a(b)c)(d)", {"$1 - (a(b)c)", "$2 - (b)", "$3 - (d)"}},
        {"(?:x)(y)(?=z)", {"$1 - (y)"}},
        {"(?<year>\\d{4})-(?'month'\\d\\d)(?P<day>\\d\\d)",
         {"$1 - (?<year>\\d{4})", "$2 - (?'month'\\d\\d)", "$3 - (?P<day>\\d\\d)"}},
        {"\\(x\\)(y)", {"$1 - (y)"}},
        {"[(](z)[)]", {"$1 - (z)"}},
        {"[]()](w)", {"$1 - (w)"}},
        {"\\Q(a)\\E(b)", {"$1 - (b)"}},
        {"()", {"$1 - ()"}},
        {"(abcdefghijklmnopqrstuvwxyz)", {"$1 - (abcdefghijklmnopqrs"}},
        // The cut keeps a character outside the Basic Multilingual Plane whole or leaves it out: half
        // of one is a text no saved analysis can hold.
        {"(abcdefghijklmnopqr\xF0\x9F\x98\x80)", {"$1 - (abcdefghijklmnopqr"}},
        {"(abcdefghijklmnopq\xF0\x9F\x98\x80)", {"$1 - (abcdefghijklmnopq\xF0\x9F\x98\x80"}},
        // Nor does it take a character that no saved analysis can store, as a colour code pasted
        // from a log holds: the shown text ends before it.
        {"(red\x1b\\[31m)(b)", {"$1 - (red", "$2 - (b)"}},
        {"(?<=(a))(b)(?(1)c|d)", {"$1 - (a)", "$2 - (b)"}},
        {"(?i)(A)(?#a comment)", {"$1 - (A)"}},
        {"(*UTF)(x)", {"$1 - (x)"}},
        // Read as PCRE2 reads them: a relative call, a callout's text, comments and settings.
        {"(a)(?-1)(b)", {"$1 - (a)", "$2 - (b)"}},
        {"(?C\"x)\")(a)", {"$1 - (a)"}},
        {"(*CR)(?x)#c\r(a)", {"$1 - (a)"}},
        {"(?x) ( a ) # (b)\n", {"$1 - ( a )"}},
        {"(?n)(a)(?<b>c)", {"$1 - (?<b>c)"}},
        // A branch reset gives one number several texts: its name alone.
        {"(?|(a)|(b))(?<c>c)", {"$1", "$2 - (?<c>c)"}},
        {"(?|(?<n>a)|(?<n>b))", {"$1 - n"}},
        // A pattern that does not compile offers no groups.
        {"(unclosed", {}},
        {"(a))", {}},
    };
    // The patterns are decoded as UTF-8 because the emoji rows spell out their bytes.
    for (const Case& c : cases)
        EXPECT_EQ(CaptureGroupCaptions::forPattern(QString::fromUtf8(c.pattern)), c.captions) << c.pattern;

    const QStringList many = CaptureGroupCaptions::forPattern(QStringLiteral("(a)").repeated(12));
    // Stops the test on a wrong count, since the indexing below needs all twelve entries. Group n
    // sits at index n - 1, and these two check numbers of two digits.
    ASSERT_EQ(many.size(), 12);
    EXPECT_EQ(many[9], QStringLiteral("$10 - (a)"));
    EXPECT_EQ(many[11], QStringLiteral("$12 - (a)"));
}

// A group lands before another group, even one with the same text, and is refused elsewhere. An
// action becomes the first child of a group or follows another action; "if(x,,,-1)" counts as an
// action here although it shares the groups' menu. The root takes neither.
TEST(MappingDropRulesTest, WhereACopyGoes)
{
    using Outcome = MappingDropRules::Outcome;
    struct Case
    {
        const char* dragged;
        const char* target;
        bool targetHasParent;
        Outcome outcome;
    } cases[] = {
        {"$1 - (a)", "$2", true, Outcome::BeforeTarget},
        {"$1 - (a)", "$1 - (a)", true, Outcome::BeforeTarget},
        {"$1", "d2h", true, Outcome::Refused},
        {"$1", "Mappings", false, Outcome::Refused},
        {"d2h", "$1", true, Outcome::FirstChildOfTarget},
        {"F-Color", "$2", true, Outcome::FirstChildOfTarget},
        {"if(x,,,-1)", "low", true, Outcome::AfterTarget},
        {"d2h", "d2h", true, Outcome::AfterTarget},
        {"d2h", "report(r,,,-1)", true, Outcome::AfterTarget},
        {"d2h", "Mappings", false, Outcome::Refused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MappingDropRules::outcome(QString::fromUtf8(c.dragged), QString::fromUtf8(c.target),
                                            c.targetHasParent),
                  c.outcome)
            << c.dragged << " on " << c.target;

    // The root and table texts stay put in any letter case, even when not at top level, and a
    // top-level node stays put whatever its text, as the "d2h" row shows.
    struct DragCase
    {
        const char* text;
        bool topLevel;
        bool draggable;
    } drags[] = {
        {"Mappings", true, false},  {"mappings", false, false}, {"table(t,a,b,-1)", false, false},
        {"TABLE(x)", false, false}, {"$1", false, true},        {"if(x,,,-1)", false, true},
        {"F-Color", false, true},   {"report(r)", false, true}, {"d2h", true, false},
    };
    for (const DragCase& d : drags)
        EXPECT_EQ(MappingDropRules::canDrag(QString::fromUtf8(d.text), d.topLevel), d.draggable) << d.text;
}
