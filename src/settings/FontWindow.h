#pragma once

#include "app/FormatDesc.h"
#include "platform/Color.h"
#include "settings/customColorPicker.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <map>
#include <memory>

class DesktopRectangle;
class QComboBox;
class QLabel;
class QPushButton;
class SampleTextField;

// The modal "Font" dialog of an analysis window's results viewer: a font list, a size list, a
// sample text and two colour swatches, all starting from the main window's log view. Only OK
// writes, into the caller's own record: the sample's font name and whole-number size and the two
// swatch colours. Cancel, Escape and the close box leave the record as it was.
class FontWindow : public QDialog
{
    Q_OBJECT
public:
    static inline const QString kTitle = QStringLiteral("Font");
    static inline const QString kSampleText = QStringLiteral("Hello there");
    static inline const QString kDefaultRow = QStringLiteral("default");
    static inline const QString kForeTitle = QStringLiteral("Select foreground text color");
    static inline const QString kBackTitle = QStringLiteral("Select background text color");
    static constexpr int kLargestListedSize = 40;

    // Keeps the record, then builds the window and its controls. A null record is kept too; OK
    // then fails before writing anything.
    explicit FontWindow(std::shared_ptr<FormatDesc> record, QWidget* parent = nullptr);
    ~FontWindow() override;

    // The one shared dialog, made without a record when there is none; never null.
    static FontWindow* instance();
    // The shared dialog if one exists.
    static FontWindow* existingInstance();

    // Shows a dialog on the record modally; true when it was closed with OK (only then is the
    // record filled).
    static bool chooseFormat(FormatDesc& format);
    // Makes the Font command of every analysis window opened from now on show this dialog.
    static void installInAnalysisWindow();

    // The record that OK fills; shared with the caller.
    std::shared_ptr<FormatDesc> formatDesc;
    // Whether OK closed the dialog.
    bool accepted() const { return mAccepted; }

    // Window and control set-up.
    void Layout();
    void CreateControls();
    void _CreateControls0();

    // Controls, found by name at every call.
    QComboBox* fontMenu() const;
    QLabel* fontLabel() const;
    QLabel* sizeLabel() const;
    QComboBox* sizeMenu() const;
    SampleTextField* exampleText() const;
    QPushButton* okButton() const;
    QPushButton* cancelButton() const;
    customColorPicker* foreColorPicker() const;
    QPushButton* foreColorButton() const;
    QPushButton* backColorButton() const;
    QLabel* foreColorLabel() const;
    QLabel* backColorLable() const;
    DesktopRectangle* foreColorRect() const;
    DesktopRectangle* backColorRect() const;
    customColorPicker* backColorPicker() const;

    // Handlers.
    void fontMenu_Opening(QComboBox* box);
    void fontMenu_SelectionChanged(QComboBox* box);
    void sizeMenu_Opening(QComboBox* box);
    void sizeMenu_SelectionChanged(QComboBox* box);
    void exampleText_Opening(SampleTextField* field);
    void okButton_Pressed();
    void cancelButton_Pressed();
    void foreColorPicker_ColorSelected(customColorPicker& picker, const Color& color);
    void foreColorButton_Opening(QPushButton* button);
    void foreColorButton_Pressed();
    void backColorButton_Opening(QPushButton* button);
    void backColorButton_Pressed();
    void backColorPicker_ColorSelected(customColorPicker& picker, const Color& color);
    void Event_Opening();

    // Runs the opening handlers now unless they have run; the first show runs them too.
    void ensureOpened();

    // A swatch's colour as the dialog holds it.
    static Color swatchColor(const DesktopRectangle* swatch);

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    FontWindow(); // the shared instance, without a record
    void build();
    customColorPicker* picker(const QString& name) const;
    std::shared_ptr<customColorPicker> addPicker(const QString& name);

    std::map<QString, std::shared_ptr<customColorPicker>> mPickers;
    bool mOpened = false;
    bool mAccepted = false;
};
