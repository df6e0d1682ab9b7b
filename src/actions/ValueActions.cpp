#include "ValueActions.h"

#include "ANDActionTreeNode.h"
#include "B2DActionTreeNode.h"
#include "B2HActionTreeNode.h"
#include "D2BActionTreeNode.h"
#include "D2HActionTreeNode.h"
#include "H2BActionTreeNode.h"
#include "H2DActionTreeNode.h"
#include "InsertActionTreeNode.h"
#include "LSFTActionTreeNode.h"
#include "MathActionTreeNode.h"
#include "ORActionTreeNode.h"
#include "PrefixActionTreeNode.h"
#include "PstfixActionTreeNode.h"
#include "RSFTActionTreeNode.h"
#include "ReplaceActionTreeNode.h"
#include "SubStrActionTreeNode.h"
#include "ToLowerActionTreeNode.h"
#include "ToUpperActionTreeNode.h"
#include "model/ActionRegistry.h"

#include <mutex>

namespace {

template <class Kind> void add(ActionRegistry& registry, const char* slot)
{
    registry.registerKind(QString::fromLatin1(slot), [] { return std::make_shared<Kind>(); });
}

} // namespace

void ValueActions::registerAll(ActionRegistry& registry)
{
    add<D2BActionTreeNode>(registry, "D2B");
    add<D2HActionTreeNode>(registry, "D2H");
    add<H2DActionTreeNode>(registry, "H2D");
    add<H2BActionTreeNode>(registry, "H2B");
    add<B2HActionTreeNode>(registry, "B2H");
    add<B2DActionTreeNode>(registry, "B2D");
    add<LSFTActionTreeNode>(registry, "LSFT");
    add<RSFTActionTreeNode>(registry, "RSFT");
    add<ANDActionTreeNode>(registry, "AND");
    add<ORActionTreeNode>(registry, "OR");
    add<MathActionTreeNode>(registry, "Math");
    add<PrefixActionTreeNode>(registry, "Prefix");
    add<PstfixActionTreeNode>(registry, "Pstfix");
    add<ReplaceActionTreeNode>(registry, "Replace");
    add<InsertActionTreeNode>(registry, "Insert");
    add<SubStrActionTreeNode>(registry, "SubStr");
    add<ToUpperActionTreeNode>(registry, "ToUpper");
    add<ToLowerActionTreeNode>(registry, "ToLower");
}

void ValueActions::ensureRegistered()
{
    static std::once_flag once;
    std::call_once(once, [] { registerAll(ActionRegistry::instance()); });
}
