#pragma once

#include "model/ActionTreeNode.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

class MacroTable;

// The ordered list of action kinds. Each kind plugs itself in under its fixed slot name; every
// conversion and every mapping pass asks the prototypes made from it in slot order, so the
// order of the lists never depends on the order in which kinds were registered.
class ActionRegistry
{
public:
    using Factory = std::function<ActionTreeNode::Ptr()>;
    // A kind whose prototype works with the window's macro table (the macro kind).
    using TableFactory = std::function<ActionTreeNode::Ptr(const std::shared_ptr<MacroTable>&)>;

    // The thirty slots, in the order in which an analysis window registers its handlers.
    static const QStringList& kindOrder();
    static ActionRegistry& instance();

    // Throws InvalidArgumentException for a name that is not one of the thirty slots.
    void registerKind(const QString& kind, Factory factory);
    void registerKind(const QString& kind, TableFactory factory);
    bool isRegistered(const QString& kind) const;
    QStringList registeredKinds() const;

    // One new prototype per registered kind, in slot order; the macro prototype holds macroTable.
    ActionTreeNode::List createPrototypes(const std::shared_ptr<MacroTable>& macroTable = nullptr) const;
    // The same, limited to the given slots (the macro editor keeps a subset).
    ActionTreeNode::List createPrototypes(const QStringList& kinds,
                                          const std::shared_ptr<MacroTable>& macroTable = nullptr) const;

private:
    mutable std::mutex mMutex;
    QList<TableFactory> mFactories = QList<TableFactory>(kindOrder().size());
};
