/*
 * Checks a variable table through small tables filled with variable() descriptors: lookup, number
 * parsing, writes that depend on a variable's type, state records, text substitution and mapping
 * writes made in ordered passes. Results are read back through checkForVar, snapshot or the public
 * variables map. Several rules recur: names match without regard to letter case, the table keeps a
 * listing order that substitution follows, and a write stores a new descriptor so that one held
 * elsewhere keeps its old value. Ordered passes add a line number to a write, so the highest line
 * decides the value whatever order the threads run in.
 */
#include "vars/VariableTable.h"
#include "TestVariables.h"
#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

TEST(VariableTable, CheckForVar)
{
    VariableTable vars;
    vars.setVariable(variable(QStringLiteral("$empty"), QStringLiteral("user"), QString()));
    vars.setVariable(variable(QStringLiteral("$Name"), QStringLiteral("user"), QStringLiteral("v")));
    // Text that does not begin with $ comes back unchanged, even with a $ further in. An empty
    // stored value is a valid answer, so "$empty" gives an empty string while the unknown "$"
    // raises an error.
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
    // $ref holds another variable's name, so its number takes two steps: $ref gives $mask, and
    // $mask gives &hFF, which is 255. $loop names itself and must end in an error instead of
    // recursing.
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
    // The prefix picks the radix in either letter case: &b1111 is 8+4+2+1, &o17 is 8+7 and &hF is
    // 15. The last case is the largest value a quint64 holds; the list of bad texts below has that
    // value plus one, which must be refused and not wrap round to 0.
    for (const Case& c : cases)
        EXPECT_EQ(vars.getAsUInt64(QString::fromUtf8(c.text)), c.value) << c.text;
    // An unknown name has its own exception class, so a caller can tell it from text that is no
    // number.
    EXPECT_THROW(vars.getAsUInt64(QStringLiteral("$nope")), VariableNotFoundException);
    // Digits of the radix alone: no sign, blank, "0x" or "0b" of another notation, no other script's digits.
    for (const char* bad : {"", "abc", "-1", " 5", "&b12", "18446744073709551616", "$loop", "&h0x1F",
                            "&H0XFF", "&b0b101", "&B0B1", "&h+F", "&o0o17", "&d\xd9\xa3", "\xef\xbc\x91"})
        EXPECT_THROW(vars.getAsUInt64(QString::fromUtf8(bad)), RuntimeException) << bad;
}

TEST(VariableTable, SetUserVariableRules)
{
    VariableTable vars;
    vars.setVariable(variable(QStringLiteral("$u"), QStringLiteral("user"), QStringLiteral("1")));
    vars.setVariable(variable(QStringLiteral("$m"), QStringLiteral("mapping"), QStringLiteral("1")));
    // A write to an existing user variable keeps the type "user"; a name not yet in the table gets
    // the type "script".
    vars.setUserVariable(QStringLiteral("$u"), QStringLiteral("2"));
    EXPECT_EQ(vars.variables.value(QStringLiteral("$u"))->type, QStringLiteral("user"));
    EXPECT_EQ(vars.variables.value(QStringLiteral("$u"))->value, QStringLiteral("2"));
    vars.setUserVariable(QStringLiteral("$new"), QStringLiteral("3"));
    EXPECT_EQ(vars.variables.value(QStringLiteral("$new"))->type, QStringLiteral("script"));
    // A mapping variable may not be changed this way. The value is read again after the exception
    // because a refused write must leave the old one in place.
    EXPECT_THROW(vars.setUserVariable(QStringLiteral("$m"), QStringLiteral("9")), IllegalVariableAccess);
    EXPECT_EQ(vars.variables.value(QStringLiteral("$m"))->value, QStringLiteral("1"));
    EXPECT_THROW(vars.setUserVariable(QStringLiteral("x"), QStringLiteral("9")), InvalidVariableName);
}

TEST(VariableTable, StateRecordsAndRemoval)
{
    VariableTable vars;
    vars.setVariable(variable(QStringLiteral("$u"), QStringLiteral("user"), QStringLiteral("1")));
    vars.setVariable(variable(QStringLiteral("$m"), QStringLiteral("mapping"), QStringLiteral("1")));
    // Removal depends on the type: a user variable survives this call. Further down the same name
    // is stored as a mapping, and then the same call takes it out.
    vars.removeVariable(QStringLiteral("$u"));
    EXPECT_TRUE(vars.hasVar(QStringLiteral("$u")));
    // Of $u and $m, the record takes just the user variable. The comparison below is between
    // shared pointers, so it proves the record holds the very same descriptor and not a copy.
    auto state = vars.generateStateRecord();
    ASSERT_EQ(state->varList.size(), 1);
    EXPECT_EQ(state->varList[0], vars.variables.value(QStringLiteral("$u"))) << "descriptors are shared";
    vars.setVariable(variable(QStringLiteral("$u"), QStringLiteral("mapping"), QStringLiteral("x")));
    // $u is now a mapping as well, so nothing is left for the record.
    EXPECT_TRUE(vars.generateStateRecord()->varList.isEmpty());
    vars.removeVariable(QStringLiteral("$u"));
    EXPECT_FALSE(vars.hasVar(QStringLiteral("$u")));

    auto twice = std::make_shared<VarTableState>();
    twice->varList = {variable(QStringLiteral("$a"), QStringLiteral("user"), QStringLiteral("1")),
                      variable(QStringLiteral("$a"), QStringLiteral("user"), QStringLiteral("2"))};
    // The table still holds $m at this point. A count of 1 afterwards shows that loading a record
    // drops the earlier contents and that the two $a entries become one, with the later value 2.
    vars.populateFromStateRecord(twice);
    EXPECT_EQ(vars.variables.count(), 1);
    EXPECT_EQ(vars.checkForVar(QStringLiteral("$a")), QStringLiteral("2"));
    // The old contents go even when the record is null: the count falls from 1 to 0 although the
    // call throws.
    EXPECT_THROW(vars.populateFromStateRecord(nullptr), NilObjectException);
    EXPECT_EQ(vars.variables.count(), 0);

    // A new descriptor has "undef" in all four fields; joined, they give the text four times.
    VarDescriptor fresh;
    EXPECT_EQ(fresh.name + fresh.scope + fresh.type + fresh.value, QStringLiteral("undefundefundefundef"));
}

TEST(VariableTable, SubstitutionReplacesEachNameAsTextOneVariableAfterTheOtherInListingOrder)
{
    struct Case
    {
        // Stored in this order, which is the order the table lists them in.
        QList<QPair<const char*, const char*>> variables;
        const char* text;
        const char* expected;
    };
    // Substitution makes one turn per variable in listing order. With $a="$b" listed before
    // $b="2", "$a $b" becomes "$b $b" and then "2 2". Listed the other way round, $b's turn comes
    // first and gives "$a 2"; then $a gives "$b 2", and that new $b stays.
    const Case cases[] = {
        {{}, "a$id", "a$id"},
        {{{"$id", "42"}}, "id=$id $id", "id=42 42"},
        {{{"$id", "42"}}, "$ID", "42"}, // names ignore letter case
        {{{"$id", "42"}}, "$idy $id_2", "42y 42_2"},
        {{{"$id", "42"}}, "no names", "no names"},
        {{{"$gone", ""}}, "[$gone]", "[]"},
        {{{"$dot", "."}}, "x$dot", "x."}, // a value's pattern syntax is not escaped
        // A name listed first that begins a longer one replaces that beginning.
        {{{"$id", "42"}, {"$idx", "7"}}, "$idx $id", "42x 42"},
        {{{"$idx", "7"}, {"$id", "42"}}, "$idx $id", "7 42"},
        // A value holding the name of a later variable is replaced in its turn; of an earlier one,
        // or its own name, stays.
        {{{"$a", "$b"}, {"$b", "2"}}, "$a $b", "2 2"},
        {{{"$b", "2"}, {"$a", "$b"}}, "$a $b", "$b 2"},
        {{{"$a", "x$a"}}, "$a", "x$a"},
        {{{"$a", "$A"}}, "$a", "$A"},
        {{{"$", "d"}}, "$1 $", "d1 d"},
        {{{"$wow!", "bang"}}, "$wow!x", "bangx"},
        // U+20000, a letter outside the Basic Multilingual Plane: two UTF-16 units.
        {{{"$\xf0\xa0\x80\x80", "cjk"}, {"$id", "42"}}, "$\xf0\xa0\x80\x80-$id", "cjk-42"},
    };
    for (const Case& c : cases) {
        VariableTable vars;
        // The variables come as a list of pairs because the expected texts depend on the order of
        // insertion, which a sorted or hashed map would lose.
        for (const auto& [name, value] : c.variables)
            vars.setVariable(
                variable(QString::fromUtf8(name), QStringLiteral("user"), QString::fromUtf8(value)));
        EXPECT_EQ(vars.substituteVariables(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
    }
}

TEST(VariableTable, SubstitutionKeepsTheOrderTheTableListsItsVariablesIn)
{
    VariableTable vars;
    vars.setVariable(variable(QStringLiteral("$a"), QStringLiteral("user"), QStringLiteral("$b")));
    vars.setUserVariable(QStringLiteral("$b"), QStringLiteral("1"));
    vars.setMappingValue(QStringLiteral("$c"), u"3");
    // A variable given a new value keeps its place; one removed and made again comes last.
    vars.setUserVariable(QStringLiteral("$A"), QStringLiteral("$c"));
    vars.deleteVariable(QStringLiteral("$b"));
    vars.setUserVariable(QStringLiteral("$b"), QStringLiteral("$a"));
    // $a keeps its first place and its first spelling as the key, although the second write named
    // it $A. $b was deleted and stored again, so it now follows $c.
    ASSERT_EQ(vars.variables.keys(), QStringList({"$a", "$c", "$b"}));
    QStringList steps;
    const QString out =
        vars.substituteVariables(QStringLiteral("$b/$a"), [&](const QString& text) { steps.append(text); });
    // The callback sees the text after each replacement. $a's turn gives "$b/$c", $c's turn
    // "$b/3", and $b's turn "$a/3". The $a that appears last stays, since its turn is over.
    EXPECT_EQ(steps, QStringList({"$b/$c", "$b/3", "$a/3"}));
    EXPECT_EQ(out, QStringLiteral("$a/3"));
}

TEST(VariableTable, CircularNamesEndInAnErrorNamingTheCircle)
{
    VariableTable vars;
    // The circle closes only if names are compared without letter case: $b's value is "$A", while
    // the chain began at "$a". The message keeps each name as it was written.
    vars.setVariable(variable(QStringLiteral("$a"), QStringLiteral("user"), QStringLiteral("$b")));
    vars.setVariable(variable(QStringLiteral("$b"), QStringLiteral("user"), QStringLiteral("$A")));
    try {
        vars.getAsUInt64(QStringLiteral("$a"));
        FAIL();
    } catch (const InvalidArgumentException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Variables name each other in a circle: $a -> $b -> $A"));
    }
    // A long chain that is not a circle still resolves.
    for (int i = 0; i < 100; ++i)
        vars.setVariable(variable(QStringLiteral("$c%1").arg(i), QStringLiteral("user"),
                                  i == 99 ? QStringLiteral("&h10") : QStringLiteral("$c%1").arg(i + 1)));
    // The chain runs from $c0 over 99 links to $c99, whose &h10 is 16. A low limit on depth in
    // place of a real circle check would fail here.
    EXPECT_EQ(vars.getAsUInt64(QStringLiteral("$c0")), 16u);

    // Adlam capital and small alif, outside the Basic Multilingual Plane: two names to the table,
    // which folds letter case one UTF-16 unit at a time, so no circle.
    vars.setVariable(variable(QString::fromUtf8("$\xf0\x9e\xa4\x80"), QStringLiteral("user"),
                              QString::fromUtf8("$\xf0\x9e\xa4\xa2")));
    vars.setVariable(
        variable(QString::fromUtf8("$\xf0\x9e\xa4\xa2"), QStringLiteral("user"), QStringLiteral("5")));
    // The count is made up of $a, $b, the 100 names of the chain and the two Adlam names. Had the
    // table taken those two for one name, it would be 103.
    ASSERT_EQ(vars.variables.count(), 104);
    EXPECT_EQ(vars.getAsUInt64(QString::fromUtf8("$\xf0\x9e\xa4\x80")), 5u);
}

// Adlam capital and small alif lie outside the Basic Multilingual Plane; the table folds letter case
// one UTF-16 unit at a time and keeps them as two names. Every other match of names must agree.
TEST(VariableTable, NamesTheTableKeepsApartStayApartInEveryMatch)
{
    const QString capital = QString::fromUtf8("$\xf0\x9e\xa4\x80");
    const QString small = QString::fromUtf8("$\xf0\x9e\xa4\xa2");
    VariableTable one;
    one.setVariable(variable(capital, QStringLiteral("user"), QStringLiteral("capital")));
    // With only the capital name stored, lookup and substitution must both leave the small one
    // alone. A substitution with full Unicode case folding would replace it too.
    EXPECT_FALSE(one.hasVar(small));
    EXPECT_EQ(one.substituteVariables(small + " " + capital), small + " capital");

    VariableTable vars;
    {
        // The block limits the writer's lifetime, so the two mapping writes and the read inside it
        // belong to an ordered pass. The read must give the capital name's value even though the
        // small name was written last.
        VariableTable::OrderedWriter writer(vars, VariableTable::beginOrderedPass());
        vars.setMappingValue(capital, u"capital");
        vars.setMappingValue(small, u"small");
        EXPECT_EQ(vars.checkForVar(capital), QStringLiteral("capital"));
    }
    // Checked after the writer is gone: both names are still separate entries, in the order they
    // were written.
    EXPECT_EQ(vars.variables.keys(), QStringList({capital, small}));
    EXPECT_EQ(vars.substituteVariables(capital + " " + small), QStringLiteral("capital small"));
}

TEST(VariableTable, DataTableOperations)
{
    VariableTable vars;
    vars.setVariable(variable(QStringLiteral("$s"), QStringLiteral("script"), QStringLiteral("1")));
    vars.setVariable(variable(QStringLiteral("$m"), QStringLiteral("mapping"), QStringLiteral("2")));
    const auto before = vars.variables.value(QStringLiteral("$s"));
    // The type argument counts only for a name that is new to the table. $s stays "script" and $m
    // stays "mapping" although "user" is passed, while $new becomes "user". Unlike
    // setUserVariable, this call may change a mapping's value.
    vars.applyUserRow(QStringLiteral("$s"), QStringLiteral("9"), QStringLiteral("user"));
    vars.applyUserRow(QStringLiteral("$m"), QStringLiteral("8"), QStringLiteral("user"));
    vars.applyUserRow(QStringLiteral("$new"), QStringLiteral("7"), QStringLiteral("user"));
    EXPECT_EQ(before->value, QStringLiteral("1")) << "a stored descriptor is replaced, never changed";
    const QList<VarDescriptor> rows = vars.snapshot();
    ASSERT_EQ(rows.size(), 3);
    QStringList seen;
    for (const VarDescriptor& d : rows)
        seen.append(d.name + "=" + d.value + ":" + d.type + ":" + d.scope);
    EXPECT_EQ(seen, QStringList({"$s=9:script:undef", "$m=8:mapping:undef", "$new=7:user:undef"}));
    // Deletion ignores letter case and also takes out a mapping. The second call returns false
    // because the name is already gone.
    EXPECT_TRUE(vars.deleteVariable(QStringLiteral("$M")));
    EXPECT_FALSE(vars.deleteVariable(QStringLiteral("$m")));
    EXPECT_EQ(vars.variables.keys(), QStringList({"$s", "$new"}));

    VariableTable copy;
    copy.setVariable(variable(QStringLiteral("$old"), QStringLiteral("user"), QString()));
    // Copying replaces the target's contents and does not merge them, so $old disappears.
    copy.copyFrom(vars);
    EXPECT_EQ(copy.variables.keys(), QStringList({"$s", "$new"}));
    EXPECT_EQ(copy.checkForVar(QStringLiteral("$new")), QStringLiteral("7"));
}

TEST(VariableTable, MappingValuesReplaceAnyVariableAndKeepTheLastLineOfAnOrderedPass)
{
    VariableTable vars;
    vars.setVariable(variable(QStringLiteral("$x"), QStringLiteral("user"), QStringLiteral("u")));
    // Outside a pass a mapping write takes over a user variable and turns its type into "mapping".
    // That is why the state record further down is empty.
    vars.setMappingValue(QStringLiteral("$x"), u"first");
    const auto held = vars.variables.value(QStringLiteral("$x"));
    EXPECT_EQ(held->type, QStringLiteral("mapping"));
    vars.setMappingValue(QStringLiteral("$x"), u"second");
    EXPECT_EQ(held->value, QStringLiteral("first")) << "a descriptor someone holds is not written";
    EXPECT_EQ(vars.checkForVar(QStringLiteral("$x")), QStringLiteral("second"));
    EXPECT_TRUE(vars.generateStateRecord()->varList.isEmpty());

    // Lines executed on several threads in any order: the last line's value stays. Each worker
    // reads back what it wrote itself.
    constexpr int kLines = 4000;
    // The four workers share one pass number, which makes their line numbers comparable with each
    // other.
    const quint64 pass = VariableTable::beginOrderedPass();
    std::atomic<int> unseen{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread makes its own writer on the shared pass; setLine tells it which line the
            // next write belongs to.
            VariableTable::OrderedWriter writer(vars, pass);
            // Worker t walks its lines downwards in steps of four: worker 0 takes 3999, 3995, 3991
            // and so on, and worker 1 starts at 3998. A worker's first write thus has its highest
            // line, and its later writes must not displace that value.
            for (int i = kLines - 1 - t; i >= 0; i -= 4) {
                writer.setLine(i);
                vars.setMappingValue(QStringLiteral("$X"), QString::number(i));
                // Adds 1 when the worker reads something other than its own highest line. For
                // worker 2 the expected text stays "3997" throughout, whatever the others have
                // written. The counter is atomic because four threads add to it.
                unseen += vars.checkForVar(QStringLiteral("$x")) != QString::number(kLines - 1 - t);
                // Lists the table while other workers are writing, so reading the whole table is
                // exercised at the same time as the writes.
                vars.snapshot();
            }
        });
    // The writers live inside the thread functions, so after the joins all four have ended and the
    // final value can be read: 3999, from worker 0.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(unseen, 0) << "a worker keeps its latest line's value, not an earlier one's";
    EXPECT_EQ(vars.checkForVar(QStringLiteral("$x")), QString::number(kLines - 1));
    // A new pass starts afresh, and writes outside any pass always replace.
    const quint64 next = VariableTable::beginOrderedPass();
    {
        VariableTable::OrderedWriter writer(vars, next);
        vars.setMappingValue(QStringLiteral("$x"), u"new pass");
        // A second table is used while a writer for vars is active on this thread; the writer must
        // not disturb it.
        EXPECT_EQ(VariableTable().checkForVar(QStringLiteral("plain")), QStringLiteral("plain"));
    }
    EXPECT_EQ(vars.checkForVar(QStringLiteral("$x")), QStringLiteral("new pass"));
    vars.setMappingValue(QStringLiteral("$x"), u"unordered");
    EXPECT_EQ(vars.checkForVar(QStringLiteral("$x")), QStringLiteral("unordered"));
}

TEST(VariableTable, AWorkersLaterLinesRewriteItsValueWithoutChangingWhatItReadBack)
{
    VariableTable vars;
    {
        VariableTable::OrderedWriter writer(vars, VariableTable::beginOrderedPass());
        const QString lines[] = {"a longer first value", "short", "", "a value longer than the first one"};
        QStringList readBack;
        for (int i = 0; i < 4; ++i) {
            writer.setLine(i);
            // The values go from long to short to empty to longest, so storage reused between
            // lines has to shrink and grow. If a rewrite touched text already handed out, the
            // earlier entries of readBack would change.
            vars.setMappingValue(QStringLiteral("$v"), lines[i]);
            readBack.append(vars.checkForVar(QStringLiteral("$v")));
        }
        // The held texts are the values as they were read, whatever was written after them.
        EXPECT_EQ(readBack, QStringList({lines[0], lines[1], lines[2], lines[3]}));
        // Written again and again without a read in between: the last one stays.
        for (int i = 4; i < 8; ++i) {
            writer.setLine(i);
            // The prefixes get shorter from 6 characters at i = 4 to 3 at i = 7. The last write is
            // therefore the first three characters of lines[3], "a v", and that must remain once
            // the writer has ended.
            vars.setMappingValue(QStringLiteral("$v"), QStringView(lines[i - 4]).left(10 - i));
        }
    }
    EXPECT_EQ(vars.checkForVar(QStringLiteral("$v")), QStringLiteral("a v"));
}

TEST(VariableTable, ANameWrittenLineAfterLineFindsItsVariableWhateverChangedTheTableMeanwhile)
{
    // The names stay the same texts from write to write, as a command's argument does.
    const QString a = QStringLiteral("$a");
    const QString b = QStringLiteral("$b");
    VariableTable vars;
    // Gives the listing as name=value:type, so one comparison covers order, spelling, value and
    // type.
    const auto rows = [&vars] {
        QStringList out;
        for (const VarDescriptor& d : vars.snapshot())
            out.append(d.name + "=" + d.value + ":" + d.type);
        return out;
    };
    vars.setMappingValue(a, u"1");
    vars.setMappingValue(b, u"2");
    vars.setMappingValue(a, u"3");
    vars.setMappingValue(b, u"4");
    EXPECT_EQ(rows(), QStringList({"$a=3:mapping", "$b=4:mapping"}));

    // $b moves to where $a was, and another variable takes $b's old place.
    EXPECT_TRUE(vars.deleteVariable(a));
    vars.setVariable(variable(QStringLiteral("$c"), QStringLiteral("user"), QStringLiteral("c")));
    // A write that still used $b's former position would hit $c. The row "$c=c:user" shows that it
    // did not.
    vars.setMappingValue(b, u"5");
    EXPECT_EQ(rows(), QStringList({"$b=5:mapping", "$c=c:user"}));

    // Replaced by a user variable, then written in other letters: each write stores a new
    // descriptor of its own name and type, leaving the one replaced as it was.
    const auto user = variable(b, QStringLiteral("user"), QStringLiteral("u"));
    vars.setVariable(user);
    vars.setMappingValue(b, u"6");
    EXPECT_EQ(user->value, QStringLiteral("u"));
    vars.setMappingValue(QStringLiteral("$B"), u"7");
    EXPECT_EQ(rows(), QStringList({"$B=7:mapping", "$c=c:user"}));
    vars.setMappingValue(b, u"8");
    EXPECT_EQ(rows(), QStringList({"$b=8:mapping", "$c=c:user"}));

    // Another table, and this one emptied and filled again.
    VariableTable other;
    // The same QString object now names a variable in a second table. A place remembered for the
    // name in vars must not be used here, nor the other way round.
    other.setMappingValue(b, u"other");
    EXPECT_EQ(other.checkForVar(b), QStringLiteral("other"));
    auto state = std::make_shared<VarTableState>();
    state->varList = {variable(QStringLiteral("$d"), QStringLiteral("user"), QStringLiteral("d")),
                      variable(a, QStringLiteral("user"), QStringLiteral("old"))};
    // Loading the record drops $b and $c. The next write to $b therefore adds a row at the end,
    // while $a is found in second place and replaced there. The record's own descriptor for $a
    // keeps "old".
    vars.populateFromStateRecord(state);
    vars.setMappingValue(b, u"9");
    vars.setMappingValue(a, u"10");
    EXPECT_EQ(rows(), QStringList({"$d=d:user", "$a=10:mapping", "$b=9:mapping"}));
    EXPECT_EQ(state->varList[1]->value, QStringLiteral("old"));
    EXPECT_EQ(other.checkForVar(b), QStringLiteral("other"));
}
