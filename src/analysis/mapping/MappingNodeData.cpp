/*
 * Reads what a node carries by the exact type stored in its QVariant. The readers compare meta
 * types before taking the value, so data of another type gives a null or empty answer, not a
 * converted one. describe flattens a tree into lines that can be compared before and after a
 * command, and assignedVariables walks a subtree, taking each name from the record or, without
 * one, from the node's text.
 */
#include "analysis/mapping/MappingNodeData.h"

#include "model/UnknownActionTreeNode.h"

#include "platform/Exceptions.h"
#include "platform/widgets/DesktopTreeView.h"

namespace MappingNodeData {

namespace {

const QString kVariableKeyword = QStringLiteral("var");

QString describeData(const QVariant& data)
{
    if (!data.isValid())
        return QStringLiteral("-");
    if (data.metaType() == QMetaType::fromType<std::shared_ptr<OperationDescriptor>>()) {
        const auto record = data.value<std::shared_ptr<OperationDescriptor>>();
        // A null pointer of the record type is told apart from a node without data, which gives
        // "-".
        if (!record)
            return QStringLiteral("no record");
        // Every field, also those the text form leaves out.
        return QStringLiteral("record %1|%2|%3|%4|%5")
            .arg(record->amount, record->inputBase, record->outputBase, record->outputFormat)
            .arg(record->truncationSize);
    }
    if (data.metaType() == QMetaType::fromType<Color>())
        return QStringLiteral("colour ") + data.value<Color>().toHexString();
    return QString::fromLatin1(data.typeName()) + QLatin1Char(' ') + data.toString();
}

} // namespace

std::shared_ptr<OperationDescriptor> recordOf(const TreeViewNode& node)
{
    const QVariant& data = node.ItemData();
    if (data.metaType() != QMetaType::fromType<std::shared_ptr<OperationDescriptor>>())
        return nullptr;
    return data.value<std::shared_ptr<OperationDescriptor>>();
}

std::optional<Color> colourOf(const TreeViewNode& node)
{
    const QVariant& data = node.ItemData();
    if (data.metaType() != QMetaType::fromType<Color>())
        return std::nullopt;
    return data.value<Color>();
}

bool holdsUnknownRecord(const TreeViewNode& node)
{
    return node.ItemData().metaType() == QMetaType::fromType<UnknownActionTreeNode::RecordPtr>();
}

QVariant copyItemData(const QVariant& data)
{
    if (data.metaType() == QMetaType::fromType<std::shared_ptr<OperationDescriptor>>()) {
        // Copying the QVariant alone would copy just the shared pointer, and a change to one
        // node's record would show in the other. A null record falls through and is returned as it
        // is.
        if (const auto record = data.value<std::shared_ptr<OperationDescriptor>>())
            return QVariant::fromValue(std::make_shared<OperationDescriptor>(*record));
    }
    return data;
}

QStringList describe(const DesktopTreeView& tree)
{
    QStringList lines;
    for (const TreeViewNode* node : tree.allNodes()) {
        QString line = QString(node->Depth(), u'.') + node->Text() + QStringLiteral(" | ") +
                       describeData(node->ItemData());
        if (node->HasTextColor())
            line += QStringLiteral(" | drawn ") + node->TextColor().toHexString();
        lines.append(line);
    }
    return lines;
}

QString assignedVariable(const TreeViewNode& node)
{
    const QString text = node.Text();
    if (!text.startsWith(kVariableKeyword, Qt::CaseInsensitive))
        return {};
    QString name;
    // A record settles the name even when its field is empty; the text is not consulted then.
    if (const auto record = recordOf(node)) {
        name = record->inputBase;
    } else {
        // A node without its record still names its variable in its text: "var(" + fields + ")".
        const qsizetype open = text.indexOf(u'(');
        // The last ")" is taken so that parentheses inside the fields survive: "var(a(b)c)" gives
        // "a(b)c". A missing ")" yields -1 and is caught by the next test.
        const qsizetype close = text.lastIndexOf(u')');
        if (open < 0 || close <= open)
            return {};
        OperationDescriptor fields;
        try {
            fields.setFromString(text.mid(open + 1, close - open - 1));
        } catch (const RuntimeException&) {
            // Fields that cannot be parsed name no variable; ending the exception here lets a walk
            // over a subtree go on.
            return {};
        }
        name = fields.inputBase;
    }
    return name.startsWith(u'$') ? name : QString();
}

QStringList assignedVariables(const TreeViewNode& node)
{
    // A variable assigned by two nodes is listed twice.
    QStringList names;
    const QString own = assignedVariable(node);
    if (!own.isEmpty())
        names.append(own);
    for (qsizetype i = 0; i < node.NodeCount(); ++i)
        if (const TreeViewNode* child = node.Node(i))
            names.append(assignedVariables(*child));
    return names;
}

} // namespace MappingNodeData
