#include "actions/ValueActions.h"

#include "actions/ANDActionTreeNode.h"
#include "actions/B2DActionTreeNode.h"
#include "actions/B2HActionTreeNode.h"
#include "actions/D2BActionTreeNode.h"
#include "actions/D2HActionTreeNode.h"
#include "actions/H2BActionTreeNode.h"
#include "actions/H2DActionTreeNode.h"
#include "actions/InsertActionTreeNode.h"
#include "actions/LSFTActionTreeNode.h"
#include "actions/MathActionTreeNode.h"
#include "actions/ORActionTreeNode.h"
#include "actions/PrefixActionTreeNode.h"
#include "actions/PstfixActionTreeNode.h"
#include "actions/RSFTActionTreeNode.h"
#include "actions/ReplaceActionTreeNode.h"
#include "actions/SubStrActionTreeNode.h"
#include "actions/ToLowerActionTreeNode.h"
#include "actions/ToUpperActionTreeNode.h"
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
