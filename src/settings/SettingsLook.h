#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <Qt>

class Color;
class DesktopColorPicker;
class QComboBox;
class SampleTextField;
class QLabel;
class QLineEdit;
class QWidget;

// The controls the two settings windows share, made and filled alike.
namespace SettingsLook {

constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint |
                                         Qt::WindowCloseButtonHint;

// A combo box whose text can be typed but is never completed, added as a row or taken as a choice:
// only a row chosen from its list raises activated.
QComboBox* makeComboBox(QWidget* parent, const QString& name);
// A caption bold at 15 points, black where the window is light.
QLabel* makeHeading(QWidget* parent, const QString& name, const QString& text);
// A label in the window's standard font with a fixed text colour.
QLabel* makeLabel(QWidget* parent, const QString& name, const QString& text, QColor textColor);
// A one-line field, black on white in either appearance.
QLineEdit* makeTextField(QWidget* parent, const QString& name);

// Fills the rows, selects none and shows text; raises no selection change.
void fillComboBox(QComboBox* box, const QStringList& rows, const QString& text);
// "default", then "1" to largest.
QStringList sizeRows(const QString& defaultRow, int largest);
// The size a row of the size list stands for: 0 for the default row (letter case ignored).
float sizeOfRow(const QString& row, const QString& defaultRow);

// The font list's or the size list's chosen row shown on the sample; nothing when no row is chosen.
void showChosenFont(const QComboBox* box, SampleTextField* sample, const QString& sampleText);
void showChosenSize(const QComboBox* box, SampleTextField* sample, const QString& defaultRow,
                    const QString& sampleText);
// Fills the size list and shows size, or the default row for 0.
void fillSizeMenu(QComboBox* box, qint64 size, const QString& defaultRow, int largest);

// Opens the picker's colour panel on a start colour, where both windows ask for it.
void showColorPanel(DesktopColorPicker& picker, const Color& start, const QString& title);

// A label's height: its design height, or its text's height where that is more.
int fittedHeight(const QLabel* label, int designHeight);

} // namespace SettingsLook
