#pragma once

#include "xmlser/XmlNode.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace XmlSerialization {

// An XML document held in memory. Parsing keeps every text node, whitespace-only ones included,
// refuses document type declarations, and bounds size, nesting, node count and the attributes of
// one element, so damaged or hostile files end in a SerializationException in time linear in
// their size and never exhaust the program.
class XmlDocument
{
public:
    static constexpr qint64 kMaxBytes = 16 * 1024 * 1024;
    static constexpr int kMaxDepth = 512;
    static constexpr qint64 kMaxNodes = 2'000'000;
    // Saved records use one or two; Qt's reader compares each attribute with every earlier one.
    static constexpr qsizetype kMaxAttributes = 1024;

    XmlDocument() = default;

    // Throws XmlSerialization::SerializationException (MalformedXml, DocumentTooLarge,
    // NestingTooDeep) for a text that is not a well-formed, bounded document.
    // A text split into many pieces (CDATA sections, references) is joined in linear time.
    static std::unique_ptr<XmlDocument> parse(const QByteArray& text);
    // Reads and parses a file; an unreadable file, or a pipe or device, raises IOException.
    static std::unique_ptr<XmlDocument> loadFile(const QString& path);

    // The root element, or null for an empty document.
    XmlNode* DocumentElement() const { return mRoot.get(); }
    // Sets the root element (the document holds one) and returns it.
    XmlNode* AppendChild(std::unique_ptr<XmlNode> root);

    static std::unique_ptr<XmlNode> CreateElement(const QString& name) { return XmlNode::makeElement(name); }
    static std::unique_ptr<XmlNode> CreateTextNode(const QString& text) { return XmlNode::makeText(text); }

    // UTF-8 text with an XML declaration, indented by four spaces.
    QByteArray toXml() const;
    // Writes the whole file or nothing; a failure raises IOException, and a text larger than
    // parse accepts raises DocumentTooLarge before the file is touched.
    void saveFile(const QString& path) const;

private:
    std::unique_ptr<XmlNode> mRoot;
};

} // namespace XmlSerialization
