#pragma once

// For tests, which show that every way of the file scan gives the same hits: the ways the patterns
// compiled from now on may take (needles, a whole chunk at once, every line on its own).
enum class ScanWays { Any, NeedlesOrLines, ChunkOrLines, LineByLine };

void setScanWaysForTests(ScanWays ways);
ScanWays scanWaysForTests();
