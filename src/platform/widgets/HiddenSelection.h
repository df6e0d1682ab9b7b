#pragma once

#include <QColor>
#include <QPalette>
#include <QWidget>

// Without the focus a text control draws its selection in the palette's inactive highlight: made
// the control's own background and text colours, the selection stays but is not seen until the
// focus comes back. Called after the control's own colours are set. An area that takes styled
// text (DesktopTextArea) takes its selection off instead, as one colour would cover the styles.
inline void hideSelectionWithoutFocus(QWidget* control, const QColor& background, const QColor& text)
{
    QPalette palette = control->palette();
    palette.setColor(QPalette::Inactive, QPalette::Highlight, background);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    control->setPalette(palette);
}
