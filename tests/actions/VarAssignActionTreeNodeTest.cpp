/*
 * Checks the command that stores the text it is given in the variable table under the name in its
 * record. The first test calls the node directly; the second puts it into a mapping tree and lets
 * several lines pass through it. In both the text comes out unchanged, and the effect shows only
 * in the table.
 */
#include "ControlTestSupport.h"

#include "actions/VarAssignActionTreeNode.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

TEST(VarAssignActionTreeNode, StoresTheSpansTextAsAMappingVariable)
{
    const VarAssignActionTreeNode prototype;
    // The keyword must match as a whole: "vars" is refused although it begins with "var", and
    // nothing is stored under "$z".
    struct Case
    {
        const char* keyword;
        const char* name;
        const char* value;
        bool answered;
    } cases[] = {
        {"var", "$x", "42", true},
        {"VAR", "$y", "", true},     // the keyword in capitals; an empty value is stored as such
        {"var", "plain", "7", true}, // a name without "$" is used as written
        {"vars", "$z", "1", false},
        {"rst", "$z", "1", false},
    };
    VariableTable vars;
    vars.setVariable(std::make_shared<VarDescriptor>());
    for (const Case& c : cases) {
        const Outcome outcome = run(prototype, command(c.keyword, args("", c.name, "")), c.value, &vars);
        EXPECT_EQ(outcome.answered, c.answered) << c.keyword << " " << c.name;
        EXPECT_EQ(outcome.output, c.answered ? QString(c.value) : QString("<untouched>")) << c.name;
        // A name that is absent gives a null pointer here, which is how a refused command shows.
        const auto stored = vars.variables.value(c.name);
        EXPECT_EQ(stored != nullptr, c.answered) << c.name;
        if (stored) {
            EXPECT_EQ(stored->type, "mapping");
            EXPECT_EQ(stored->value, c.value);
            EXPECT_EQ(stored->scope, "undef");
        }
    }
    EXPECT_EQ(vars.checkForVar("$x"), "42");
    EXPECT_EQ(vars.checkForVar("plain"), "plain") << "checkForVar only looks up texts that begin with $";
    EXPECT_THROW(run(prototype, command("var", nullptr), "1", &vars), NilObjectException);
    EXPECT_THROW(run(prototype, command("var", args("", "$x", "")), "1", nullptr), NilObjectException);
}

TEST(VarAssignActionTreeNode, AUserVariableBecomesAMappingOneAndIsNoLongerSaved)
{
    VariableTable vars;
    auto user = std::make_shared<VarDescriptor>();
    user->name = "$x";
    user->type = "user";
    user->value = "u";
    vars.setVariable(user);
    // Shows that the variable is saved at first, so the empty list further down is the effect of
    // the mapping.
    ASSERT_EQ(vars.generateStateRecord()->varList.size(), 1);
    const auto prototypes = allPrototypes();
    // The command sits under group 1, so it receives "1", "2" and "3" and not the whole "id=..."
    // text.
    const auto tree =
        treeOf({withChildren(item("$1"), {item("var(,$x,,-1)", args("", "$x", ""))})}, prototypes);
    const Mapped mapped = mapLines("id=(\\d+)", {"id=1", "id=2", "id=3"}, tree, prototypes, &vars);
    EXPECT_TRUE(mapped.errors.isEmpty());
    EXPECT_EQ(mapped.lines, QStringList({"id=1", "id=2", "id=3"})) << "the text is not changed";
    EXPECT_EQ(vars.checkForVar("$x"), "3") << "the last line written stays";
    EXPECT_EQ(vars.variables.value("$x")->type, "mapping");
    EXPECT_TRUE(vars.generateStateRecord()->varList.isEmpty());
    // Once it is a mapping variable, it can no longer be set as a user variable, but it can still
    // be removed.
    EXPECT_THROW(vars.setUserVariable("$x", "s"), IllegalVariableAccess);
    vars.removeVariable("$x");
    EXPECT_FALSE(vars.hasVar("$x"));
}
