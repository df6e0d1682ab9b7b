#include "vars/VariableTable.h"
#include "TestVariables.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

TEST(VariableTable, CheckForVar)
{
    VariableTable vars;
    vars.setVariable(variable(QStringLiteral("$empty"), QStringLiteral("user"), QString()));
    vars.setVariable(variable(QStringLiteral("$Name"), QStringLiteral("user"), QStringLiteral("v")));
    EXPECT_EQ(vars.checkForVar(QString()), QString());
    EXPECT_EQ(vars.checkForVar(QStringLiteral("abc$x")), QStringLiteral("abc$x"));
    EXPECT_EQ(vars.checkForVar(QStringLiteral("$empty")), QString());
    EXPECT_EQ(vars.checkForVar(QStringLiteral("$name")), QStringLiteral("v")) << "names ignore letter case";
    try {
        vars.checkForVar(QStringLiteral("$"));
        FAIL();
    } catch (const VariableNotFoundException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Variable $ not found in variable table."));
    }
}

TEST(VariableTable, GetAsUInt64)
{
    VariableTable vars;
    vars.setVariable(variable(QStringLiteral("$n"), QStringLiteral("user"), QStringLiteral("&b101")));
    vars.setVariable(variable(QStringLiteral("$mask"), QStringLiteral("user"), QStringLiteral("&hFF")));
    vars.setVariable(variable(QStringLiteral("$ref"), QStringLiteral("user"), QStringLiteral("$mask")));
    vars.setVariable(variable(QStringLiteral("$loop"), QStringLiteral("user"), QStringLiteral("$loop")));
    struct Case
    {
        const char* text;
        quint64 value;
    } cases[] = {{"15", 15},
                 {"&d15", 15},
                 {"&hF", 15},
                 {"&HF", 15},
                 {"&b1111", 15},
                 {"&o17", 15},
                 {"$n", 5},
                 {"$mask", 255},
                 {"$ref", 255},
                 {"&HFF", 255},
                 {"18446744073709551615", 18446744073709551615ULL}};
    for (const Case& c : cases)
        EXPECT_EQ(vars.getAsUInt64(QString::fromUtf8(c.text)), c.value) << c.text;
    EXPECT_THROW(vars.getAsUInt64(QStringLiteral("$nope")), VariableNotFoundException);
    for (const char* bad : {"", "abc", "-1", " 5", "&b12", "18446744073709551616", "$loop"})
        EXPECT_THROW(vars.getAsUInt64(QString::fromUtf8(bad)), RuntimeException) << bad;
}

TEST(VariableTable, SetUserVariableRules)
{
    VariableTable vars;
    vars.setVariable(variable(QStringLiteral("$u"), QStringLiteral("user"), QStringLiteral("1")));
    vars.setVariable(variable(QStringLiteral("$m"), QStringLiteral("mapping"), QStringLiteral("1")));
    vars.setUserVariable(QStringLiteral("$u"), QStringLiteral("2"));
    EXPECT_EQ(vars.variables.value(QStringLiteral("$u"))->type, QStringLiteral("user"));
    EXPECT_EQ(vars.variables.value(QStringLiteral("$u"))->value, QStringLiteral("2"));
    vars.setUserVariable(QStringLiteral("$new"), QStringLiteral("3"));
    EXPECT_EQ(vars.variables.value(QStringLiteral("$new"))->type, QStringLiteral("script"));
    EXPECT_THROW(vars.setUserVariable(QStringLiteral("$m"), QStringLiteral("9")), IllegalVariableAccess);
    EXPECT_EQ(vars.variables.value(QStringLiteral("$m"))->value, QStringLiteral("1"));
    EXPECT_THROW(vars.setUserVariable(QStringLiteral("x"), QStringLiteral("9")), InvalidVariableName);
}

TEST(VariableTable, StateRecordsAndRemoval)
{
    VariableTable vars;
    vars.setVariable(variable(QStringLiteral("$u"), QStringLiteral("user"), QStringLiteral("1")));
    vars.setVariable(variable(QStringLiteral("$m"), QStringLiteral("mapping"), QStringLiteral("1")));
    vars.removeVariable(QStringLiteral("$u"));
    EXPECT_TRUE(vars.hasVar(QStringLiteral("$u")));
    auto state = vars.generateStateRecord();
    ASSERT_EQ(state->varList.size(), 1);
    EXPECT_EQ(state->varList[0], vars.variables.value(QStringLiteral("$u"))) << "descriptors are shared";
    vars.setVariable(variable(QStringLiteral("$u"), QStringLiteral("mapping"), QStringLiteral("x")));
    EXPECT_TRUE(vars.generateStateRecord()->varList.isEmpty());
    vars.removeVariable(QStringLiteral("$u"));
    EXPECT_FALSE(vars.hasVar(QStringLiteral("$u")));

    auto twice = std::make_shared<VarTableState>();
    twice->varList = {variable(QStringLiteral("$a"), QStringLiteral("user"), QStringLiteral("1")),
                      variable(QStringLiteral("$a"), QStringLiteral("user"), QStringLiteral("2"))};
    vars.populateFromStateRecord(twice);
    EXPECT_EQ(vars.variables.count(), 1);
    EXPECT_EQ(vars.checkForVar(QStringLiteral("$a")), QStringLiteral("2"));
    EXPECT_THROW(vars.populateFromStateRecord(nullptr), NilObjectException);
    EXPECT_EQ(vars.variables.count(), 0);

    VarDescriptor fresh;
    EXPECT_EQ(fresh.name + fresh.scope + fresh.type + fresh.value, QStringLiteral("undefundefundefundef"));
}
