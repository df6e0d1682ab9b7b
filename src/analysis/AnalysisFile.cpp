#include "analysis/AnalysisFile.h"

#include "model/MappingTreeConverter.h"
#include "model/UnknownRecords.h"
#include "platform/Exceptions.h"
#include "vars/MacroTable.h"
#include "xmlser/XmlDocument.h"
#include "xmlser/XmlSerializer.h"

using XmlSerialization::XmlDocument;
using XmlSerialization::XmlSerializer;

QByteArray AnalysisFile::toXml(const RegexWindowState& state)
{
    RegexWindowState::registerRecords();
    XmlSerializer serializer;
    return serializer.Serialize(&state, RegexWindowState::kRootName)->toXml();
}

void AnalysisFile::write(const RegexWindowState& state, const QString& path)
{
    RegexWindowState::registerRecords();
    XmlSerializer serializer;
    // The whole document exists before the file is opened, so a refused text writes nothing.
    std::unique_ptr<XmlDocument> document = serializer.Serialize(&state, RegexWindowState::kRootName);
    document->saveFile(path);
}

std::shared_ptr<RegexWindowState> AnalysisFile::read(const QString& path)
{
    std::unique_ptr<XmlDocument> document = XmlDocument::loadFile(path);
    XmlSerializer serializer;
    RegexWindowState::addKnownClasses(serializer);
    return serializer.DeSerializeNew<RegexWindowState>(RegexWindowState::kRootName, document.get());
}

std::shared_ptr<RegexWindowState> AnalysisFile::parse(const QByteArray& text)
{
    std::unique_ptr<XmlDocument> document = XmlDocument::parse(text);
    XmlSerializer serializer;
    RegexWindowState::addKnownClasses(serializer);
    return serializer.DeSerializeNew<RegexWindowState>(RegexWindowState::kRootName, document.get());
}

LoadedAnalysis AnalysisFile::build(const RegexWindowState& state, const ActionTreeNode::List& prototypes)
{
    LoadedAnalysis loaded;
    // What belongs to no node of the tree is noted here, in file order, each after its place.
    const auto noteFound = [&loaded](const UnknownRecords& found, const QString& place) {
        UnknownRecords placed;
        placed.append(found, place);
        loaded.unknownRecords.append(placed.found);
        loaded.unreadElementsOfFile.append(placed.unreadElements);
    };
    const auto noteElements = [&noteFound](const QStringList& entries, const QString& place) {
        UnknownRecords found;
        found.addElements(entries);
        noteFound(found, place);
    };
    noteElements(state.unreadElements, QStringLiteral("The analysis file: "));
    loaded.tree = AnalysisTreeConverter::fromRecords(state.regexState.get(), prototypes,
                                                     &loaded.compileErrors, &loaded.unknownRecords);
    if (!state.varTableState)
        throw NilObjectException(
            QStringLiteral("The file holds no variable list (its varTableState is empty)"));
    noteElements(state.varTableState->unreadElements, QStringLiteral("The variables: "));
    for (const auto& variable : state.varTableState->varList)
        if (variable)
            noteElements(variable->unreadElements,
                         QStringLiteral("The variable \"%1\": ").arg(variable->name));
    // A fresh record read from the file: its descriptors belong to no table yet.
    loaded.variables = state.varTableState;
    if (state.macroState) {
        noteElements(state.macroState->unreadElements, QStringLiteral("The macros: "));
        for (const auto& macro : state.macroState->macros) {
            if (!macro)
                continue;
            if (!macro->node)
                throw NilObjectException(
                    QStringLiteral("The macro \"%1\" has no action tree (its node is empty)")
                        .arg(macro->name));
            UnknownRecords found;
            found.addElements(macro->unreadElements);
            // A failure while a node is rebuilt reaches the load as it was raised.
            loaded.macros.append(MacroTable::makeMacro(
                macro->name, MappingTreeConverter::fromSaved(*macro->node, prototypes, &found)));
            UnknownRecords placed;
            placed.append(found, QStringLiteral("The macro \"%1\": ").arg(macro->name));
            loaded.unknownRecords.append(placed.found);
            for (const QString& line : placed.unreadElements)
                loaded.unreadElementsOfMacros.append({macro->name, line});
        }
    }
    return loaded;
}
