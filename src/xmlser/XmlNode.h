#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

namespace XmlSerialization {

// One node of an in-memory XML tree: an element with attributes and children, or a text or
// comment node with its value. Whitespace-only text is kept as a node of its own.
class XmlNode
{
public:
    enum class NodeType { Element, Text, Comment };

    static std::unique_ptr<XmlNode> makeElement(const QString& name);
    static std::unique_ptr<XmlNode> makeText(const QString& text);
    static std::unique_ptr<XmlNode> makeComment(const QString& text);
    // Releases the nodes below from a list of its own: no depth of nesting exhausts the stack.
    ~XmlNode();
    XmlNode(const XmlNode&) = delete;
    XmlNode& operator=(const XmlNode&) = delete;

    NodeType nodeType() const { return mType; }
    bool isElement() const { return mType == NodeType::Element; }

    // An element's tag name; "#text" or "#comment" for the other kinds.
    const QString& Name() const { return mName; }
    // The text of a text or comment node; empty for an element.
    const QString& Value() const { return mValue; }
    void setValue(const QString& value) { mValue = value; }
    // Adds to the value in place: a text the parser hands over in many pieces is joined in
    // linear time.
    void appendValue(QStringView piece) { mValue.append(piece); }

    qsizetype ChildCount() const { return static_cast<qsizetype>(mChildren.size()); }
    // Throws OutOfBoundsException outside 0 .. ChildCount() - 1.
    XmlNode* Child(qsizetype index) const;
    XmlNode* FirstChild() const { return mChildren.empty() ? nullptr : mChildren.front().get(); }
    XmlNode* Parent() const { return mParent; }

    // Appends as last child and returns the appended node.
    XmlNode* AppendChild(std::unique_ptr<XmlNode> child);

    // Attribute names compare ignoring letter case; an absent attribute reads as "".
    // An element with many attributes finds them through an index, so reading or building
    // one with n attributes takes time linear in n.
    QString GetAttribute(const QString& name) const;
    void SetAttribute(const QString& name, const QString& value);
    const QList<QPair<QString, QString>>& attributes() const { return mAttributes; }

private:
    XmlNode(NodeType type, QString name, QString value);

    // Below this many attributes a scan is cheaper than an index.
    static constexpr qsizetype kIndexedAttributes = 16;
    // The position of the attribute of that name, or -1.
    qsizetype findAttribute(const QString& name) const;

    NodeType mType;
    QString mName;
    QString mValue;
    QList<QPair<QString, QString>> mAttributes;
    // Case-folded name to position in mAttributes, once there are kIndexedAttributes of them.
    std::unique_ptr<QHash<QString, qsizetype>> mAttributeIndex;
    std::vector<std::unique_ptr<XmlNode>> mChildren;
    XmlNode* mParent = nullptr;
};

} // namespace XmlSerialization
