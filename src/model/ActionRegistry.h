#pragma once

#include "model/ActionTreeNode.h"

#include <QStringList>
#include <functional>
#include <mutex>

// The ordered list of action kinds. Each kind plugs itself in under its fixed slot name; every
// conversion and every mapping pass asks the prototypes made from it in slot order, so the
// order of the lists never depends on the order in which kinds were registered.
class ActionRegistry
{
public:
    using Factory = std::function<ActionTreeNode::Ptr()>;

    // The thirty slots, in the order in which an analysis window registers its handlers.
    static const QStringList& kindOrder();
    static ActionRegistry& instance();

    // Throws InvalidArgumentException for a name that is not one of the thirty slots.
    void registerKind(const QString& kind, Factory factory);
    bool isRegistered(const QString& kind) const;
    QStringList registeredKinds() const;

    // One new prototype per registered kind, in slot order.
    ActionTreeNode::List createPrototypes() const;
    // The same, limited to the given slots (the macro editor keeps a subset).
    ActionTreeNode::List createPrototypes(const QStringList& kinds) const;

private:
    mutable std::mutex mMutex;
    QList<Factory> mFactories = QList<Factory>(kindOrder().size());
};
