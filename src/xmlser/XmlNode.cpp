#include "xmlser/XmlNode.h"

#include "platform/Exceptions.h"

namespace XmlSerialization {

XmlNode::XmlNode(NodeType type, QString name, QString value)
    : mType(type), mName(std::move(name)), mValue(std::move(value))
{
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

QString XmlNode::GetAttribute(const QString& name) const
{
    for (const auto& attribute : mAttributes)
        if (attribute.first.compare(name, Qt::CaseInsensitive) == 0)
            return attribute.second;
    return {};
}

void XmlNode::SetAttribute(const QString& name, const QString& value)
{
    for (auto& attribute : mAttributes)
        if (attribute.first.compare(name, Qt::CaseInsensitive) == 0) {
            attribute.second = value;
            return;
        }
    mAttributes.append({name, value});
}

} // namespace XmlSerialization
