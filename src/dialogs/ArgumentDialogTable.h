#pragma once

#include "dialogs/ArgumentDialog.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <span>

class MacroTable;

// What opening an argument dialog may need besides the record.
struct ArgumentDialogContext
{
    // The analysis window's macros, offered by the macro dialog.
    std::shared_ptr<MacroTable> macroTable;
    // The search pattern as typed, whose groups the capture-group dialog offers.
    QString patternText;
};

using ArgumentDialogOpener = std::unique_ptr<ArgumentDialog> (*)(std::shared_ptr<OperationDescriptor> record,
                                                                 const ArgumentDialogContext& context);

// One action kind with an argument dialog: the keyword its node texts begin with and how its
// dialog is made. The caller shows the dialog, tests valid and builds the node text.
struct ArgumentDialogKind
{
    const char* keyword;
    ArgumentDialogOpener open;
};

// Every kind with an argument dialog, in the order an edit tests a node's text against the
// keywords; "$" stands for the capture-group nodes.
std::span<const ArgumentDialogKind> argumentDialogKinds();

// The kind whose keyword the node text begins with (letter case ignored), or nullptr.
const ArgumentDialogKind* argumentDialogKindFor(QStringView nodeText);
