#pragma once

#include "model/RegexTreeNode.h"
#include "platform/Reflection.h"
#include "vars/MacroTableState.h"
#include "vars/VarTableState.h"
#include "xmlser/UnreadElements.h"

#include <QString>
#include <memory>

namespace XmlSerialization {
class XmlSerializer;
}

// The root record of a saved analysis file, root element "RegexWindowState": the analysis tree,
// the variables, the macros and two run totals that are written as 0 and never read.
class RegexWindowState : public Reflection::Reflectable, public XmlSerialization::UnreadElements
{
public:
    static inline const QString kRootName = QStringLiteral("RegexWindowState");

    std::shared_ptr<MacroTableState> macroState;
    std::shared_ptr<RegexTreeNode> regexState;
    qint64 totalActionOps = 0;
    qint64 totalRegexOps = 0;
    std::shared_ptr<VarTableState> varTableState;

    // Describes every record of the file to the reflection registry, once; the element names and
    // their order are those of the saved file.
    static void registerRecords();
    // Registers the record classes with a serializer that is about to read a file.
    static void addKnownClasses(XmlSerialization::XmlSerializer& serializer);
};
