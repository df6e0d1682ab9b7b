/*
 * Edits private copies of the log view's font name, size and four colours. The constructor fills
 * the copies from the shared preferences state, the colour buttons change only the copies, and OK
 * writes them back through LogViewPreferences and saves. Cancel just closes, so there is nothing
 * to undo. One index from 0 to 3 ties a caption, a colour and a button together.
 */
#include "logview/LogViewOptionsDialog.h"

#include "app/MainWindowPreferencesState.h"
#include "logview/LogViewPreferences.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/ModalService.h"

#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSpinBox>

const QString LogViewOptionsDialog::kTitle = QStringLiteral("Log View Font and Colours");

namespace {

// Same order as mColours and as the arguments of LogViewPreferences::setColors; a change of order
// here must be made in all three.
const char* const kColourCaptions[4] = {"Text (light)", "Background (light)", "Text (dark)",
                                        "Background (dark)"};

} // namespace

LogViewOptionsDialog::LogViewOptionsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("LogViewOptionsDialog"));
    setWindowTitle(kTitle);
    const MainWindowPreferencesState& prefs = *MainWindowPreferencesState::getInstance();
    mColours[0] = prefs.logViewFontLMFColor;
    mColours[1] = prefs.logViewFontLMBColor;
    mColours[2] = prefs.logViewFontDMFColor;
    mColours[3] = prefs.logViewFontDMBColor;

    auto* form = new QFormLayout(this);
    mFont = new QFontComboBox(this);
    mFont->setObjectName(QStringLiteral("fontCombo"));
    mFontName = prefs.logViewFontName;
    mFont->setCurrentFont(QFont(prefs.logViewFontName));
    // Connected after setCurrentFont, so that filling in the stored font does not count as the
    // user's choice.
    guardedConnect(mFont, &QFontComboBox::currentFontChanged, this,
                   QStringLiteral("LogViewOptionsDialog::fontChosen"), [this]() { mFontChosen = true; });
    form->addRow(QStringLiteral("Font"), mFont);
    mSize = new QSpinBox(this);
    mSize->setObjectName(QStringLiteral("sizeSpin"));
    // A spin box shows its special text at its minimum, so "Default" stands for a size of 0.
    mSize->setRange(0, 200);
    mSize->setSpecialValueText(QStringLiteral("Default"));
    // Clamped as a 64-bit value before the cast, so a huge stored size cannot wrap in int. A
    // stored 500 shows as 200, and OK then saves 200.
    mSize->setValue(int(std::clamp<qint64>(prefs.logViewFontSize, 0, 200)));
    form->addRow(QStringLiteral("Size"), mSize);
    // The lambda captures the index by value, so each button keeps its own colour slot after the
    // loop ends.
    for (int which = 0; which < 4; ++which) {
        mColourButtons[which] = new QPushButton(this);
        guardedConnect(mColourButtons[which], &QPushButton::clicked, this,
                       QStringLiteral("LogViewOptionsDialog::chooseColour"),
                       [this, which]() { chooseColour(which); });
        form->addRow(QString::fromLatin1(kColourCaptions[which]), mColourButtons[which]);
        showColour(which);
    }
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);
    form->addRow(buttons);
    guardedConnect(ok, &QPushButton::clicked, this, &LogViewOptionsDialog::okButton_Pressed,
                   QStringLiteral("LogViewOptionsDialog::okButton_Pressed"));
    guardedConnect(cancel, &QPushButton::clicked, this, &LogViewOptionsDialog::cancelButton_Pressed,
                   QStringLiteral("LogViewOptionsDialog::cancelButton_Pressed"));
}

void LogViewOptionsDialog::showColour(int which)
{
    // The caption stays readable on its own colour: black has lightness 0 and gets white text,
    // white has 255 and gets black text.
    const QColor colour = mColours[which].toQColor();
    mColourButtons[which]->setText(colour.name());
    mColourButtons[which]->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                                             .arg(colour.name(), colour.lightness() < 128
                                                                     ? QStringLiteral("white")
                                                                     : QStringLiteral("black")));
}

void LogViewOptionsDialog::chooseColour(int which)
{
    // The picker works on a copy, so the slot and its button change only when it returns true.
    Color chosen = mColours[which];
    if (ModalService::instance().selectColor(this, chosen, QString::fromLatin1(kColourCaptions[which]))) {
        mColours[which] = chosen;
        showColour(which);
    }
}

void LogViewOptionsDialog::okButton_Pressed()
{
    const QString name = mFontChosen ? mFont->currentFont().family() : mFontName;
    // setFont and setColors only change the state in memory; save() comes after both so that it
    // writes the new values.
    LogViewPreferences::setFont(name, mSize->value());
    LogViewPreferences::setColors(mColours[0], mColours[1], mColours[2], mColours[3]);
    LogViewPreferences::save();
    accept();
}

void LogViewOptionsDialog::cancelButton_Pressed()
{
    reject();
}
