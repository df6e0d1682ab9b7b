#pragma once

#include <QString>

class QComboBox;

// The sides the insert and substring dialogs count positions from.
namespace SideRows {

inline const QString kLeft = QStringLiteral("Left");
inline const QString kRight = QStringLiteral("Right");

// Appends "Left" and "Right" and keeps the box's text, with no row chosen: the record's side
// is shown as its text, whether or not it is a row.
void fill(QComboBox* box);

} // namespace SideRows
