#include "xmlser/XmlDocument.h"

#include "platform/NativeFileName.h"
#include "platform/WholeFile.h"
#include "xmlser/SerializationException.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace XmlSerialization {

namespace {

[[noreturn]] void fail(int number, const QString& message)
{
    throw SerializationException(QStringLiteral("XmlDocument"), number, message);
}

void writeNode(QXmlStreamWriter& writer, const XmlNode& node)
{
    switch (node.nodeType()) {
    case XmlNode::NodeType::Text: {
        // A parser turns a raw carriage return into a line feed; a reference keeps it.
        const QStringList pieces = node.Value().split(QLatin1Char('\r'));
        for (qsizetype i = 0; i < pieces.size(); ++i) {
            if (i > 0)
                writer.writeEntityReference(QStringLiteral("#13"));
            if (!pieces.at(i).isEmpty() || pieces.size() == 1)
                writer.writeCharacters(pieces.at(i));
        }
        break;
    }
    case XmlNode::NodeType::Comment:
        writer.writeComment(node.Value());
        break;
    case XmlNode::NodeType::Element:
        if (node.ChildCount() == 0) {
            writer.writeEmptyElement(node.Name());
            for (const auto& attribute : node.attributes())
                writer.writeAttribute(attribute.first, attribute.second);
            break;
        }
        writer.writeStartElement(node.Name());
        for (const auto& attribute : node.attributes())
            writer.writeAttribute(attribute.first, attribute.second);
        for (qsizetype i = 0; i < node.ChildCount(); ++i)
            writeNode(writer, *node.Child(i));
        writer.writeEndElement();
        break;
    }
}

// The end of the markup that starts at from with opener and ends with closer, or -1.
qsizetype markupEnd(const QByteArray& text, qsizetype from, const char* opener, const char* closer)
{
    const qsizetype found = text.indexOf(closer, from + qsizetype(qstrlen(opener)));
    return found < 0 ? -1 : found + qsizetype(qstrlen(closer));
}

// Qt's stream reader checks each attribute of a tag against all earlier ones before it returns the
// tag, so a tag with very many attributes costs time quadratic in their number. One pass over the
// bytes refuses such a tag first: inside a tag, only attributes put a '=' outside a quoted value.
// Comments, CDATA sections, processing instructions and declarations are skipped whole.
void refuseCrowdedTags(const QByteArray& text)
{
    const qsizetype size = text.size();
    const char* bytes = text.constData();
    const QByteArrayView view(text);
    auto opensWith = [&view](qsizetype from, const char* opener) {
        return view.sliced(from).startsWith(opener);
    };
    qsizetype at = 0;
    while (at < size) {
        const qsizetype open = text.indexOf('<', at);
        if (open < 0)
            return;
        qsizetype next = -1;
        if (opensWith(open, "<!--"))
            next = markupEnd(text, open, "<!--", "-->");
        else if (opensWith(open, "<![CDATA["))
            next = markupEnd(text, open, "<![CDATA[", "]]>");
        else if (opensWith(open, "<?"))
            next = markupEnd(text, open, "<?", "?>");
        else if (opensWith(open, "<!"))
            next = markupEnd(text, open, "<!", ">");
        else {
            char quote = 0;
            qsizetype equals = 0;
            qsizetype i = open + 1;
            for (; i < size; ++i) {
                const char c = bytes[i];
                if (quote) {
                    if (c == quote)
                        quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '>') {
                    break;
                } else if (c == '=' && ++equals > XmlDocument::kMaxAttributes) {
                    const qsizetype line = std::count(bytes, bytes + open, '\n') + 1;
                    fail(ErrorNumber::DocumentTooLarge,
                         QStringLiteral("XML element at line %1 has more than %2 attributes")
                             .arg(line)
                             .arg(XmlDocument::kMaxAttributes));
                }
            }
            next = i + 1;
        }
        // An unclosed comment or section is the parser's to report.
        if (next < 0)
            return;
        at = next;
    }
}

} // namespace

XmlNode* XmlDocument::AppendChild(std::unique_ptr<XmlNode> root)
{
    if (!root)
        throw NilObjectException(QStringLiteral("Cannot append a missing XML node"));
    if (!root->isElement())
        throw UnsupportedOperationException(QStringLiteral("A document holds one element"));
    if (mRoot)
        throw UnsupportedOperationException(QStringLiteral("A document holds only one root element"));
    mRoot = std::move(root);
    return mRoot.get();
}

std::unique_ptr<XmlDocument> XmlDocument::parse(const QByteArray& text)
{
    if (text.size() > kMaxBytes)
        fail(ErrorNumber::DocumentTooLarge,
             QStringLiteral("XML document of %1 bytes is larger than the limit of %2 bytes")
                 .arg(text.size())
                 .arg(kMaxBytes));

    refuseCrowdedTags(text);

    auto document = std::make_unique<XmlDocument>();
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    std::vector<XmlNode*> open;
    qint64 nodes = 0;
    auto where = [&reader] {
        return QStringLiteral("line %1, column %2").arg(reader.lineNumber()).arg(reader.columnNumber());
    };
    auto countNode = [&] {
        if (++nodes > kMaxNodes)
            fail(ErrorNumber::DocumentTooLarge,
                 QStringLiteral("XML document has more than %1 nodes").arg(kMaxNodes));
    };

    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            fail(ErrorNumber::MalformedXml,
                 QStringLiteral("XML document type declarations are not accepted (%1)").arg(where()));
        case QXmlStreamReader::EntityReference:
            fail(ErrorNumber::MalformedXml,
                 QStringLiteral("Unknown XML entity '%1' at %2").arg(reader.name().toString(), where()));
        case QXmlStreamReader::StartElement: {
            if (static_cast<int>(open.size()) >= kMaxDepth)
                fail(ErrorNumber::NestingTooDeep,
                     QStringLiteral("XML elements are nested deeper than %1 levels (%2)")
                         .arg(kMaxDepth)
                         .arg(where()));
            countNode();
            auto element = XmlNode::makeElement(reader.qualifiedName().toString());
            for (const auto& attribute : reader.attributes())
                element->SetAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            XmlNode* added = open.empty() ? document->AppendChild(std::move(element))
                                          : open.back()->AppendChild(std::move(element));
            open.push_back(added);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty())
                open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty()) {
                XmlNode* parent = open.back();
                XmlNode* last = parent->ChildCount() ? parent->Child(parent->ChildCount() - 1) : nullptr;
                // The parser may hand one run of text over in pieces; it is one node.
                if (last && last->nodeType() == XmlNode::NodeType::Text) {
                    last->appendValue(reader.text());
                } else {
                    countNode();
                    parent->AppendChild(XmlNode::makeText(reader.text().toString()));
                }
            }
            break;
        case QXmlStreamReader::Comment:
            if (!open.empty()) {
                countNode();
                open.back()->AppendChild(XmlNode::makeComment(reader.text().toString()));
            }
            break;
        default:
            break;
        }
    }
    if (reader.hasError())
        fail(ErrorNumber::MalformedXml,
             QStringLiteral("XML parse error at %1: %2").arg(where(), reader.errorString()));
    if (!document->DocumentElement())
        fail(ErrorNumber::MalformedXml, QStringLiteral("XML document has no root element"));
    return document;
}

std::unique_ptr<XmlDocument> XmlDocument::loadFile(const QString& path)
{
    // Opened by the name's own bytes and without waiting, as opening a named pipe would wait for a
    // writer; only a regular file is read.
    const int fd =
        ::open(NativeFileName::encode(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        throw IOException(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") +
                          QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        throw IOException(QStringLiteral("Cannot open ") + path +
                          (S_ISDIR(info.st_mode) ? QStringLiteral(": it is a folder")
                                                 : QStringLiteral(": it is not a regular file")));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw IOException(QStringLiteral("Cannot open ") + path + QStringLiteral(": ") + file.errorString());
    }
    // A huge file is refused before it is read into memory.
    if (file.size() > kMaxBytes)
        fail(ErrorNumber::DocumentTooLarge,
             QStringLiteral("XML file of %1 bytes is larger than the limit of %2 bytes")
                 .arg(file.size())
                 .arg(kMaxBytes));
    const QByteArray text = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        throw IOException(QStringLiteral("Cannot read ") + path + QStringLiteral(": ") + file.errorString());
    return parse(text);
}

QByteArray XmlDocument::toXml() const
{
    QByteArray out;
    QXmlStreamWriter writer(&out);
    writer.setAutoFormatting(true);
    writer.setAutoFormattingIndent(4);
    writer.writeStartDocument();
    if (mRoot)
        writeNode(writer, *mRoot);
    writer.writeEndDocument();
    // An empty root element is followed by one line break too many.
    if (out.endsWith("\n\n"))
        out.chop(1);
    return out;
}

void XmlDocument::saveFile(const QString& path) const
{
    const QByteArray text = toXml();
    // A file the loader refuses would be saved work lost at the next load.
    if (text.size() > kMaxBytes)
        fail(ErrorNumber::DocumentTooLarge,
             QStringLiteral("Cannot write %1: the XML document of %2 bytes is larger than the limit of %3 "
                            "bytes that can be loaded again")
                 .arg(path)
                 .arg(text.size())
                 .arg(kMaxBytes));
    try {
        WholeFile file(path);
        file.open();
        file.write(text);
        file.commit();
    } catch (IOException& e) {
        e.prependContext(QStringLiteral("Cannot write ") + path + QStringLiteral(": "));
        throw;
    }
}

} // namespace XmlSerialization
