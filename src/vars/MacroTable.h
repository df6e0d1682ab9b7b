#pragma once

#include "vars/NoCaseDictionary.h"

#include <QString>
#include <memory>

class ActionTreeNode;

// One macro: its name and its action tree, whose root a macro editor names "Mappings".
class macroNode
{
public:
    QString name;
    std::shared_ptr<ActionTreeNode> node;
};

// The named macros of one analysis window. Its users work on the dictionary directly; every writer
// keeps the key of an entry equal to its macro's name. The macro editor stores a new tree for a
// macro after each edit rather than changing the stored one, and the macro action compiles a
// macro once per stored tree; the dictionary's generation tells it when to look again.
// The tree conversions to and from the saved form are MacroTableConverter's (the model's).
class MacroTable
{
public:
    using Dictionary = NoCaseDictionary<macroNode>;

    MacroTable() = default;
    MacroTable(const MacroTable&) = delete;
    MacroTable& operator=(const MacroTable&) = delete;

    // Stores a macro under its own name, replacing one of that name.
    void storeMacro(const std::shared_ptr<macroNode>& macro);
    // A new macro entry under name holding tree.
    static std::shared_ptr<macroNode> makeMacro(const QString& name, std::shared_ptr<ActionTreeNode> tree);

    Dictionary macros;
};
