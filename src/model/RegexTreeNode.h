#pragma once

#include "model/SimpleActionNode.h"
#include "platform/Reflection.h"
#include "xmlser/UnreadElements.h"

#include <QList>
#include <QString>
#include <memory>

// The saved form of one node of the analysis tree: a search with its mapping tree and sub-searches.
class RegexTreeNode : public Reflection::Reflectable, public XmlSerialization::UnreadElements
{
public:
    static inline const QString kUnsetText = QStringLiteral("\"\"");

    void addSubNode(const std::shared_ptr<RegexTreeNode>& child)
    {
        if (child)
            subExpressions.append(child);
    }

    std::shared_ptr<SimpleActionNode> getActionDetails() const { return actionDetails; }
    QString getReplaceDetails() const { return replaceDetails; }
    QString getSearchDetails() const { return searchDetails; }
    qint64 getSearchType() const { return searchType; }
    const QList<std::shared_ptr<RegexTreeNode>>& getSubExpressions() const { return subExpressions; }
    QString getSummary() const { return summary; }
    void setActionDetails(const std::shared_ptr<SimpleActionNode>& node) { actionDetails = node; }
    void setReplaceDetails(const QString& text) { replaceDetails = text; }
    void setSearchDetails(const QString& text) { searchDetails = text; }
    void setSearchType(qint64 value) { searchType = value; }
    void setSummary(const QString& text) { summary = text; }

    std::shared_ptr<SimpleActionNode> actionDetails;
    QString replaceDetails = kUnsetText;
    QString searchDetails = kUnsetText;
    qint64 searchType = 0;
    QList<std::shared_ptr<RegexTreeNode>> subExpressions;
    QString summary = kUnsetText;
};
