/*
 * Binds the record classes of a saved analysis to their XML names through a process-wide
 * reflection registry. Preparing a serializer with addKnownClasses runs registerRecords first, so
 * code about to read a file needs only that one call.
 */
#include "analysis/RegexWindowState.h"

#include "model/MacroTableConverter.h"
#include "xmlser/SerializeAttributes.h"
#include "xmlser/XmlSerializer.h"

#include <mutex>

void RegexWindowState::registerRecords()
{
    static std::once_flag once;
    // Windows may get here repeatedly or from several threads: later callers wait for the first to
    // finish, then skip the body. If the body throws, the flag stays unset and the next call runs
    // it again.
    std::call_once(once, [] {
        // The variable, macro and action records describe themselves.
        VarTableState::registerRecords();
        MacroTableConverter::registerRecords();
        // The quoted names are the file format, so renaming a C++ member must leave its string
        // alone. subExpressions holds further RegexTreeNode records, which lets one description
        // cover a tree of any depth.
        Reflection::ClassBuilder<RegexTreeNode>(QStringLiteral("RegexTreeNode"))
            .property(QStringLiteral("actionDetails"), &RegexTreeNode::actionDetails)
            .property(QStringLiteral("replaceDetails"), &RegexTreeNode::replaceDetails)
            .property(QStringLiteral("searchDetails"), &RegexTreeNode::searchDetails)
            .property(QStringLiteral("searchType"), &RegexTreeNode::searchType)
            .property(QStringLiteral("subExpressions"), &RegexTreeNode::subExpressions,
                      {XmlSerialization::SerializeArrayElementName(QStringLiteral("RegexTreeNode"))})
            .property(QStringLiteral("summary"), &RegexTreeNode::summary)
            .commit();
        Reflection::ClassBuilder<RegexWindowState>(QStringLiteral("RegexWindowState"))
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
    // The descriptions go in before any class is named to the serializer.
    registerRecords();
    serializer.AddKnownClass<RegexWindowState>();
    serializer.AddKnownClass<VarTableState>();
    serializer.AddKnownClass<VarDescriptor>();
    serializer.AddKnownClass<RegexTreeNode>();
    serializer.AddKnownClass<SimpleActionNode>();
    serializer.AddKnownClass<MacroTableState>();
}
