/*
 * Builds an in-memory XML tree and releases it again. The three factory methods are the way to
 * make a node; AppendChild then moves it into its parent's list, which owns it, while the link
 * back to the parent is a plain pointer. Attributes keep the order in which they were first set,
 * and both reading and setting go through findAttribute, which scans or uses the hash index.
 */
#include "xmlser/XmlNode.h"

#include "platform/Exceptions.h"

namespace XmlSerialization {

XmlNode::XmlNode(NodeType type, QString name, QString value)
    : mType(type), mName(std::move(name)), mValue(std::move(value))
{
}

XmlNode::~XmlNode()
{
    // Each node's children move into this list before the node itself is destroyed, so the nested
    // destructor call finds nothing below it and the recursion stays one level deep.
    std::vector<std::unique_ptr<XmlNode>> pending = std::move(mChildren);
    while (!pending.empty()) {
        std::unique_ptr<XmlNode> node = std::move(pending.back());
        pending.pop_back();
        for (std::unique_ptr<XmlNode>& child : node->mChildren)
            pending.push_back(std::move(child));
        node->mChildren.clear();
    }
}

std::unique_ptr<XmlNode> XmlNode::makeElement(const QString& name)
{
    return std::unique_ptr<XmlNode>(new XmlNode(NodeType::Element, name, {}));
}

std::unique_ptr<XmlNode> XmlNode::makeText(const QString& text)
{
    return std::unique_ptr<XmlNode>(new XmlNode(NodeType::Text, QStringLiteral("#text"), text));
}

std::unique_ptr<XmlNode> XmlNode::makeComment(const QString& text)
{
    return std::unique_ptr<XmlNode>(new XmlNode(NodeType::Comment, QStringLiteral("#comment"), text));
}

XmlNode* XmlNode::Child(qsizetype index) const
{
    if (index < 0 || index >= ChildCount())
        throw OutOfBoundsException(QStringLiteral("XML child index out of range: ") + QString::number(index));
    return mChildren[static_cast<size_t>(index)].get();
}

XmlNode* XmlNode::AppendChild(std::unique_ptr<XmlNode> child)
{
    if (!child)
        throw NilObjectException(QStringLiteral("Cannot append a missing XML node"));
    if (!isElement())
        throw UnsupportedOperationException(QStringLiteral("Only an element holds child nodes"));
    child->mParent = this;
    mChildren.push_back(std::move(child));
    return mChildren.back().get();
}

qsizetype XmlNode::findAttribute(const QString& name) const
{
    // Once the index exists the list is no longer scanned, so SetAttribute has to enter each new
    // attribute in both.
    if (mAttributeIndex)
        return mAttributeIndex->value(name.toCaseFolded(), -1);
    for (qsizetype i = 0; i < mAttributes.size(); ++i)
        if (mAttributes.at(i).first.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString XmlNode::GetAttribute(const QString& name) const
{
    const qsizetype at = findAttribute(name);
    return at < 0 ? QString() : mAttributes.at(at).second;
}

void XmlNode::SetAttribute(const QString& name, const QString& value)
{
    const qsizetype at = findAttribute(name);
    // A name already present keeps its position and first spelling; just the value changes.
    if (at >= 0) {
        mAttributes[at].second = value;
        return;
    }
    mAttributes.append({name, value});
    if (mAttributeIndex) {
        mAttributeIndex->insert(name.toCaseFolded(), mAttributes.size() - 1);
    } else if (mAttributes.size() >= kIndexedAttributes) {
        // The 16th attribute triggers this: the 15 before it and the new one are all entered, and
        // later ones are added singly above.
        mAttributeIndex = std::make_unique<QHash<QString, qsizetype>>();
        mAttributeIndex->reserve(mAttributes.size() * 2);
        for (qsizetype i = 0; i < mAttributes.size(); ++i)
            mAttributeIndex->insert(mAttributes.at(i).first.toCaseFolded(), i);
    }
}

} // namespace XmlSerialization
