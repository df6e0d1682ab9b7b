#pragma once

#include "xmlser/XmlNode.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

namespace XmlSerialization {

// An XML document held in memory. Parsing keeps every text node, whitespace-only ones included,
// and refuses document type declarations, so damaged or hostile files end in a
// SerializationException in time linear in their size. A document of any size or depth is read,
// as far as the memory still free takes it.
class XmlDocument
{
public:
    // Saved records use one or two; Qt's reader compares each attribute with every earlier one,
    // so a tag with very many takes hours.
    static constexpr qsizetype kMaxAttributes = 1024;

    XmlDocument() = default;

    // Throws XmlSerialization::SerializationException (MalformedXml; DocumentTooLarge for a tag
    // with more than kMaxAttributes attributes, or when memory runs low) for a text that is not a
    // well-formed document. A text split into many pieces (CDATA sections, references) is joined
    // in linear time.
    static std::unique_ptr<XmlDocument> parse(const QByteArray& text);
    // Reads and parses a file; an unreadable file, a pipe or device, or a file larger than the
    // memory still free raises IOException.
    static std::unique_ptr<XmlDocument> loadFile(const QString& path);
    // Where parse and loadFile read the bytes of memory still free (MemoryLimit::availableBytes
    // unless a test sets it; an empty function restores it).
    static void setMemorySource(std::function<qint64()> source);

    // The root element, or null for an empty document.
    XmlNode* DocumentElement() const { return mRoot.get(); }
    // Sets the root element (the document holds one) and returns it.
    XmlNode* AppendChild(std::unique_ptr<XmlNode> root);

    static std::unique_ptr<XmlNode> CreateElement(const QString& name) { return XmlNode::makeElement(name); }
    static std::unique_ptr<XmlNode> CreateTextNode(const QString& text) { return XmlNode::makeText(text); }

    // UTF-8 text with an XML declaration, indented by four spaces.
    QByteArray toXml() const;
    // Writes the whole file or nothing; a failure raises IOException.
    void saveFile(const QString& path) const;

private:
    std::unique_ptr<XmlNode> mRoot;
};

} // namespace XmlSerialization
