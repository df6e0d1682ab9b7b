#pragma once

#include "app/FormatDesc.h"
#include "platform/Color.h"
#include "settings/ButtonAssocColorPicker.h"
#include "settings/ControlLookup.h"

#include <QDialog>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

class DesktopRectangle;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class SampleTextField;

// The modal "Preferences" dialog: the pages "Viewer", "Regex" and "Font" show the shared
// preferences. OK stores every value as it stands, a number field's text read as a whole number
// whatever it holds, telling the views that follow the preferences when it stores the statistics
// switch, and saves the file, telling them again. An analysis tree colour is stored when it is picked;
// every other change stays in the dialog until OK, and Cancel, Escape and the close box drop it.
class PreferencesWindow : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Preferences");
    static inline const QString kSampleText = QStringLiteral("Hello there");
    static inline const QString kDefaultRow = QStringLiteral("default");
    static inline const QString kPageCaptions[3] = {QStringLiteral("Viewer"), QStringLiteral("Regex"),
                                                    QStringLiteral("Font")};
    static inline const QString kSaveFailedMessage = QStringLiteral("The preferences could not be saved: ");
    static constexpr int kLargestListedSize = 40;

    PreferencesWindow();
    ~PreferencesWindow() override;

    // Makes Edit > Preferences of the main window open this dialog.
    static void installInMainWindow();
    // Shows a new dialog modally, filled afresh from the preferences.
    static void showPreferences();

    // Every colour picker this dialog opened, in the order of opening.
    std::vector<std::shared_ptr<ButtonAssocColorPicker>> colorPickers;
    // The colour a key's swatch shows: the stored one for the analysis tree's colours, which are
    // stored when picked, and for the log view's the one OK will store.
    Color pendingColor(const QString& key) const;

    // Window and control set-up.
    void Layout();
    void CreateControls();
    void _CreateControls0();
    void _CreateControls1();

    // Controls, found by name at every call.
    QPushButton* okButton() const;
    QPushButton* cancelButton() const;
    QTabWidget* PreferencesTabPanel() const;
    DesktopRectangle* Rectangle1() const;
    QToolButton* lightModeGoodResultButton() const;
    QToolButton* lightModeErrorResultButton() const;
    QToolButton* lightModeNoResultButton() const;
    QToolButton* darkModeGoodResultButton() const;
    QToolButton* darkModeErrorResultButton() const;
    QToolButton* darkModeNoResultButton() const;
    QLineEdit* BufferSizeTextField() const;
    QLineEdit* EndThresholdTextField() const;
    QLineEdit* ViewerEllipsisTextField() const;
    QLineEdit* RegexEllipsisTextField() const;
    QCheckBox* showRegexStatsCheckbox() const;
    QComboBox* fontMenu() const;
    QComboBox* sizeMenu() const;
    SampleTextField* exampleText() const;
    QToolButton* lmForeColorButton() const;
    QToolButton* lmBackColorButton() const;
    QToolButton* dmForeColorButton() const;
    QToolButton* dmBackColorButton() const;
    QLineEdit* LinuxTreeFontMultTextField() const;
    QCheckBox* LinuxTreeLinesEnableCheckBox() const;
    // Any control by its name, as its kind.
    template <typename T> T* control(const QString& name) const;

    // Handlers.
    void okButton_Pressed();
    void cancelButton_Pressed();
    void PreferencesTabPanel_PanelChanged();
    // A colour swatch's two events, for the swatch of any of the ten colour keys.
    void swatch_Opening(const QString& key);
    void swatch_Pressed(const QString& key);
    void fontMenu_Opening(QComboBox* box);
    void fontMenu_SelectionChanged(QComboBox* box);
    void sizeMenu_Opening(QComboBox* box);
    void sizeMenu_SelectionChanged(QComboBox* box);
    void exampleText_Opening(SampleTextField* field);
    void Event_Closing();
    void Event_Opening();

    // A new picker bound to the key and to this dialog, kept in colorPickers.
    std::shared_ptr<ButtonAssocColorPicker> createColorPicker(const QString& key);
    // A colour a picker reports: it becomes the key's pending colour and repaints its swatch.
    void handleColorSelection(const Color& color, const QString& key);

    // Runs the opening handlers now unless they have run; the first show runs them too.
    void ensureOpened();
    // Whether OK stored and saved the preferences.
    bool saved() const { return mSaved; }

public slots:
    void reject() override;
    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void createControl(int index);
    void closeColorPanels();
    void showPage(int page);
    QWidget* swatchOf(const QString& key) const;

    QHash<QString, Color> mPendingColors;
    bool mOpened = false;
    bool mSaved = false;
};

template <typename T> T* PreferencesWindow::control(const QString& name) const
{
    return ControlLookup::find<T>(this, name);
}
