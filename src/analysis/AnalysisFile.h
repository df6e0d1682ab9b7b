#pragma once

#include "analysis/AnalysisTreeConverter.h"
#include "analysis/RegexWindowState.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>
#include <utility>

class macroNode;

// Everything a saved analysis puts into a window, built completely before the window is touched.
struct LoadedAnalysis
{
    AnalysisTree tree;
    std::shared_ptr<VarTableState> variables;
    // The file's macros, in file order, each with its rebuilt action tree.
    QList<std::shared_ptr<macroNode>> macros;
    // The messages of the patterns that did not compile, in tree order; the searches load all the same.
    QStringList compileErrors;
    // What the file holds that this version does not know, a line each saying what and where, in
    // file order. Unknown action records stay in the trees and are saved back as read.
    QStringList unknownRecords;
    // The unread elements that belong to no node of the tree, each saying where; saving drops them.
    // Those of the file itself and its variables, and those of each macro with the macro's name.
    QStringList unreadElementsOfFile;
    QList<std::pair<QString, QString>> unreadElementsOfMacros;
};

// Saved analysis files: writing one whole or not at all, and reading one into fresh objects.
class AnalysisFile
{
public:
    static inline const QString kDefaultFileName = QStringLiteral("searchdetails.xml");

    // The document of a state; throws SerializationException for a text XML cannot hold.
    static QByteArray toXml(const RegexWindowState& state);
    // Writes through a temporary file that replaces the old one only when complete; throws
    // IOException (the old file stays as it was) or SerializationException (nothing written).
    static void write(const RegexWindowState& state, const QString& path);

    // Reads a file into a new record; throws for an unreadable, malformed or foreign file.
    static std::shared_ptr<RegexWindowState> read(const QString& path);
    static std::shared_ptr<RegexWindowState> parse(const QByteArray& text);

    // Rebuilds the analysis of a record, noting what of it this version does not know. Throws,
    // naming what is missing, when the record has no analysis tree, no variable list, a macro
    // without its action tree, or a search that cannot be rebuilt; a file without macros is fine.
    static LoadedAnalysis build(const RegexWindowState& state, const ActionTreeNode::List& prototypes);
};
