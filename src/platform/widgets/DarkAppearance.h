#pragma once

#include <optional>

class QPalette;

// Whether the system shows the dark appearance. Qt 6.4 has no colour-scheme API, so this reads the
// application palette: a window background darker than its text means dark.
namespace DarkAppearance {
bool isDarkMode();
// The heuristic itself, for a given palette.
bool isDarkPalette(const QPalette& palette);
// Forces the answer (tests, or a user override); std::nullopt returns to the palette.
void setOverride(std::optional<bool> dark);
} // namespace DarkAppearance
