#include "xmlser/XmlDocument.h"

#include "platform/MemoryLimit.h"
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

std::function<qint64()>& memorySource()
{
    static std::function<qint64()> source;
    return source;
}

qint64 freeMemory()
{
    return memorySource() ? memorySource()() : MemoryLimit::availableBytes();
}

// The document's nodes are checked against the memory still free this often.
constexpr qint64 kNodesBetweenMemoryChecks = 1 << 16;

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

void XmlDocument::setMemorySource(std::function<qint64()> source)
{
    memorySource() = std::move(source);
}

std::unique_ptr<XmlDocument> XmlDocument::parse(const QByteArray& text)
{
    refuseCrowdedTags(text);

    auto document = std::make_unique<XmlDocument>();
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    std::vector<XmlNode*> open;
    qint64 nodes = 0;
    const qint64 stopBelow = MemoryLimit::stopBelow(freeMemory());
    auto where = [&reader] {
        return QStringLiteral("line %1, column %2").arg(reader.lineNumber()).arg(reader.columnNumber());
    };
    // The kernel kills a program that runs out of memory without a word: a document too large for
    // what is left is given up while it can still be said.
    auto countNode = [&] {
        if (++nodes % kNodesBetweenMemoryChecks != 0)
            return;
        const qint64 free = freeMemory();
        if (free >= 0 && free < stopBelow)
            fail(ErrorNumber::DocumentTooLarge,
                 QStringLiteral("Not enough memory to read the XML document (%1 MB left at %2)")
                     .arg(free >> 20)
                     .arg(where()));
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
    // A file too large for the memory left is refused before it is read into it.
    const qint64 free = freeMemory();
    if (free >= 0 && file.size() > free - MemoryLimit::stopBelow(free))
        throw IOException(QStringLiteral("Cannot read ") + path +
                          QStringLiteral(": the file of %1 MB does not fit in the %2 MB of memory left")
                              .arg(file.size() >> 20)
                              .arg(free >> 20));
    const QByteArray text = file.readAll();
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
