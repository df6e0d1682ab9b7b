#pragma once

#include <QtGlobal>

class ScintillaControlMBS;

namespace Utils {
// How far the caret stands from the start of its line, in the editor's own positions (bytes of
// its text: "é" counts 2, a tab 1). Throws NilObjectException without a control.
qint64 GetCaretInLine(const ScintillaControlMBS* control);
} // namespace Utils
