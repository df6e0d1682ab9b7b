#pragma once

#include "platform/Color.h"

#include <QDialog>

class QFontComboBox;
class QPushButton;
class QSpinBox;

// The log view's font and colours, edited and saved with the preferences, while the full
// preferences window is not part of the build: OK saves, and every open view follows.
class LogViewOptionsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LogViewOptionsDialog(QWidget* parent = nullptr);

    static const QString kTitle;

    QFontComboBox* fontCombo() const { return mFont; }
    QSpinBox* sizeSpin() const { return mSize; }
    // The colours as chosen so far: light text, light background, dark text, dark background.
    Color colour(int which) const { return mColours[which]; }
    void chooseColour(int which);

    void okButton_Pressed();
    void cancelButton_Pressed();

private:
    void showColour(int which);

    QFontComboBox* mFont;
    QSpinBox* mSize;
    QPushButton* mColourButtons[4];
    Color mColours[4];
    // The stored name stays unless the user picks a font: the list shows aliases resolved.
    QString mFontName;
    bool mFontChosen = false;
};
