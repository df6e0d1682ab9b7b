/*
 * Works out where the caret stands within its line from three lookups on the control, keeping no
 * state.
 */
#include "scripteditor/Utils.h"

#include "platform/Exceptions.h"
#include "scripteditor/ScintillaControlMBS.h"

namespace Utils {

qint64 GetCaretInLine(const ScintillaControlMBS* control)
{
    if (!control)
        throw NilObjectException(QStringLiteral("Utils.GetCaretInLine has no code editor"));
    const qint64 position = control->Position();
    const qint64 line = control->LineFromPosition(position);
    // Caret at 125, line start at 120: the answer is 5.
    return position - control->LineStart(line);
}

} // namespace Utils
