#pragma once

#include "model/RegexTreeNode.h"
#include "platform/Reflection.h"

#include <QList>
#include <QString>
#include <memory>

namespace XmlSerialization {
class XmlSerializer;
}

// The saved form of one variable: the four texts of a VarDescriptor.
class SavedVarDescriptor : public Reflection::Reflectable
{
public:
    QString name = QStringLiteral("undef");
    QString scope = QStringLiteral("undef");
    QString type = QStringLiteral("undef");
    QString value = QStringLiteral("undef");
};

// The saved variables ("varTableState").
class SavedVarTableState : public Reflection::Reflectable
{
public:
    QList<std::shared_ptr<SavedVarDescriptor>> varList;
};

// One saved macro: its name and its action tree.
class SavedMacroNode : public Reflection::Reflectable
{
public:
    QString name;
    std::shared_ptr<SimpleActionNode> node;
};

// The saved macros ("macroState").
class SavedMacroTableState : public Reflection::Reflectable
{
public:
    QList<std::shared_ptr<SavedMacroNode>> macros;
};

// The root record of a saved analysis file, root element "RegexWindowState": the analysis tree,
// the variables, the macros and two run totals that are written as 0 and never read.
class RegexWindowState : public Reflection::Reflectable
{
public:
    static inline const QString kRootName = QStringLiteral("RegexWindowState");

    std::shared_ptr<SavedMacroTableState> macroState;
    std::shared_ptr<RegexTreeNode> regexState;
    qint64 totalActionOps = 0;
    qint64 totalRegexOps = 0;
    std::shared_ptr<SavedVarTableState> varTableState;

    // Describes the records to the reflection registry, once; the element names and their order
    // are those of the saved file.
    static void registerRecords();
    // Registers the record classes with a serializer that is about to read a file.
    static void addKnownClasses(XmlSerialization::XmlSerializer& serializer);
};
