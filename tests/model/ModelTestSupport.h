#pragma once

#include "model/OperationDescriptor.h"
#include "model/ViewNode.h"

#include <QString>
#include <memory>

// An argument record with the fields an action reads.
inline std::shared_ptr<OperationDescriptor> args(const QString& amount, const QString& in = {},
                                                 const QString& out = {}, qint64 width = -1,
                                                 const QString& format = QString())
{
    auto d = std::make_shared<OperationDescriptor>();
    d->amount = amount;
    d->inputBase = in;
    d->outputBase = out;
    d->truncationSize = width;
    d->outputFormat = format;
    return d;
}

// A mapping-tree item with the text, holding the argument record when one is given.
inline std::shared_ptr<ViewNode> item(const QString& text,
                                      const std::shared_ptr<OperationDescriptor>& record = nullptr)
{
    auto node = std::make_shared<ViewNode>(text);
    if (record)
        node->itemData = QVariant::fromValue(record);
    return node;
}
