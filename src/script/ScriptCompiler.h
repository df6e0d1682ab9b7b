#pragma once

#include "script/ScriptLexer.h"
#include "script/ScriptProgram.h"

#include <memory>

class ScriptContext;

// Turns lexed source into a program: parses, resolves every name to a slot or member, checks the
// types, and collects compiler errors with their codes. The result does not depend on the values
// of the numeric literals, only on their types, so it can serve every source of one skeleton.
class ScriptCompiler
{
public:
    static std::shared_ptr<ScriptProgram> compile(const QString& source, const ScriptLexer::Result& lexed,
                                                  const ScriptContext* context);
};
