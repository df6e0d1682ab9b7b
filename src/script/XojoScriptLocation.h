#pragma once

// Where a compiler error stands: 1-based line and column of the offending token.
struct XojoScriptLocation
{
    int Line = 0;
    int Column = 0;
};
