#include "analysis/RegexWindowState.h"

#include "xmlser/SerializeAttributes.h"
#include "xmlser/XmlSerializer.h"

#include <mutex>

void RegexWindowState::registerRecords()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using XmlSerialization::SerializeArrayElementName;
        // The full names keep these records apart from the live classes of the same short name.
        Reflection::ClassBuilder<SimpleActionNode>(QStringLiteral("Saved.SimpleActionNode"))
            .property(QStringLiteral("name"), &SimpleActionNode::name)
            .property(QStringLiteral("subNodes"), &SimpleActionNode::subNodes)
            .property(QStringLiteral("type"), &SimpleActionNode::type)
            .property(QStringLiteral("value"), &SimpleActionNode::value)
            .commit();
        Reflection::ClassBuilder<RegexTreeNode>(QStringLiteral("Saved.RegexTreeNode"))
            .property(QStringLiteral("actionDetails"), &RegexTreeNode::actionDetails)
            .property(QStringLiteral("replaceDetails"), &RegexTreeNode::replaceDetails)
            .property(QStringLiteral("searchDetails"), &RegexTreeNode::searchDetails)
            .property(QStringLiteral("searchType"), &RegexTreeNode::searchType)
            .property(QStringLiteral("subExpressions"), &RegexTreeNode::subExpressions,
                      {SerializeArrayElementName(QStringLiteral("RegexTreeNode"))})
            .property(QStringLiteral("summary"), &RegexTreeNode::summary)
            .commit();
        Reflection::ClassBuilder<SavedVarDescriptor>(QStringLiteral("Saved.VarDescriptor"))
            .property(QStringLiteral("name"), &SavedVarDescriptor::name)
            .property(QStringLiteral("scope"), &SavedVarDescriptor::scope)
            .property(QStringLiteral("type"), &SavedVarDescriptor::type)
            .property(QStringLiteral("value"), &SavedVarDescriptor::value)
            .commit();
        Reflection::ClassBuilder<SavedVarTableState>(QStringLiteral("Saved.VarTableState"))
            .property(QStringLiteral("varList"), &SavedVarTableState::varList)
            .commit();
        Reflection::ClassBuilder<SavedMacroNode>(QStringLiteral("Saved.macroSimpleNode"))
            .property(QStringLiteral("name"), &SavedMacroNode::name)
            .property(QStringLiteral("node"), &SavedMacroNode::node)
            .commit();
        Reflection::ClassBuilder<SavedMacroTableState>(QStringLiteral("Saved.MacroTableState"))
            .property(QStringLiteral("macros"), &SavedMacroTableState::macros)
            .commit();
        Reflection::ClassBuilder<RegexWindowState>(QStringLiteral("Saved.RegexWindowState"))
            .property(QStringLiteral("macroState"), &RegexWindowState::macroState)
            .property(QStringLiteral("regexState"), &RegexWindowState::regexState)
            .property(QStringLiteral("totalActionOps"), &RegexWindowState::totalActionOps)
            .property(QStringLiteral("totalRegexOps"), &RegexWindowState::totalRegexOps)
            .property(QStringLiteral("varTableState"), &RegexWindowState::varTableState)
            .commit();
    });
}

void RegexWindowState::addKnownClasses(XmlSerialization::XmlSerializer& serializer)
{
    registerRecords();
    serializer.AddKnownClass<RegexWindowState>();
    serializer.AddKnownClass<SavedVarTableState>();
    serializer.AddKnownClass<SavedVarDescriptor>();
    serializer.AddKnownClass<RegexTreeNode>();
    serializer.AddKnownClass<SimpleActionNode>();
    serializer.AddKnownClass<SavedMacroTableState>();
}
