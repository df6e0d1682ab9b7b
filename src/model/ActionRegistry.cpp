#include "model/ActionRegistry.h"

#include "platform/Exceptions.h"

const QStringList& ActionRegistry::kindOrder()
{
    static const QStringList order = {
        QStringLiteral("D2B"),          QStringLiteral("D2H"),         QStringLiteral("H2D"),
        QStringLiteral("H2B"),          QStringLiteral("B2H"),         QStringLiteral("B2D"),
        QStringLiteral("LSFT"),         QStringLiteral("RSFT"),        QStringLiteral("AND"),
        QStringLiteral("OR"),           QStringLiteral("Math"),        QStringLiteral("Prefix"),
        QStringLiteral("Pstfix"),       QStringLiteral("Replace"),     QStringLiteral("Insert"),
        QStringLiteral("SubStr"),       QStringLiteral("Conditional"), QStringLiteral("VarAssign"),
        QStringLiteral("Reset"),        QStringLiteral("ToUpper"),     QStringLiteral("ToLower"),
        QStringLiteral("Table"),        QStringLiteral("Report"),      QStringLiteral("Ignore"),
        QStringLiteral("SystemCall"),   QStringLiteral("LineWindow"),  QStringLiteral("LinePWindow"),
        QStringLiteral("AnchorWindow"), QStringLiteral("XojoScript"),  QStringLiteral("Macro"),
    };
    return order;
}

ActionRegistry& ActionRegistry::instance()
{
    static ActionRegistry registry;
    return registry;
}

void ActionRegistry::registerKind(const QString& kind, Factory factory)
{
    if (!factory)
        throw NilObjectException(
            QStringLiteral("Action kind \"%1\" was registered without a factory").arg(kind));
    registerKind(kind, TableFactory([factory](const std::shared_ptr<MacroTable>&) { return factory(); }));
}

void ActionRegistry::registerKind(const QString& kind, TableFactory factory)
{
    const qsizetype slot = kindOrder().indexOf(kind);
    if (slot < 0)
        throw InvalidArgumentException(QStringLiteral("\"%1\" is not an action kind").arg(kind));
    if (!factory)
        throw NilObjectException(
            QStringLiteral("Action kind \"%1\" was registered without a factory").arg(kind));
    std::lock_guard lock(mMutex);
    mFactories[slot] = std::move(factory);
}

bool ActionRegistry::isRegistered(const QString& kind) const
{
    const qsizetype slot = kindOrder().indexOf(kind);
    std::lock_guard lock(mMutex);
    return slot >= 0 && bool(mFactories[slot]);
}

QStringList ActionRegistry::registeredKinds() const
{
    QStringList kinds;
    std::lock_guard lock(mMutex);
    for (qsizetype i = 0; i < mFactories.size(); ++i)
        if (mFactories[i])
            kinds.append(kindOrder()[i]);
    return kinds;
}

ActionTreeNode::List ActionRegistry::createPrototypes(const std::shared_ptr<MacroTable>& macroTable) const
{
    return createPrototypes(kindOrder(), macroTable);
}

ActionTreeNode::List ActionRegistry::createPrototypes(const QStringList& kinds,
                                                      const std::shared_ptr<MacroTable>& macroTable) const
{
    QList<TableFactory> factories;
    {
        std::lock_guard lock(mMutex);
        for (qsizetype i = 0; i < mFactories.size(); ++i)
            if (mFactories[i] && kinds.contains(kindOrder()[i]))
                factories.append(mFactories[i]);
    }
    ActionTreeNode::List prototypes;
    for (const TableFactory& factory : factories)
        if (ActionTreeNode::Ptr prototype = factory(macroTable))
            prototypes.append(prototype);
    return prototypes;
}
