/*
 * Tests the XML document class: parsing text into nodes, looking up and setting attributes, and
 * saving and loading files. Many tests push a limit, such as the number of attributes, the size of
 * a file, the memory left or the depth of nesting, and check that the document either copes or
 * fails with the expected exception and message. Files go into a temporary directory made for each
 * test. The source of the memory figure is shared by the whole process, so the test that replaces
 * it must put it back.
 */
#include "xmlser/XmlDocument.h"
#include "xmlser/SerializationException.h"

#include "platform/Exceptions.h"
#include "platform/FileSizeLimit.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace XmlSerialization;

namespace {

// Each attribute starts with a space, so the result can follow a tag name directly: "x" and 2 give
// x0="0" x1="1". The running number keeps the names distinct, as XML demands within one element.
QByteArray attributesNamed(const char* prefix, int count)
{
    QByteArray attributes;
    for (int i = 0; i < count; ++i)
        attributes += " " + QByteArray(prefix) + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"";
    return attributes;
}

// The file as a user's earlier save left it, and what it holds now.
void writeFile(const QString& path, const QByteArray& bytes)
{
    // Opening with WriteOnly truncates what was there, and the destructor flushes and closes the
    // file before the caller goes on. A failed ASSERT leaves only this helper, not the test that
    // called it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

TEST(XmlDocument, TextInPiecesIsOneNodeWithTheWholeText)
{
    QByteArray xml = "<r>start&amp;";
    QString expected = QStringLiteral("start&");
    for (int i = 0; i < 2000; ++i) {
        // Alternates a CDATA section with an entity so that the parser meets the text in many
        // pieces. Round 0 adds the section 0< and then &lt;, which together read as 0<<.
        xml += "<![CDATA[" + QByteArray::number(i) + "<]]>&lt;";
        expected += QString::number(i) + QStringLiteral("<<");
    }
    xml += "end</r>";
    expected += QStringLiteral("end");
    const auto document = XmlDocument::parse(xml);
    ASSERT_EQ(document->DocumentElement()->ChildCount(), 1);
    EXPECT_EQ(document->DocumentElement()->Child(0)->Value(), expected);
}

TEST(XmlDocument, AttributesAreFoundIgnoringCaseOnSmallAndLargeElements)
{
    // The second size is the largest that parsing accepts, so the lookup is checked on a handful
    // of attributes and on a full element.
    for (const int count : {3, int(XmlDocument::kMaxAttributes)}) {
        const auto document = XmlDocument::parse("<r" + attributesNamed("Name", count) + "/>");
        XmlNode* root = document->DocumentElement();
        ASSERT_EQ(root->attributes().size(), count);
        EXPECT_EQ(root->GetAttribute(QStringLiteral("name0")), QStringLiteral("0"));
        EXPECT_EQ(root->GetAttribute(QStringLiteral("NAME%1").arg(count - 1)), QString::number(count - 1));
        // Names run from 0 to count - 1, so this is the first one missing: name3 when count is 3.
        EXPECT_EQ(root->GetAttribute(QStringLiteral("name%1").arg(count)), QString()) << "absent";

        // Setting one of another case replaces it in place; a new name goes last.
        root->SetAttribute(QStringLiteral("nAmE1"), QStringLiteral("one"));
        // On the full element this goes one past the parsing bound, so the bound must not apply to
        // SetAttribute.
        root->SetAttribute(QStringLiteral("Extra"), QStringLiteral("x"));
        EXPECT_EQ(root->attributes().size(), count + 1);
        // The stored name keeps its first spelling, Name1, although it was set as nAmE1; only the
        // value changes.
        EXPECT_EQ(root->attributes().at(1).first, QStringLiteral("Name1"));
        EXPECT_EQ(root->attributes().at(1).second, QStringLiteral("one"));
        // Finds a name added after parsing, so whatever the lookup relies on must keep up with
        // SetAttribute.
        EXPECT_EQ(root->GetAttribute(QStringLiteral("EXTRA")), QStringLiteral("x"));
        EXPECT_EQ(root->attributes().last().first, QStringLiteral("Extra"));
    }
}

TEST(XmlDocument, OnlyRealAttributesCountTowardsTheBound)
{
    // 5000 is well above the bound of 1024, so counting the signs in even one of the places below
    // would refuse the document.
    const QByteArray equals(5000, '=');
    // Signs in text, comments, sections, instructions and quoted values are not attributes.
    const QByteArray quiet = "<?xml version=\"1.0\"?><?pi " + equals + "?><r a=\"" + equals + "\" b='" +
                             equals + "'><!--" + equals + "-->" + equals + "<![CDATA[" + equals + "]]><e" +
                             attributesNamed("x", int(XmlDocument::kMaxAttributes)) + "/></r>";
    const auto document = XmlDocument::parse(quiet);
    EXPECT_EQ(document->DocumentElement()->GetAttribute(QStringLiteral("a")), QString::fromLatin1(equals));

    const QByteArray crowded = "<r>\n<!--" + equals + "-->\n<e" +
                               attributesNamed("x", int(XmlDocument::kMaxAttributes) + 1) + "/></r>";
    try {
        XmlDocument::parse(crowded);
        FAIL() << "an element with too many attributes was read";
    } catch (const SerializationException& e) {
        EXPECT_EQ(e.errorNumber(), ErrorNumber::DocumentTooLarge);
        EXPECT_TRUE(e.message().contains(QStringLiteral("line 3 has more than 1024 attributes")))
            << e.message().toStdString();
    }
}

TEST(XmlDocument, ASaveThatMeetsAFullDiskSaysSoAndKeepsTheSavedFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("analysis.xml");
    const QByteArray saved = "<r a=\"1\"/>\n";
    writeFile(path, saved);
    QByteArray big = "<r>";
    // The text alone is four times the limit of 1024 bytes set below, so the save cannot complete.
    big += QByteArray(4096, 'x');
    big += "</r>";
    const auto document = XmlDocument::parse(big);
    try {
        // Lives only inside the try block, so it is destroyed before the handler runs and before
        // the file is read back.
        const FileSizeLimit limit(1024);
        document->saveFile(path);
        FAIL() << "saved past the limit";
    } catch (const IOException& e) {
        EXPECT_TRUE(e.message().startsWith("Cannot write " + path + ": ")) << e.message().toStdString();
    }
    // The old bytes must survive, so a save may not truncate or overwrite the file before the new
    // content is completely written.
    EXPECT_EQ(fileBytes(path), saved);
}

// An analysis is saved and loaded back whatever its size: nothing but the memory left bounds it.
TEST(XmlDocument, ADocumentOfAnySizeIsSavedAndLoadedBackWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("analysis.xml");
    auto document = std::make_unique<XmlDocument>();
    XmlNode* root = document->AppendChild(XmlDocument::CreateElement(QStringLiteral("r")));
    const qsizetype length = 17 * 1024 * 1024;
    // Builds the tree by hand, so the large text reaches saveFile without having passed through
    // the parser first.
    root->AppendChild(XmlDocument::CreateTextNode(QString(length, u'x')));
    document->saveFile(path);
    const auto loaded = XmlDocument::loadFile(path);
    EXPECT_EQ(loaded->DocumentElement()->FirstChild()->Value().size(), length);
}

// The kernel kills a program that runs out of memory without a word: a file too large for what
// is left is refused before it is read, and a document whose nodes take the rest is given up.
TEST(XmlDocument, WhatTheMemoryLeftCannotHoldIsRefusedWithAMessage)
{
    struct Restore
    {
        // Runs on every way out, including the early return of a failed FAIL or ASSERT. Without it
        // later tests would go on with a made-up memory figure, and the second source below would
        // keep a reference to a local variable that is gone.
        ~Restore() { XmlDocument::setMemorySource({}); }
    } restore;
    QTemporaryDir dir;
    const QString path = dir.filePath("analysis.xml");
    // With its tags the file is 2 MiB and 7 bytes, just over the 2 MiB that the source reports as
    // left.
    writeFile(path, "<r>" + QByteArray(2 * 1024 * 1024, 'x') + "</r>");
    XmlDocument::setMemorySource([] { return qint64(2) * 1024 * 1024; });
    try {
        XmlDocument::loadFile(path);
        FAIL() << "a file larger than the memory left was read";
    } catch (const IOException& e) {
        EXPECT_TRUE(e.message().startsWith("Cannot read " + path + ": ")) << e.message().toStdString();
    }

    QByteArray many = "<r>";
    many += QByteArray("<a/>").repeated(200'000);
    many += "</r>";
    qint64 calls = 0;
    // The first call reports 8 GiB, so a check at the start passes; each later call reports 64
    // MiB. The parser is therefore stopped only if it asks again while it is building nodes.
    XmlDocument::setMemorySource([&calls] { return ++calls == 1 ? qint64(8) << 30 : qint64(64) << 20; });
    try {
        XmlDocument::parse(many);
        FAIL() << "a document was read on with the memory running out";
    } catch (const SerializationException& e) {
        EXPECT_EQ(e.errorNumber(), ErrorNumber::DocumentTooLarge);
        EXPECT_TRUE(e.message().contains(QStringLiteral("Not enough memory"))) << e.message().toStdString();
    }
}

// Elements nested far deeper than any record are read, and the document is let go, without
// exhausting the thread's stack.
TEST(XmlDocument, ElementsNestedAtAnyDepthAreReadAndReleased)
{
    // A parser or destructor that called itself for each level would need 300,000 stack frames.
    const int depth = 300'000;
    QByteArray deep = QByteArray("<a>").repeated(depth) + "x" + QByteArray("</a>").repeated(depth);
    auto document = XmlDocument::parse(deep);
    const XmlNode* node = document->DocumentElement();
    int levels = 1;
    // The innermost element holds the text x, which is not an element, so the walk stops there.
    // Levels starts at 1 because the root is already counted.
    while (node->FirstChild() && node->FirstChild()->isElement()) {
        node = node->FirstChild();
        ++levels;
    }
    EXPECT_EQ(levels, depth);
    EXPECT_EQ(node->FirstChild()->Value(), QStringLiteral("x"));
    // Releases the whole chain inside the test, so a stack overflow would happen here. After this,
    // node points to freed memory.
    document.reset();
}

// Opening a pipe to read waits for a writer, which never comes.
TEST(XmlDocument, LoadingWhatIsNotARegularFileIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString pipe = dir.filePath("pipe.xml");
    // Mode 0600 lets the owner read and write the pipe, so a refusal cannot be put down to missing
    // permissions.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // The directory is the second thing that is not a regular file. Both must fail with the same
    // message, which names the path.
    for (const QString& path : {pipe, dir.path()}) {
        try {
            XmlDocument::loadFile(path);
            FAIL() << "loaded " << path.toStdString();
        } catch (const IOException& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("Cannot open ") + path))
                << e.message().toStdString();
        }
    }
}
