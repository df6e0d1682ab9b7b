/*
 * Checks the XML serializer from both ends: records are built, written to text, read back and
 * compared field by field, and hand-written XML is fed in to pin down what the reader accepts,
 * converts, skips or refuses. The helpers at the top build one richly filled sample tree and wrap
 * writing and reading, each with a new serializer unless a test passes its own. The fixture
 * registers the record classes before each test, which the serializer needs in order to find their
 * properties. Most tests are tables of cases run in a loop, with the case's text or label in the
 * failure message. Later tests cover dates, colours, malformed input, file opening, nesting depth
 * and refused object graphs.
 */
#include "xmlser/XmlSerializer.h"
#include "TestRecords.h"
#include "platform/NativeFileName.h"
#include "xmlser/CacheItem.h"
#include "xmlser/SerializeAttributes.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTimeZone>

#include <cmath>
#include <functional>
#include <limits>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace XmlSerialization;

namespace {

// SKELVANE_TEST_DATA must expand to a string literal, because it is joined to the next literal at
// compile time; a macro holding anything else would not build here.
QString dataPath(const char* name)
{
    return QStringLiteral(SKELVANE_TEST_DATA "/xmlser/") + QLatin1String(name);
}

// A file that cannot be opened gives an empty array instead of an error, so a missing golden file
// shows up as a text mismatch, or as a parse error when the result is read as XML.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Fills nearly every kind of property with a value that is easy to lose on the way. spare is left
// null on purpose, because the read-back test expects it to stay null. Changing a value here also
// means changing tree.xml, since the written text is compared with it byte for byte.
std::shared_ptr<Tree> sampleTree()
{
    auto tree = std::make_shared<Tree>();
    tree->active = true;
    // This is -(2^53 + 1), which a double cannot hold: a reader going through double would return
    // -9007199254740992 and fail the comparison.
    tree->big = -9007199254740993LL;
    tree->colour = {0xFF, 0x80, 0x00, 0x00};
    tree->colours = {{1, 2, 3, 255}, {10, 11, 12, 13}};
    tree->created = QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3), Qt::OffsetFromUTC, 3600);
    // The second date is invalid, so the list covers an item that has no date to write and must
    // still come back as an item.
    tree->dates = {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59), Qt::OffsetFromUTC, -18000), QDateTime()};
    auto special = std::make_shared<SpecialLeaf>();
    special->label = QStringLiteral("gold");
    special->shiny = true;
    special->weight = 7;
    // The same object goes into favourite and into leaves below. It is written in both places and
    // reads back as two separate objects, which is why the tests compare fields and not pointers.
    tree->favourite = special;
    tree->flags = {true, false};
    auto plain = std::make_shared<Leaf>();
    // A label of one space checks that text made only of white space is kept and not taken for
    // indentation.
    plain->label = QStringLiteral(" ");
    plain->weight = 0;
    tree->leaves = {plain, special};
    // Combines the markup characters, both quotes, a carriage return with line feed, a tab, a
    // trailing space and characters outside ASCII, one of which takes two UTF-16 units.
    tree->name = QStringLiteral("a <b> & \"c\" 'd'\r\n\tend é 😀 ");
    tree->numbers = {0, -1, 4611686018427387904LL};
    tree->ratio = 0.1;
    tree->scale = 1.5f;
    tree->shape = Shape::Star;
    // The lowest 32-bit value is spelled as a subtraction because 2147483648 does not fit an int,
    // so a plain minus sign before it would negate a wider type.
    tree->small = -2147483647 - 1;
    tree->tags = {QString(), QStringLiteral("x")};
    // A non-zero value in a property whose type the serializer does not handle; after reading it
    // must be 0, which shows that it never reached the text.
    tree->unsupported = 9;
    auto child = std::make_shared<Tree>();
    child->name = QStringLiteral("child");
    child->shape = Shape::Square;
    tree->child = child;
    auto branch = std::make_shared<Tree>();
    branch->name = QStringLiteral("branch");
    branch->ratio = -2.5e-7;
    tree->branches = {branch, std::make_shared<Tree>()};
    return tree;
}

std::unique_ptr<XmlDocument> parse(const QByteArray& text)
{
    return XmlDocument::parse(text);
}

// Reads text into a fresh tree with the leaf classes known.
std::shared_ptr<Tree> readTree(const QByteArray& text, XmlSerializer& serializer)
{
    // The reader turns a Type attribute into a class by looking among the known classes. Without
    // these two calls, favourite and leaves would end with error 1016 as soon as they hold an
    // object.
    serializer.AddKnownClass<Leaf>();
    serializer.AddKnownClass<SpecialLeaf>();
    // The document stays in a local variable so that it outlives the read, which gets a bare
    // pointer to it.
    const auto document = parse(text);
    return serializer.DeSerializeNew<Tree>(QStringLiteral("Tree"), document.get());
}

std::shared_ptr<Tree> readTree(const QByteArray& text)
{
    XmlSerializer serializer;
    return readTree(text, serializer);
}

// Writing needs no known classes: the class name for Type comes from the object itself, unlike
// reading, where the name has to be looked up.
QByteArray writeTree(const Tree& tree)
{
    XmlSerializer serializer;
    return serializer.Serialize(&tree, QStringLiteral("Tree"))->toXml();
}

class XmlSerializerTest : public ::testing::Test
{
protected:
    // Runs before each test, so within one process the registration is repeated many times and has
    // to bear that.
    void SetUp() override { registerTestRecords(); }
};

} // namespace

TEST_F(XmlSerializerTest, TreeIsWrittenByteForByteAsTheGoldenFile)
{
    const QByteArray written = writeTree(*sampleTree());
    const QByteArray golden = readFile(dataPath("tree.xml"));
    // On a mismatch the text actually written is put into the temporary folder, ready to be
    // compared with the golden file. Failing to open that file is passed over, since the
    // comparison below reports the mismatch anyway.
    if (written != golden) {
        QFile out(QDir::temp().filePath(QStringLiteral("tree.actual.xml")));
        if (out.open(QIODevice::WriteOnly))
            out.write(written);
    }
    EXPECT_EQ(written.toStdString(), golden.toStdString());
}

TEST_F(XmlSerializerTest, GoldenFileReadsBackFieldByField)
{
    // The expected values come from a second sample tree built in memory, so this test depends on
    // the golden file and the reader but not on the writer.
    const auto tree = readTree(readFile(dataPath("tree.xml")));
    const auto expected = sampleTree();
    EXPECT_TRUE(tree->active);
    EXPECT_EQ(tree->big, expected->big);
    EXPECT_EQ(tree->colour, expected->colour);
    EXPECT_EQ(tree->colours, expected->colours);
    EXPECT_EQ(tree->created, expected->created);
    // QDateTime compares the moment in time, so 09:05:03+01:00 equals 08:05:03 UTC. The offset is
    // checked by itself to prove that the zone was read as well.
    EXPECT_EQ(tree->created.offsetFromUtc(), 3600);
    ASSERT_EQ(tree->dates.size(), 2u);
    EXPECT_EQ(tree->dates[0], expected->dates[0]);
    EXPECT_EQ(tree->dates[0].offsetFromUtc(), -18000);
    EXPECT_FALSE(tree->dates[1].isValid());
    // The property is declared with the base class, so this cast succeeds only if the reader
    // created the class named in the Type attribute.
    auto favourite = std::dynamic_pointer_cast<SpecialLeaf>(tree->favourite);
    ASSERT_TRUE(favourite);
    EXPECT_EQ(favourite->label, QStringLiteral("gold"));
    EXPECT_TRUE(favourite->shiny);
    EXPECT_EQ(favourite->weight, 7);
    EXPECT_EQ(tree->flags, expected->flags);
    ASSERT_EQ(tree->leaves.size(), 2u);
    // The counterpart to the cast below: an item written as a plain Leaf must not become the
    // subclass, and the order of the items must hold.
    EXPECT_FALSE(std::dynamic_pointer_cast<SpecialLeaf>(tree->leaves[0]));
    EXPECT_EQ(tree->leaves[0]->label, QStringLiteral(" "));
    EXPECT_TRUE(std::dynamic_pointer_cast<SpecialLeaf>(tree->leaves[1]));
    EXPECT_EQ(tree->name, expected->name);
    EXPECT_EQ(tree->numbers, expected->numbers);
    EXPECT_EQ(tree->ratio, 0.1);
    EXPECT_EQ(tree->scale, 1.5f);
    EXPECT_EQ(tree->shape, Shape::Star);
    EXPECT_EQ(tree->small, expected->small);
    EXPECT_FALSE(tree->spare);
    EXPECT_EQ(tree->tags, expected->tags);
    EXPECT_EQ(tree->unsupported, 0) << "a type the serializer does not know is neither written nor read";
    ASSERT_TRUE(tree->child);
    EXPECT_EQ(tree->child->name, QStringLiteral("child"));
    EXPECT_EQ(tree->child->shape, Shape::Square);
    EXPECT_FALSE(tree->child->child);
    ASSERT_EQ(tree->branches.size(), 2u);
    EXPECT_EQ(tree->branches[0]->name, QStringLiteral("branch"));
    EXPECT_EQ(tree->branches[0]->ratio, -2.5e-7);
    EXPECT_TRUE(tree->branches[1]->name.isEmpty());
}

TEST_F(XmlSerializerTest, WriteReadWriteGivesTheSameText)
{
    const QByteArray first = writeTree(*sampleTree());
    // Compares the second text with the first and not with the golden file, so it still shows
    // whether reading loses something when the expected format itself changes.
    EXPECT_EQ(writeTree(*readTree(first)), first);
}

TEST_F(XmlSerializerTest, TextsRoundTripExactly)
{
    // An XML parser turns a bare carriage return or a CR LF pair into one line feed, so these
    // texts survive only if the writer marks carriage returns in some other way. The entry with
    // &amp; and &#13; must come back as those very characters, not as what they would stand for in
    // XML.
    const QString texts[] = {QStringLiteral(" "),
                             QStringLiteral("  lead and trail  "),
                             QStringLiteral("\r"),
                             QStringLiteral("a\r\nb\rc\n"),
                             QStringLiteral("\t"),
                             QStringLiteral("]]> <!-- -->"),
                             QStringLiteral("&amp; &#13;"),
                             QString(),
                             QStringLiteral("\xF0\x9F\x98\x80")};
    for (const QString& text : texts) {
        Tree tree;
        tree.name = text;
        // The same text is also stored as a list item, because single properties and array items
        // are separate places where text can be changed.
        tree.tags = {text};
        const auto back = readTree(writeTree(tree));
        EXPECT_EQ(back->name, text) << text.toStdString();
        ASSERT_EQ(back->tags.size(), 1u);
        EXPECT_EQ(back->tags[0], text);
    }
}

TEST_F(XmlSerializerTest, NumbersRoundTripExactly)
{
    // Picks values that show lost digits or range: 1.0 / 3.0 needs 17 significant digits to come
    // back exactly, and 5e-324 is the smallest positive double.
    const double doubles[] = {0.1, -0.0, 1e308, 5e-324, 123456789.125, 1.0 / 3.0};
    for (double value : doubles) {
        Tree tree;
        tree.ratio = value;
        tree.scale = static_cast<float>(value);
        const auto back = readTree(writeTree(tree));
        EXPECT_EQ(back->ratio, value);
        EXPECT_EQ(back->scale, static_cast<float>(value));
    }
}

TEST_F(XmlSerializerTest, RootNeverCarriesTypeAndPolymorphicElementsNameTheirClass)
{
    XmlSerializer serializer;
    SpecialLeaf leaf;
    // The object is a subclass with a name of its own, yet the root gets no Type attribute, since
    // the caller of the reader states the class to create.
    EXPECT_EQ(serializer.Serialize(&leaf, QStringLiteral("Leaf"))->DocumentElement()->GetAttribute("Type"),
              QString());

    Tree tree;
    tree.favourite = std::make_shared<SpecialLeaf>();
    tree.child = std::make_shared<Tree>();
    tree.child->favourite = std::make_shared<Leaf>();
    // spare is declared as Leaf and not marked polymorphic, but holds a SpecialLeaf. The following
    // checks show what is lost: shiny goes into the text, yet on reading a plain Leaf is made,
    // which has no place for it.
    tree.spare = std::make_shared<SpecialLeaf>();
    const QByteArray text = writeTree(tree);
    EXPECT_TRUE(text.contains("<favourite Type=\"SpecialLeaf\">"));
    EXPECT_TRUE(text.contains("<favourite Type=\"Leaf\">"));
    // Not polymorphic: the subclass's properties are written, its class is not named.
    EXPECT_TRUE(text.contains("<spare>"));
    EXPECT_TRUE(text.contains("<shiny>False</shiny>"));
    // A non-polymorphic property reads back as its declared class.
    const auto back = readTree(text);
    ASSERT_TRUE(back->spare);
    EXPECT_FALSE(std::dynamic_pointer_cast<SpecialLeaf>(back->spare));
}

TEST_F(XmlSerializerTest, ObjectElementWithoutChildrenBecomesNoObject)
{
    // property is a pointer to member, so each row can name the field it looks at and one loop
    // serves both spare and favourite.
    struct Case
    {
        const char* xml;
        std::shared_ptr<Leaf> Tree::*property;
        bool expectObject;
    };
    // What decides is whether the element has a child node. <spare/> has none and gives null;
    // <spare> </spare> has a text node and gives an object. An empty favourite gives null before a
    // Type is asked for. In the last row the element is missing altogether, so the old object
    // stays.
    const Case cases[] = {
        {"<Tree><spare/></Tree>", &Tree::spare, false},
        {"<Tree><favourite Type=\"Leaf\"/></Tree>", &Tree::favourite, false},
        {"<Tree><favourite></favourite></Tree>", &Tree::favourite, false},
        {"<Tree><spare> </spare></Tree>", &Tree::spare, true},
        {"<Tree><spare><label>x</label></spare></Tree>", &Tree::spare, true},
        {"<Tree></Tree>", &Tree::spare, true},
    };
    for (const Case& c : cases) {
        Tree tree;
        // Both properties start with an object, so a null afterwards can only come from the read
        // having cleared it.
        tree.spare = std::make_shared<Leaf>();
        tree.spare->label = QStringLiteral("old");
        tree.favourite = tree.spare;
        XmlSerializer serializer;
        serializer.AddKnownClass<Leaf>();
        // The document returned by parse is a temporary that lives until the end of this
        // statement, long enough for the whole read.
        serializer.DeSerialize(&tree, QStringLiteral("Tree"), parse(c.xml).get());
        EXPECT_EQ(static_cast<bool>(tree.*c.property), c.expectObject) << c.xml;
    }
}

TEST_F(XmlSerializerTest, ScalarTextsAreReadAsTheWriterMeansThem)
{
    struct Case
    {
        const char* xml;
        std::function<bool(const Tree&)> check;
    };
    // Rules the rows fix: only the word true, in any case, means true, so 1 is false; fractions
    // are cut toward zero, 12.9 to 12 and -3.7 to -3; a comment ends the text, so a<!--c-->b gives
    // a; the root name ignores case while property names do not; of two equal elements the first
    // counts; and a match deeper inside another element is not found.
    const Case cases[] = {
        {"<Tree><active>TRUE</active></Tree>", [](const Tree& t) { return t.active; }},
        {"<Tree><active>true</active></Tree>", [](const Tree& t) { return t.active; }},
        {"<Tree><active>1</active></Tree>", [](const Tree& t) { return !t.active; }},
        {"<Tree><active/></Tree>", [](const Tree& t) { return !t.active; }},
        {"<Tree><small>12.9</small></Tree>", [](const Tree& t) { return t.small == 12; }},
        {"<Tree><small>-3.7</small></Tree>", [](const Tree& t) { return t.small == -3; }},
        {"<Tree><shape>3.9</shape></Tree>", [](const Tree& t) { return t.shape == Shape::Square; }},
        {"<Tree><big> 42 </big></Tree>", [](const Tree& t) { return t.big == 42; }},
        {"<Tree><name/></Tree>", [](const Tree& t) { return t.name.isEmpty(); }},
        {"<Tree><name>  x  </name></Tree>", [](const Tree& t) { return t.name == QLatin1String("  x  "); }},
        {"<Tree><name>a<!--c-->b</name></Tree>", [](const Tree& t) { return t.name == QLatin1String("a"); }},
        {"<Tree><created/></Tree>", [](const Tree& t) { return !t.created.isValid(); }},
        {"<Tree><colour>FF8000</colour></Tree>", [](const Tree& t) { return t.colour == TestColor{}; }},
        {"<Tree><colour>ff8000aa</colour></Tree>",
         [](const Tree& t) {
             // Lower-case digits are accepted, and the pairs fill the colour in order: ff, 80, 00,
             // aa. The six-digit row above it gives the default colour instead of an error.
             return t.colour == TestColor{0xFF, 0x80, 0x00, 0xAA};
         }},
        {"<tree><name>case</name></tree>", [](const Tree& t) { return t.name == QLatin1String("case"); }},
        {"<Tree><name>first</name><name>second</name><other>x</other></Tree>",
         [](const Tree& t) { return t.name == QLatin1String("first"); }},
        {"<Tree><x><name>deep</name></x></Tree>",
         [](const Tree& t) { return t.name == QLatin1String("keep"); }},
        {"<Tree><Name>wrong case</Name></Tree>",
         [](const Tree& t) { return t.name == QLatin1String("keep"); }},
    };
    for (const Case& c : cases) {
        Tree tree;
        // The word keep marks a name that was not touched, which tells an element that was skipped
        // from one that was read as empty.
        tree.name = QStringLiteral("keep");
        // The Boolean cases that expect False start from True.
        tree.active = !QByteArray(c.xml).contains("rue</active>");
        // Colour and date start with values other than their defaults, so rows expecting a default
        // prove that the element was read and the old value replaced.
        tree.colour = {1, 1, 1, 1};
        tree.created = QDateTime::currentDateTime();
        XmlSerializer serializer;
        serializer.DeSerialize(&tree, QStringLiteral("Tree"), parse(c.xml).get());
        EXPECT_TRUE(c.check(tree)) << c.xml;
    }
}

// A number is read as Val (Int32, Single, Double, enumerations) or CLong (Int64) reads it: the
// number at the start of the text, 0 where there is none, and a number beyond the range of its
// property stops at the range's end. Nothing of it fails the read.
TEST_F(XmlSerializerTest, NumbersAreReadAsValAndCLongReadThem)
{
    // The limits are named once here and captured by the row lambdas, so that clamped results are
    // compared with the exact ends of each type.
    constexpr qint64 int64Max = std::numeric_limits<qint64>::max();
    constexpr qint64 int64Min = std::numeric_limits<qint64>::min();
    constexpr qint32 int32Max = std::numeric_limits<qint32>::max();
    constexpr qint32 int32Min = std::numeric_limits<qint32>::min();
    constexpr double infinity = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* xml;
        std::function<bool(const Tree&)> check;
    };
    // Reading stops at the first character that cannot belong to the number, so 1,5 gives 1
    // because the comma is no decimal sign, and 7.9e1x gives 79 because the exponent is applied
    // before the fraction is cut. 99999999999 is beyond 32 bits and becomes 2147483647. For
    // floating point, 1e400 becomes infinity and 1e-400 becomes 0.
    const Case cases[] = {
        {"<Tree><big/></Tree>", [](const Tree& t) { return t.big == 0; }},
        {"<Tree><big>12abc</big></Tree>", [](const Tree& t) { return t.big == 12; }},
        {"<Tree><big>1,5</big></Tree>", [](const Tree& t) { return t.big == 1; }},
        {"<Tree><big>abc</big></Tree>", [](const Tree& t) { return t.big == 0; }},
        {"<Tree><big>12.9</big></Tree>", [](const Tree& t) { return t.big == 12; }},
        {"<Tree><big>-9223372036854775808</big></Tree>", [=](const Tree& t) { return t.big == int64Min; }},
        {"<Tree><big>99999999999999999999</big></Tree>", [=](const Tree& t) { return t.big == int64Max; }},
        {"<Tree><big>-99999999999999999999</big></Tree>", [=](const Tree& t) { return t.big == int64Min; }},
        {"<Tree><small/></Tree>", [](const Tree& t) { return t.small == 0; }},
        {"<Tree><small>12abc</small></Tree>", [](const Tree& t) { return t.small == 12; }},
        {"<Tree><small>1,5</small></Tree>", [](const Tree& t) { return t.small == 1; }},
        {"<Tree><small>abc</small></Tree>", [](const Tree& t) { return t.small == 0; }},
        {"<Tree><small>7.9e1x</small></Tree>", [](const Tree& t) { return t.small == 79; }},
        {"<Tree><small>99999999999</small></Tree>", [=](const Tree& t) { return t.small == int32Max; }},
        {"<Tree><small>-1e300</small></Tree>", [=](const Tree& t) { return t.small == int32Min; }},
        {"<Tree><ratio/></Tree>", [](const Tree& t) { return t.ratio == 0; }},
        {"<Tree><ratio>1,5</ratio></Tree>", [](const Tree& t) { return t.ratio == 1; }},
        {"<Tree><ratio>-12.5abc</ratio></Tree>", [](const Tree& t) { return t.ratio == -12.5; }},
        {"<Tree><ratio> +2.5</ratio></Tree>", [](const Tree& t) { return t.ratio == 2.5; }},
        {"<Tree><ratio>abc</ratio></Tree>", [](const Tree& t) { return t.ratio == 0; }},
        {"<Tree><ratio>1e400</ratio></Tree>", [=](const Tree& t) { return t.ratio == infinity; }},
        {"<Tree><ratio>-1e400</ratio></Tree>", [=](const Tree& t) { return t.ratio == -infinity; }},
        {"<Tree><ratio>1e-400</ratio></Tree>", [](const Tree& t) { return t.ratio == 0; }},
        {"<Tree><scale>1e300</scale></Tree>",
         [](const Tree& t) { return std::isinf(t.scale) && t.scale > 0; }},
        {"<Tree><scale>1,5</scale></Tree>", [](const Tree& t) { return t.scale == 1.0f; }},
        {"<Tree><shape>3abc</shape></Tree>", [](const Tree& t) { return t.shape == Shape::Square; }},
        {"<Tree><shape>abc</shape></Tree>", [](const Tree& t) { return t.shape == Shape::Circle; }},
        {"<Tree><numbers><Value>x</Value><Value>12abc</Value><Value/></numbers></Tree>",
         [](const Tree& t) {
             // Items without a number still count as items: x and the empty element each append 0,
             // so the list keeps its length and positions.
             return t.numbers == std::vector<qint64>{0, 12, 0};
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Tree tree;
        // No row expects 7 or Star, so a property that the reader left alone makes its row fail.
        tree.big = 7;
        tree.small = 7;
        tree.ratio = 7;
        tree.scale = 7;
        tree.shape = Shape::Star;
        XmlSerializer serializer;
        // An exception must not escape for any of these texts; the assertion ends the test at the
        // first one, and the trace above names the text.
        ASSERT_NO_THROW(serializer.DeSerialize(&tree, QStringLiteral("Tree"), parse(c.xml).get()));
        EXPECT_TRUE(c.check(tree));
    }
}

TEST_F(XmlSerializerTest, ArrayItemsAreAppendedAndOtherNamesSkipped)
{
    Tree tree;
    // Both lists start with one entry, which shows that reading adds to what is there and does not
    // replace it.
    tree.tags = {QStringLiteral("kept")};
    tree.numbers = {5};
    XmlSerializer serializer;
    serializer.AddKnownClass<Leaf>();
    serializer.DeSerialize(&tree, QStringLiteral("Tree"),
                           parse("<Tree><tags><Tag>a</Tag><Value>skipped</Value><TAG>b</TAG>text</tags>"
                                 "<numbers><value>7.9</value><Value>-7.9</Value></numbers>"
                                 "<leaves><Value Type=\"Leaf\"/></leaves></Tree>")
                               .get());
    // Items of tags are called Tag. TAG matches as well, since item names ignore case, while Value
    // and the loose text between the elements are skipped without an error.
    EXPECT_EQ(tree.tags,
              (std::vector<QString>{QStringLiteral("kept"), QStringLiteral("a"), QStringLiteral("b")}));
    // The existing 5 stays, then 7.9 and -7.9 are cut toward zero to 7 and -7; rounding down would
    // have given -8.
    EXPECT_EQ(tree.numbers, (std::vector<qint64>{5, 7, -7}));
    EXPECT_TRUE(tree.leaves.empty()) << "items of another element name are passed over";
}

// A newer version's file holds elements this one does not know: a record that asks is told each
// one it passed over, in its own list; what it knows reads as before.
TEST_F(XmlSerializerTest, ARecordThatAsksLearnsTheElementsItDidNotRead)
{
    // text is the input, and the three lists are what the root record, its single child and its
    // inner record should each report.
    struct Case
    {
        const char* name;
        QByteArray text;
        QStringList outer;
        QStringList child;
        QStringList inner;
    } cases[] = {
        {"nothing unknown",
         "<NotingRecord><name>a</name><children><NotingRecord><name>b</name></NotingRecord></children>"
         "<Inner><name>c</name></Inner></NotingRecord>",
         {},
         {},
         {}},
        {"unknown everywhere",
         "<NotingRecord><name>a</name><colour>red</colour><children>text<Other/>"
         "<notingrecord><name>b</name><extra><deep/></extra></notingrecord><!-- c --></children>"
         "<Inner><name>c</name><Name>case matters</Name></Inner><inner/></NotingRecord>",
         {"colour", "inner", "children/Other"},
         {"extra"},
         {"Name"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotingRecord record;
        XmlSerializer serializer;
        serializer.DeSerialize(&record, QStringLiteral("NotingRecord"), parse(c.text).get());
        EXPECT_EQ(record.name, QStringLiteral("a"));
        // In the second case the record's own unknown elements come first, colour and then inner,
        // followed by the one found in the array with the array's name in front: children/Other.
        // Although inner stands last in the text, it is listed before the array's entry. The
        // element inner counts as unknown because the property is written Inner.
        EXPECT_EQ(record.unreadElements, c.outer);
        ASSERT_EQ(record.children.size(), 1u);
        EXPECT_EQ(record.children[0]->name, QStringLiteral("b"));
        // Only extra is reported, not the element deep inside it: an unread element stands for
        // everything it contains. The loose text and the comment among the children are not
        // reported either.
        EXPECT_EQ(record.children[0]->unreadElements, c.child);
        ASSERT_TRUE(record.inner);
        EXPECT_EQ(record.inner->name, QStringLiteral("c"));
        EXPECT_EQ(record.inner->unreadElements, c.inner);
    }
}

TEST_F(XmlSerializerTest, MissingElementKeepsValueUnlessRequired)
{
    Tree tree;
    tree.name = QStringLiteral("before");
    XmlSerializer serializer;
    // By default an element that is absent is no error: big is read, and name keeps the value it
    // had before the call.
    serializer.DeSerialize(&tree, QStringLiteral("Tree"), parse("<Tree><big>3</big></Tree>").get());
    EXPECT_EQ(tree.name, QStringLiteral("before"));
    EXPECT_EQ(tree.big, 3);

    XmlSerializer strict;
    // With this switch a single absent element ends the read. Properties are handled in order,
    // active before big, so active is already set to True when the lack of big is found.
    strict.ThrowIfMissingProperty = true;
    try {
        strict.DeSerialize(&tree, QStringLiteral("Tree"), parse("<Tree><active>True</active></Tree>").get());
        FAIL() << "a missing element was accepted";
    } catch (const SerializationException& e) {
        EXPECT_EQ(e.errorNumber(), 1002);
        EXPECT_EQ(e.getClassName(), QStringLiteral("Tree"));
        EXPECT_EQ(e.message(), QStringLiteral("Expected property missing from the serialized data: big"));
    }
    EXPECT_TRUE(tree.active) << "properties before the failure keep what was read";

    // epsilon is required; its message names it although renamed ones are looked up by rename.
    Settings settings;
    // The switch is not set on this reader: epsilon is marked as required by itself, so its
    // absence fails even in the default mode. The error carries the class's full name,
    // Test.Settings, not the root name passed in.
    try {
        XmlSerializer reader;
        reader.DeSerialize(&settings, QStringLiteral("Settings"),
                           parse("<Settings><alpha>9</alpha></Settings>").get());
        FAIL() << "a required element was not asked for";
    } catch (const SerializationException& e) {
        EXPECT_EQ(e.errorNumber(), 1002);
        EXPECT_EQ(e.getClassName(), QStringLiteral("Test.Settings"));
        EXPECT_TRUE(e.message().endsWith(QStringLiteral(": epsilon")));
    }
}

TEST_F(XmlSerializerTest, AttributesRankRenameIgnoreAndFactories)
{
    XmlSerializer serializer;
    Settings settings;
    settings.made = std::make_shared<Leaf>();
    settings.madeItems = {std::make_shared<SpecialLeaf>()};
    const QByteArray text = serializer.Serialize(&settings, QStringLiteral("Settings"))->toXml();
    // Expected order of the elements: epsilon, delta and alpha have ranks and come first, in
    // ascending rank, followed by the unranked ones. Label and Made are the names written for the
    // properties renamed and made.
    const QList<QByteArray> order = {"<epsilon>", "<delta>", "<alpha>", "<beta>",
                                     "<gamma>",   "<Label>", "<Made>",  "<madeItems>"};
    // Starting at -1 makes the loop catch absent tags too: indexOf returns -1 for a tag that is
    // not there, and that is not greater than last.
    qsizetype last = -1;
    for (const QByteArray& tag : order) {
        const qsizetype at = text.indexOf(tag);
        EXPECT_GT(at, last) << tag.constData();
        last = at;
    }
    EXPECT_FALSE(text.contains("hidden"));
    EXPECT_FALSE(text.contains("factoryCalls")) << "a property that is not public is not saved";

    Settings fresh;
    XmlSerializer reader;
    // Only the class inside madeItems has to be known, as that array names its item classes in
    // Type. Made is written without a Type and is created from its declared class.
    reader.AddKnownClass<SpecialLeaf>();
    reader.DeSerialize(&fresh, QStringLiteral("Settings"), XmlDocument::parse(text).get());
    EXPECT_EQ(fresh.renamed, QStringLiteral("old")) << "the written value of renamed is the default too";
    ASSERT_TRUE(fresh.made);
    EXPECT_EQ(fresh.made->label, QString()) << "the factory's object is then filled from the element";
    ASSERT_EQ(fresh.madeItems.size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<SpecialLeaf>(fresh.madeItems[0]));
    // The factory is called once for each object and is given the class wanted: the declared Leaf
    // for made, and the SpecialLeaf named in the text for the array item.
    EXPECT_EQ(fresh.factoryCalls,
              (std::vector<QString>{QStringLiteral("Leaf"), QStringLiteral("SpecialLeaf")}));

    Settings renamed;
    XmlSerializer third;
    third.DeSerialize(
        &renamed, QStringLiteral("Settings"),
        parse("<Settings><epsilon>0</epsilon><renamed>no</renamed><Label>yes</Label></Settings>").get());
    // Once a property is renamed, only the new name is looked up: the element renamed with the
    // text no is ignored, and Label supplies the value. epsilon is in the text because the read
    // would fail without it.
    EXPECT_EQ(renamed.renamed, QStringLiteral("yes"));
}

TEST_F(XmlSerializerTest, DescriptionCacheOrderAndConstructors)
{
    XmlSerializer serializer;
    Settings settings;
    serializer.Serialize(&settings, QStringLiteral("Settings"));
    // Serializing has left a description of the class in the serializer's cache, filed under the
    // full name with its module.
    const Cache::CacheItem* item = serializer.cachedDescription(QStringLiteral("Test.Settings"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->IsSerializable());
    // alpha 3, beta none, gamma -1, delta 1, epsilon -5: epsilon, delta, alpha, then the unranked.
    std::vector<qint64> indexes;
    // PropertyIndex is the place at which a property was registered, counted from 0, so the list
    // shows how sorting by rank has moved the properties.
    for (const auto& descriptor : item->UsedProperties)
        indexes.push_back(descriptor.PropertyIndex);
    ASSERT_GE(indexes.size(), 5u);
    // Only the first three places are compared, as the remaining properties are equal in rank:
    // epsilon has index 4, delta 3 and alpha 0.
    EXPECT_EQ(std::vector<qint64>(indexes.begin(), indexes.begin() + 3), (std::vector<qint64>{4, 3, 0}));
    EXPECT_EQ(item->Count(), 8) << "hidden is ignored and factoryCalls is not public";
    EXPECT_FALSE(item->UsedProperties[6].HasCustomFactory &&
                 item->UsedProperties[6].CustomFactoryName.isEmpty());

    // Registration keys by the short name; an existing entry stays.
    serializer.AddKnownClass(Reflection::Registry::instance().find<Settings>());
    EXPECT_NE(serializer.cachedDescription(QStringLiteral("Settings")), nullptr);
    XmlSerializer fresh;
    fresh.AddKnownClass<Settings>();
    // Compares the two pointers, so both names must lead to one and the same description and not
    // to two equal copies.
    EXPECT_EQ(fresh.cachedDescription(QStringLiteral("Test.Settings")),
              fresh.cachedDescription(QStringLiteral("Settings")))
        << "a class inside a module is found under the name the writer puts into Type";
    // A null class is accepted and ignored, so a failed lookup in the registry can be passed on
    // without a check.
    serializer.AddKnownClass(nullptr);
    serializer.AddKnownClass<Stubborn>();
    const Cache::CacheItem* stubborn = serializer.cachedDescription(QStringLiteral("Stubborn"));
    ASSERT_NE(stubborn, nullptr);
    // A class without a default constructor can be registered and described; the index -1 records
    // the lack, and the refusal comes later, when an object is to be written.
    EXPECT_EQ(stubborn->DefaultConstructorIndex, -1);
    EXPECT_EQ(stubborn->Count(), 1);

    using Cache::CacheItem;
    auto ranked = [](qint64 r) { return Cache::PropertyDescriptor(0, {}, {}, r, false, false, false, {}); };
    // A rank of -1 means unranked and sorts after the ranked ones, so 7 comes before -1. Other
    // negative numbers are ordinary ranks: -5 sorts before 0. Treating every negative rank as
    // unranked would move epsilon to the end.
    EXPECT_EQ(CacheItem::Compare(ranked(-1), ranked(-1)), 0);
    EXPECT_LT(CacheItem::Compare(ranked(-5), ranked(0)), 0);
    EXPECT_LT(CacheItem::Compare(ranked(7), ranked(-1)), 0);
    EXPECT_GT(CacheItem::Compare(ranked(-1), ranked(0)), 0);
}

// An order number given as text is read as Val reads it and cut toward zero.
class TextRanked : public Reflection::Reflectable
{
public:
    qint64 a = 0;
    qint64 b = 0;
    qint64 c = 0;
    qint64 d = 0;
};

TEST_F(XmlSerializerTest, AnOrderGivenAsTextIsReadAsValReadsIt)
{
    // Builds the attribute by hand with a text value, so that the conversion from text to number
    // is put to work.
    const auto order = [](const char* text) {
        return Reflection::Attribute{QStringLiteral("SerializeOrder"), QString::fromLatin1(text)};
    };
    // The class is registered here and not by the fixture, because no other test uses it. The
    // order of the calls sets the indexes 0 to 3 that are looked up below.
    Reflection::ClassBuilder<TextRanked>(QStringLiteral("TextRanked"))
        .property(QStringLiteral("a"), &TextRanked::a, {order("12abc")})
        .property(QStringLiteral("b"), &TextRanked::b, {order(" 2.9")})
        .property(QStringLiteral("c"), &TextRanked::c, {order("none")})
        .property(QStringLiteral("d"), &TextRanked::d, {order("-3,5")})
        .commit();
    Cache::CacheItem item(QStringLiteral("TextRanked"));
    item.AddClass(Reflection::Registry::instance().find<TextRanked>());
    QMap<qint64, qint64> ranks;
    // The properties are sorted by rank, so their ranks are gathered by index first to find each
    // one again. The texts give 12, 2, 0 and -3: reading stops at the first unfitting character,
    // and fractions are cut toward zero.
    for (const auto& descriptor : item.UsedProperties)
        ranks.insert(descriptor.PropertyIndex, descriptor.PropertyRankOrder);
    EXPECT_EQ(ranks.value(0), 12);
    EXPECT_EQ(ranks.value(1), 2);
    EXPECT_EQ(ranks.value(2), 0);
    EXPECT_EQ(ranks.value(3), -3);
}

TEST_F(XmlSerializerTest, ClassWithoutDefaultConstructorIsRefusedEveryTime)
{
    XmlSerializer serializer;
    Stubborn stubborn(3);
    // The second round finds the description that the first may have left in the cache; a cached
    // entry must not let the class slip through.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            serializer.Serialize(&stubborn, QStringLiteral("S"));
            FAIL() << "a class without a default constructor was written";
        } catch (const SerializationException& e) {
            EXPECT_EQ(e.errorNumber(), 1001);
            EXPECT_EQ(e.getClassName(), QStringLiteral("Stubborn"));
            EXPECT_EQ(e.message(),
                      QStringLiteral("Class is not serializable, default constructor might be missing"));
        }
    }
    StubbornHolder holder;
    holder.inner = std::make_shared<Stubborn>(1);
    // The refusal also applies below the root: the holder itself can be written, but its inner
    // object cannot, and the whole call fails.
    EXPECT_THROW(serializer.Serialize(&holder, QStringLiteral("H")), SerializationException);
    // Reading one into a property finds no constructor to make it with: the read ends with an
    // out-of-range error before anything goes into the property.
    StubbornHolder reading;
    // The exception differs from the one on writing: a caller that catches SerializationException
    // alone would miss this one.
    EXPECT_THROW(serializer.DeSerialize(&reading, QStringLiteral("H"),
                                        parse("<H><inner><value>1</value></inner></H>").get()),
                 OutOfBoundsException);
    EXPECT_FALSE(reading.inner);
}

TEST_F(XmlSerializerTest, NilObjectsAndEmptyClasses)
{
    XmlSerializer serializer;
    EXPECT_THROW(serializer.Serialize(nullptr, QStringLiteral("X")), NilObjectException);
    NoProperties none;
    // A class without properties gives a lone closed element, and the whole text is compared,
    // including the XML declaration and the line feed at the end.
    EXPECT_EQ(serializer.Serialize(&none, QStringLiteral("Empty"))->toXml().toStdString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Empty/>\n");
    NothingHolder holder;
    holder.nothing = std::make_shared<NoProperties>();
    // The Type attribute is what tells an object without properties from a null in the text. When
    // read, an element without children gives no object in both cases.
    EXPECT_TRUE(serializer.Serialize(&holder, QStringLiteral("H"))
                    ->toXml()
                    .contains("<nothing Type=\"NoProperties\"/>"));
    holder.nothing = nullptr;
    EXPECT_TRUE(serializer.Serialize(&holder, QStringLiteral("H"))->toXml().contains("<nothing/>"));
    Tree tree;
    // A null in an array is an error, unlike a null property, which is written as an empty
    // element.
    tree.leaves = {std::make_shared<Leaf>(), nullptr};
    EXPECT_THROW(serializer.Serialize(&tree, QStringLiteral("Tree")), NilObjectException);
}

TEST_F(XmlSerializerTest, DateTextForms)
{
    struct Case
    {
        QDate date;
        QTime time;
        int offset;
        const char* text;
    };
    // Offsets are in seconds: 19800 is 5 x 3600 + 30 x 60 and is written +05:30, and -12600
    // becomes -03:30. Month, day and time have two digits, but the year is not padded, so 987
    // stays three digits long and the reader must not expect fixed positions.
    const Case cases[] = {
        {{2024, 3, 7}, {9, 5, 3}, 3600, "2024-03-07T09:05:03+01:00"},
        {{1999, 12, 31}, {23, 59, 59}, -18000, "1999-12-31T23:59:59-05:00"},
        {{2024, 1, 1}, {0, 0, 0}, 0, "2024-01-01T00:00:00+00:00"},
        {{987, 6, 15}, {12, 0, 0}, 0, "987-06-15T12:00:00+00:00"},
        {{2024, 1, 1}, {0, 0, 0}, 19800, "2024-01-01T00:00:00+05:30"},
        {{2024, 1, 1}, {0, 0, 0}, -12600, "2024-01-01T00:00:00-03:30"},
        {{2024, 1, 1}, {0, 0, 0}, 20700, "2024-01-01T00:00:00+05:45"},
        {{2024, 1, 1}, {0, 0, 0}, 50400, "2024-01-01T00:00:00+14:00"},
    };
    for (const Case& c : cases) {
        const QDateTime date(c.date, c.time, Qt::OffsetFromUTC, c.offset);
        EXPECT_EQ(XmlSerializer::DateToXmlString(date), QLatin1String(c.text));
        const QDateTime back = XmlSerializer::DateFromXmlString(QLatin1String(c.text));
        // Equality covers only the moment in time, so offset and clock time are checked
        // separately; a reader that converted to UTC would pass this line and fail the next two.
        EXPECT_EQ(back, date) << c.text;
        EXPECT_EQ(back.offsetFromUtc(), c.offset) << c.text;
        EXPECT_EQ(back.time(), c.time) << "fields are those of the date's own zone";
    }
    // The text has no room for seconds in the offset: -1172 is 19 minutes and 32 seconds west, and
    // the 32 seconds are dropped instead of being rounded up to -00:20.
    EXPECT_EQ(
        XmlSerializer::DateToXmlString(QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::OffsetFromUTC, -1172)),
        QStringLiteral("2024-01-01T00:00:00-00:19"));
    // An invalid date and an empty text stand for each other in both directions, which is how a
    // date that is not set gets through a file.
    EXPECT_EQ(XmlSerializer::DateToXmlString(QDateTime()), QString());
    EXPECT_FALSE(XmlSerializer::DateFromXmlString(QString()).isValid());
    // Fractions of a second are cut off, so 09.75 reads as 9 and not as 10.
    EXPECT_EQ(XmlSerializer::DateFromXmlString(QStringLiteral("2024-03-05T07:08:09.75+05:30")).time(),
              QTime(7, 8, 9));
    EXPECT_EQ(XmlSerializer::DateFromXmlString(QStringLiteral("999-01-02T03:04:05+01:00")).date().year(),
              999);
}

TEST_F(XmlSerializerTest, DateFieldsAreReadAsValReadsThemAndADateThatCannotBeEndsTheRead)
{
    // Each field is a number as far as it reads as one; what follows it is passed over.
    struct Value
    {
        const char* text;
        QDate date;
        QTime time;
        int offset;
    };
    // The offset is taken from the end of the text and the rest is split into fields. 09x reads as
    // 9, 07h as 7, a fourth time field such as :59 is ignored, and fields of one digit work.
    // -05:30 gives -19800 seconds.
    const Value values[] = {
        {"2024-03-05T07:08:09x+01:00", {2024, 3, 5}, {7, 8, 9}, 3600},
        {"2024-03-05T07:08:09:59+01:00", {2024, 3, 5}, {7, 8, 9}, 3600},
        {"2024-3-5T7:8:9 -05:30", {2024, 3, 5}, {7, 8, 9}, -19800},
        {" 2024-03-05T07h:08:09+00:00", {2024, 3, 5}, {7, 8, 9}, 0},
    };
    for (const Value& v : values) {
        const QDateTime read = XmlSerializer::DateFromXmlString(QLatin1String(v.text));
        EXPECT_EQ(read, QDateTime(v.date, v.time, Qt::OffsetFromUTC, v.offset)) << v.text;
        EXPECT_EQ(read.offsetFromUtc(), v.offset) << v.text;
    }

    // A missing field is out of bounds; a field the date cannot take is an invalid argument. Both
    // reach the reader's caller as they are and end the read.
    enum class Failure { OutOfBounds, InvalidArgument };
    struct Refused
    {
        const char* what;
        QByteArray xml;
        Failure failure;
    };
    // The first four rows lack a part: without a T there is no time, and soon is shorter than the
    // six characters of an offset. The others have all their fields, but with values no date can
    // take; letters read as 0, so abcd-ef-gh asks for month 0.
    const Refused refused[] = {
        {"no T", "<Tree><created>2024-03-05 07:08:09+01:00</created></Tree>", Failure::OutOfBounds},
        {"two time fields", "<Tree><created>2024-03-05T07:08+01:00</created></Tree>", Failure::OutOfBounds},
        {"two date fields", "<Tree><created>2024-03T07:08:09+01:00</created></Tree>", Failure::OutOfBounds},
        {"shorter than a zone", "<Tree><dates><Date>soon</Date></dates></Tree>", Failure::OutOfBounds},
        {"month 13", "<Tree><created>2024-13-05T07:08:09+01:00</created></Tree>", Failure::InvalidArgument},
        {"hour 24", "<Tree><created>2024-03-05T24:08:09+01:00</created></Tree>", Failure::InvalidArgument},
        {"no number", "<Tree><dates><Date>abcd-ef-ghTij:kl:mn+01:00</Date></dates></Tree>",
         Failure::InvalidArgument},
        {"year beyond any date", "<Tree><created>99999999999-03-05T07:08:09+01:00</created></Tree>",
         Failure::InvalidArgument},
    };
    // Handlers are tried from top to bottom, so the two specific ones have to stand before
    // std::exception, which would otherwise take their errors and report them as unexpected.
    for (const Refused& r : refused) {
        try {
            readTree(r.xml);
            ADD_FAILURE() << r.what << ": no error";
        } catch (const OutOfBoundsException&) {
            EXPECT_EQ(r.failure, Failure::OutOfBounds) << r.what;
        } catch (const InvalidArgumentException&) {
            EXPECT_EQ(r.failure, Failure::InvalidArgument) << r.what;
        } catch (const std::exception& e) {
            ADD_FAILURE() << r.what << ": other exception " << e.what();
        }
    }
}

TEST_F(XmlSerializerTest, ColourTextForms)
{
    struct Case
    {
        quint32 rgba;
        const char* text;
    };
    // The text is the 32-bit number in eight upper-case hexadecimal digits, highest byte first.
    // 0x010203FF shows that the leading zero is kept, without which the length would be wrong for
    // reading.
    const Case cases[] = {{0xFF000000, "FF000000"},
                          {0xFF800000, "FF800000"},
                          {0x010203FF, "010203FF"},
                          {0x0A0B0C0D, "0A0B0C0D"},
                          {0, "00000000"}};
    for (const Case& c : cases) {
        EXPECT_EQ(XmlSerializer::ColorToXmlString(c.rgba), QLatin1String(c.text));
        EXPECT_EQ(XmlSerializer::ColorFromXmlString(QLatin1String(c.text)), c.rgba);
    }
    // Any length tested here other than eight digits, be it none, six or ten, gives 0 without an
    // error. Eight characters that are not hexadecimal are treated differently and raise error
    // 1105, as the bad input test shows.
    for (const char* other : {"", "FF8000", "FF80000000"})
        EXPECT_EQ(XmlSerializer::ColorFromXmlString(QLatin1String(other)), 0u) << other;
}

TEST_F(XmlSerializerTest, BadInputGivesAClearSerializationError)
{
    struct Case
    {
        const char* what;
        QByteArray xml;
        int number;
        const char* messagePart;
    };
    // 250 nested objects go past the limit of 200, while the XML itself is well formed, so the
    // error comes from the depth and not from a missing end tag.
    QByteArray deepObjects = "<Tree>";
    for (int i = 0; i < 250; ++i)
        deepObjects += "<child>";
    for (int i = 0; i < 250; ++i)
        deepObjects += "</child>";
    deepObjects += "</Tree>";
    // Both once took the reader minutes: pieces of text joined by copying, and attributes each
    // compared with all earlier ones.
    QByteArray manySections = "<Forest><name>";
    // Each section is 20 characters long, so the text grows to about 8 MB. Its root is Forest and
    // not Tree: the expected error 1003 arises only after all the sections have been parsed.
    for (int i = 0; i < 400'000; ++i)
        manySections += "<![CDATA[abcdefgh]]>";
    manySections += "</name></Forest>";
    QByteArray manyAttributes = "<Tree";
    // The names a0, a1 and so on all differ, so the limit on the number of attributes is what
    // stops the parser and not a repeated name.
    for (int i = 0; i < 100'000; ++i)
        manyAttributes += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    manyAttributes += "><name>x</name></Tree>";
    // Each row fixes the error number and a part of the message. A document type is refused as
    // such, so the entities it declares are not expanded. Type names must match exactly: Leaf
    // followed by a space is an unknown class. A class that is known but not derived from the
    // property's class, such as Tree for favourite, gets its own number, 1106.
    const Case cases[] = {
        {"empty text", "", 1101, "XML parse error"},
        {"not closed", "<Tree><name>x</Tree>", 1101, "line 1"},
        {"two roots", "<Tree/><Tree/>", 1101, "XML parse error"},
        {"document type",
         "<!DOCTYPE t [<!ENTITY a \"aaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]><Tree><name>&b;</name></Tree>", 1101,
         "document type declarations"},
        {"unknown entity", "<Tree><name>&bogus;</name></Tree>", 1101, ""},
        {"control character", "<Tree><name>a\x01</name></Tree>", 1101, ""},
        {"control reference", "<Tree><name>&#1;</name></Tree>", 1101, ""},
        {"invalid UTF-8", "<Tree><name>\xC3\x28</name></Tree>", 1101, ""},
        {"deep objects", deepObjects, 1103, "deeper than 200"},
        {"wrong root", "<Forest><name>x</name></Forest>", 1003,
         "Expected different XML root. Expected root: Tree but got: Forest"},
        {"missing type", "<Tree><favourite><label>x</label></favourite></Tree>", 1015,
         "Expected extra type info on: favourite"},
        {"unknown type", "<Tree><favourite Type=\"Evil\"><label>x</label></favourite></Tree>", 1016,
         "Polymorphic class needs to be added as known class: Evil"},
        {"type that does not fit", "<Tree><favourite Type=\"Tree\"><name>x</name></favourite></Tree>", 1106,
         "Class Tree does not fit property favourite"},
        {"item without type", "<Tree><leaves><Leaf/></leaves></Tree>", 1015,
         "Expected extra type info on: leaves"},
        {"item of unknown type", "<Tree><leaves><Leaf Type=\"Leaf \"/></leaves></Tree>", 1016, "Leaf "},
        {"item that does not fit", "<Tree><leaves><Leaf Type=\"Tree\"/></leaves></Tree>", 1106,
         "does not fit"},
        {"colour not hex", "<Tree><colour>GGHHIIJJ</colour></Tree>", 1105, "colour"},
        {"text in many CDATA sections", manySections, 1003, "Expected root: Tree but got: Forest"},
        {"many attributes", manyAttributes, 1102, "line 1 has more than 1024 attributes"},
    };
    for (const Case& c : cases) {
        Tree tree;
        try {
            readTree(c.xml);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const SerializationException& e) {
            EXPECT_EQ(e.errorNumber(), c.number) << c.what << ": " << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.messagePart)))
                << c.what << ": " << e.message().toStdString();
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.what << ": other exception " << e.what();
        }
    }
}

TEST_F(XmlSerializerTest, OnlyARegularFileIsReadAndItsNameKeepsItsBytes)
{
    // A saved analysis named on the command line may be anything: a named pipe must be refused at
    // once (opening it would wait for a writer), and a name that is not UTF-8 must still open.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Paths are built as bytes from here on, because the file name added below has no valid form
    // in UTF-8.
    const QByteArray folder = QFile::encodeName(dir.path());
    const QByteArray pipe = folder + "/pipe.xml";
    ASSERT_EQ(::mkfifo(pipe.constData(), 0600), 0);
    // The byte e9 is an accented e in Latin-1. Followed by a dot it is not a valid UTF-8 sequence,
    // which is the point of this name.
    const QByteArray latin1 = folder + "/caf\xe9.xml";
    // Qt cannot remove a name that is not UTF-8, so the folder would stay behind: it goes by its bytes.
    struct RemovedByItsBytes
    {
        // Holds a reference, so the name must be declared before this object. Locals are destroyed
        // in reverse order: the file is unlinked first, and only then does the temporary folder,
        // declared at the top, remove itself.
        const QByteArray& name;
        ~RemovedByItsBytes() { ::unlink(name.constData()); }
    } removed{latin1};
    {
        // The file is created with system calls, so the name reaches the file system byte for byte
        // and the test does not rely on the decoding it is meant to check.
        const int fd = ::open(latin1.constData(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray text = "<Tree><name>x</name></Tree>";
        ASSERT_EQ(::write(fd, text.constData(), size_t(text.size())), text.size());
        ::close(fd);
    }
    struct Case
    {
        QByteArray name;
        const char* messagePart; // none: the document loads
    };
    const Case cases[] = {
        {pipe, "not a regular file"},
        {folder, "is a folder"},
        {folder + "/missing.xml", "No such file"},
        {latin1, nullptr},
    };
    for (const Case& c : cases) {
        // The name is shown in hexadecimal because one of them is not valid UTF-8 and could not be
        // printed faithfully.
        SCOPED_TRACE(c.name.toHex().toStdString());
        // The loader takes a QString, so the bytes are turned into one here and must come out
        // unchanged when the file is opened.
        const QString path = NativeFileName::decode(c.name);
        if (!c.messagePart) {
            const auto document = XmlDocument::loadFile(path);
            ASSERT_TRUE(document);
            continue;
        }
        try {
            XmlDocument::loadFile(path);
            ADD_FAILURE() << "read";
        } catch (const IOException& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.messagePart))) << e.message().toStdString();
            // The message must contain the path exactly as it was passed in, so the user can tell
            // which file was refused.
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
        }
    }
}

// Both walks recurse once per level of objects, so a stack bounds them; the bound is the same
// both ways, so every analysis that saves loads again.
TEST_F(XmlSerializerTest, ObjectsNestAsDeepOnSaveAsOnLoad)
{
    // Builds a root with the given number of objects below it, each the child of the one before,
    // so levels + 1 trees in all. Each parent owns its child; at merely walks down. The name at
    // the bottom shows later that the end was reached.
    auto chain = [](int levels) {
        auto root = std::make_shared<Tree>();
        Tree* at = root.get();
        for (int i = 0; i < levels; ++i) {
            at->child = std::make_shared<Tree>();
            at = at->child.get();
        }
        at->name = QStringLiteral("deepest");
        return root;
    };
    // Makes the text for the same chain without the writer, so that loading is tested even where
    // saving would refuse.
    auto written = [](int levels) {
        return "<Tree>" + QByteArray("<child>").repeated(levels) + "<name>deepest</name>" +
               QByteArray("</child>").repeated(levels) + "</Tree>";
    };
    // Counts the steps down to the last child and returns its name as well, so one comparison
    // shows that neither a level nor the content at the bottom was lost.
    auto levelsOf = [](const Tree& tree) {
        int levels = 0;
        const Tree* at = &tree;
        for (; at->child; at = at->child.get())
            ++levels;
        return std::make_pair(levels, at->name);
    };
    // The root does not count: 200 objects below it are accepted and 201 are not. The message
    // checked below spells out 200, so changing the constant means changing that text too.
    const int most = XmlSerializer::kMaxObjectDepth;

    const auto saved = readTree(writeTree(*chain(most)));
    EXPECT_EQ(levelsOf(*saved), std::make_pair(most, QStringLiteral("deepest")));
    EXPECT_EQ(levelsOf(*readTree(written(most))), std::make_pair(most, QStringLiteral("deepest")));

    // Goes one level past the limit in each direction. Error number and message must be the same,
    // so a caller need not tell saving from loading.
    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving ? "save" : "load");
        try {
            if (saving)
                writeTree(*chain(most + 1));
            else
                readTree(written(most + 1));
            ADD_FAILURE() << "one level more was taken";
        } catch (const SerializationException& e) {
            EXPECT_EQ(e.errorNumber(), 1103);
            EXPECT_TRUE(e.message().contains(QStringLiteral("deeper than 200"))) << e.message().toStdString();
        }
    }
}

TEST_F(XmlSerializerTest, UnwritableGraphsAndTextsAreRefused)
{
    auto tree = std::make_shared<Tree>();
    tree->child = std::make_shared<Tree>();
    // The tree is now its own grandchild. The error is 1104 and not the depth error 1103, so the
    // cycle is recognised as such before the depth limit is reached.
    tree->child->child = tree;
    try {
        writeTree(*tree);
        ADD_FAILURE() << "a cycle was written";
    } catch (const SerializationException& e) {
        EXPECT_EQ(e.errorNumber(), 1104);
    }
    // Breaks the cycle, partly for the next check, which writes this tree, and partly because
    // shared pointers in a ring keep each other alive and would not be freed.
    tree->child->child = nullptr;

    // A record shared twice without a cycle is written twice.
    auto leaf = std::make_shared<Leaf>();
    tree->leaves = {leaf, leaf};
    // Cycle detection may look only at the objects currently being written, from the root down to
    // this one. Refusing each object seen before would wrongly reject the second leaf.
    EXPECT_EQ(writeTree(*tree).count("<Leaf Type=\"Leaf\">"), 2);

    auto deep = std::make_shared<Tree>();
    Tree* at = deep.get();
    for (int i = 0; i < 250; ++i) {
        at->child = std::make_shared<Tree>();
        at = at->child.get();
    }
    try {
        writeTree(*deep);
        ADD_FAILURE() << "an over-deep tree was written";
    } catch (const SerializationException& e) {
        EXPECT_EQ(e.errorNumber(), 1103);
    }

    // XML 1.0 has no way to hold these: a control character, half of a surrogate pair and the
    // noncharacter U+FFFF. They are refused on writing, since a file containing them could not be
    // loaded again.
    for (const QString& text : {QStringLiteral("a\x01"), QString(QChar(0xD800)), QString(QChar(0xFFFF))}) {
        Tree withText;
        withText.tags = {text};
        try {
            writeTree(withText);
            ADD_FAILURE() << "an unstorable character was written";
        } catch (const SerializationException& e) {
            EXPECT_EQ(e.errorNumber(), 1108);
            // The message names the property, which lets the user find the text at fault in a
            // large record.
            EXPECT_TRUE(e.message().contains(QStringLiteral("tags")));
        }
    }
}

TEST_F(XmlSerializerTest, MissingFactoryNamesTheProperty)
{
    XmlSerializer serializer;
    struct Orphan : Reflection::Reflectable
    {
        std::shared_ptr<Leaf> made;
    };
    // Registering accepts a factory name that does not exist; the class is only asked for it when
    // an object has to be created.
    Reflection::ClassBuilder<Orphan>(QStringLiteral("Orphan"))
        .property(QStringLiteral("made"), &Orphan::made, {SerializeCustomFactory(QStringLiteral("nowhere"))})
        .commit();
    Orphan orphan;
    try {
        // The element made has a child on purpose: without one the property would simply become
        // null, and no factory would be needed.
        serializer.DeSerialize(&orphan, QStringLiteral("O"),
                               parse("<O><made><label>x</label></made></O>").get());
        FAIL() << "a missing factory was not reported";
    } catch (const SerializationException& e) {
        EXPECT_EQ(e.errorNumber(), 1020);
        // For this error the class name field carries the name of the property, while the message
        // names the factory that was not found.
        EXPECT_EQ(e.getClassName(), QStringLiteral("made"));
        EXPECT_EQ(e.message(), QStringLiteral("Could not run custom class factory: nowhere"));
    }
}
