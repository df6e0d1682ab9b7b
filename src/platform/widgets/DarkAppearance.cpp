/*
 * Answers whether the application looks dark: a forced value wins, no application object means
 * false, and otherwise the palette decides.
 */
#include "platform/widgets/DarkAppearance.h"

#include <QGuiApplication>
#include <QPalette>

namespace DarkAppearance {

namespace {
std::optional<bool>& forced()
{
    static std::optional<bool> value;
    return value;
}
} // namespace

bool isDarkPalette(const QPalette& palette)
{
    const int window = palette.color(QPalette::Active, QPalette::Window).lightness();
    const int text = palette.color(QPalette::Active, QPalette::WindowText).lightness();
    // Lightness runs from 0 to 255: a window of 150 under text of 255 still counts as light.
    return window < text && window < 128;
}

bool isDarkMode()
{
    if (forced())
        return *forced();
    if (!qGuiApp)
        return false;
    return isDarkPalette(QGuiApplication::palette());
}

void setOverride(std::optional<bool> dark)
{
    forced() = dark;
}

} // namespace DarkAppearance
