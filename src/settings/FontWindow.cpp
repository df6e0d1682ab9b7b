/*
 * Builds the font dialog and carries values from the log view's format into its controls and from
 * there into a caller's record. build() creates each control under an object name, and the
 * accessors find it again by that name. The first show runs the opening handlers once, which read
 * MainViewFormat. From then on the sample field and the two swatches are the working state: list
 * choices go to the sample, picked colours go to a swatch's fill, and OK reads both back.
 */
#include "settings/FontWindow.h"

#include "analysis/RegexWindowFast.h"
#include "app/FontUtils.h"
#include "app/PreferenceTable.h"
#include "platform/Exceptions.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopRectangle.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/ModalService.h"
#include "platform/widgets/WindowPlacement.h"
#include "settings/ControlLookup.h"
#include "settings/MainViewFormat.h"
#include "settings/SampleTextField.h"
#include "settings/SettingsLook.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace {

// The window's design size; the controls' places below are given in it.
constexpr QSize kDesignSize(429, 231);

constexpr int kSwatchCornerSize = 16;

QPointer<FontWindow>& sharedInstance()
{
    // A QPointer turns null by itself when its dialog is destroyed, so a closed shared dialog is
    // never handed out again and instance() can tell that it must make a new one.
    static QPointer<FontWindow> window;
    return window;
}

// The dialog that hosts a picker, through the picker's own weak link.
FontWindow* dialogOf(const customColorPicker& picker)
{
    // Event_Opening sets this link. A colour that arrives while it is null throws here instead of
    // reaching a window that isn't there.
    QObject* host = picker.parent.data();
    if (!host)
        throw NilObjectException(QStringLiteral("The colour picker belongs to no open font dialog"));
    // qobject_cast gives null for any other QObject, so a wrong parent is reported separately from
    // a missing one.
    auto* dialog = qobject_cast<FontWindow*>(host);
    if (!dialog)
        throw IllegalCastException(QStringLiteral("The colour picker's parent is not a font dialog"));
    return dialog;
}

void fillSwatch(DesktopRectangle* swatch, const Color& color)
{
    if (!swatch)
        throw NilObjectException(QStringLiteral("No colour swatch"));
    // The fill is more than decoration: swatchColor reads it back as the chosen colour when OK is
    // pressed.
    swatch->FillColor = color.toQColor();
    swatch->update();
}

} // namespace

FontWindow::FontWindow(std::shared_ptr<FormatDesc> record, QWidget* parent)
    : QDialog(parent), formatDesc(std::move(record))
{
    build();
}

FontWindow::FontWindow() : QDialog(nullptr)
{
    // Set only for the shared dialog, which instance() creates with new. The dialog in
    // chooseFormat lives on the stack and must not be deleted by its own close.
    setAttribute(Qt::WA_DeleteOnClose);
    build();
}

FontWindow::~FontWindow() = default;

void FontWindow::build()
{
    // The thread check comes before any child widget is created, and centring comes last, once
    // Layout has set up the frame.
    UIThread::check(QStringLiteral("FontWindow"));
    setObjectName(QStringLiteral("FontWindow"));
    Layout();
    CreateControls();
    WindowPlacement::centerOnMainScreen(this);
}

FontWindow* FontWindow::instance()
{
    // Taken by reference so that the assignment below fills the static pointer. With a copy it
    // would stay null and every call would make another dialog.
    QPointer<FontWindow>& shared = sharedInstance();
    if (!shared)
        shared = new FontWindow();
    return shared;
}

FontWindow* FontWindow::existingInstance()
{
    return sharedInstance().data();
}

bool FontWindow::chooseFormat(FormatDesc& format)
{
    // The dialog fills this separate record, which is copied out only after OK. On any other way
    // of closing, the caller's format is never touched.
    auto record = std::make_shared<FormatDesc>();
    FontWindow dialog(record);
    ModalService::instance().showModal(&dialog);
    if (!dialog.accepted())
        return false;
    format = *record;
    return true;
}

void FontWindow::installInAnalysisWindow()
{
    // The hook ignores the analysis window it is given and passes on only the format. It captures
    // nothing, so it keeps no dialog alive between calls.
    RegexWindowFast::fontDialog = [](RegexWindowFast&, FormatDesc& format) { return chooseFormat(format); };
}

void FontWindow::Layout()
{
    setWindowTitle(kTitle);
    WindowPlacement::setUpFrame(this, SettingsLook::kWindowFlags, kDesignSize);
    setSizeGripEnabled(false);
}

void FontWindow::CreateControls()
{
    _CreateControls0();
}

void FontWindow::_CreateControls0()
{
    auto* layout = new AnchorLayout(this, kDesignSize);
    // Places are design coordinates, locked to the left and top edges. A label's height goes
    // through fittedHeight first, so the 16 given for the "Font" heading is only a starting value,
    // while the 22 given for a combo box is used as it is.
    const auto place = [layout](QWidget* control, int left, int top, int width, int height) {
        if (const auto* label = qobject_cast<QLabel*>(control))
            height = SettingsLook::fittedHeight(label, height);
        layout->place(control, left, top, width, height, AnchorLayout::kLeftTop);
    };

    auto* fontBox = SettingsLook::makeComboBox(this, QStringLiteral("fontMenu"));
    place(fontBox, 20, 48, 268, 22);
    // The activated signal comes only from a user's choice, so filling the list in
    // fontMenu_Opening does not run the selection handler.
    guardedConnect(fontBox, &QComboBox::activated, this,
                   QStringLiteral("FontWindow::fontMenu_SelectionChanged"),
                   [this, fontBox] { fontMenu_SelectionChanged(fontBox); });

    auto* fontCaption = SettingsLook::makeHeading(this, QStringLiteral("fontLabel"), QStringLiteral("Font"));
    place(fontCaption, 20, 20, 100, 16);
    auto* sizeCaption = SettingsLook::makeHeading(this, QStringLiteral("sizeLabel"), QStringLiteral("Size"));
    place(sizeCaption, 309, 20, 100, 16);

    auto* sizeBox = SettingsLook::makeComboBox(this, QStringLiteral("sizeMenu"));
    place(sizeBox, 309, 48, 100, 22);
    guardedConnect(sizeBox, &QComboBox::activated, this,
                   QStringLiteral("FontWindow::sizeMenu_SelectionChanged"),
                   [this, sizeBox] { sizeMenu_SelectionChanged(sizeBox); });

    auto* sample = new SampleTextField(this);
    sample->setObjectName(QStringLiteral("exampleText"));
    place(sample, 20, 116, 389, 61);

    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    // Enter presses OK. The other buttons have auto-default switched off, because a focused
    // auto-default button would take over as the dialog's default.
    ok->setDefault(true);
    ok->setAutoDefault(true);
    place(ok, 237, 189, 80, 22);
    guardedConnect(ok, &QPushButton::clicked, this, QStringLiteral("FontWindow::okButton_Pressed"),
                   [this] { okButton_Pressed(); });

    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setAutoDefault(false);
    place(cancel, 329, 189, 80, 22);
    guardedConnect(cancel, &QPushButton::clicked, this, QStringLiteral("FontWindow::cancelButton_Pressed"),
                   [this] { cancelButton_Pressed(); });

    std::shared_ptr<customColorPicker> forePicker = addPicker(QStringLiteral("foreColorPicker"));
    // The callback captures nothing and finds the dialog through the picker's parent. The downcast
    // holds because addPicker creates a customColorPicker and nothing else.
    forePicker->ColorSelected = [](DesktopColorPicker& picker, const Color& color) {
        auto& own = static_cast<customColorPicker&>(picker);
        dialogOf(own)->foreColorPicker_ColorSelected(own, color);
    };

    // The colour buttons lie under their swatches: a click on a swatch goes through to its button.
    auto* foreButton = new QPushButton(this);
    foreButton->setObjectName(QStringLiteral("foreColorButton"));
    foreButton->setFlat(true);
    foreButton->setAutoDefault(false);
    place(foreButton, 119, 82, 80, 22);
    guardedConnect(foreButton, &QPushButton::clicked, this,
                   QStringLiteral("FontWindow::foreColorButton_Pressed"),
                   [this] { foreColorButton_Pressed(); });

    auto* backButton = new QPushButton(this);
    backButton->setObjectName(QStringLiteral("backColorButton"));
    backButton->setFlat(true);
    backButton->setAutoDefault(false);
    place(backButton, 329, 82, 80, 22);
    guardedConnect(backButton, &QPushButton::clicked, this,
                   QStringLiteral("FontWindow::backColorButton_Pressed"),
                   [this] { backColorButton_Pressed(); });

    auto* foreCaption =
        SettingsLook::makeHeading(this, QStringLiteral("foreColorLabel"), QStringLiteral("Foreground"));
    place(foreCaption, 20, 82, 100, 22);
    auto* backCaption =
        SettingsLook::makeHeading(this, QStringLiteral("backColorLable"), QStringLiteral("Background"));
    place(backCaption, 217, 82, 100, 22);

    // Made after the two colour buttons and at the same places (left 119 and 329, top 82), since
    // later siblings are stacked above earlier ones. Made first, they would be hidden behind the
    // buttons.
    for (const auto& [name, left] :
         {std::pair{QStringLiteral("foreColorRect"), 119}, std::pair{QStringLiteral("backColorRect"), 329}}) {
        auto* swatch = new DesktopRectangle(this);
        swatch->setObjectName(name);
        swatch->BorderColor = Qt::black;
        // White stands only until the opening handlers put in the log view's colours.
        swatch->FillColor = Qt::white;
        swatch->BorderThickness = 1;
        swatch->CornerSize = kSwatchCornerSize;
        swatch->setAttribute(Qt::WA_TransparentForMouseEvents);
        place(swatch, left, 82, 80, 22);
    }

    std::shared_ptr<customColorPicker> backPicker = addPicker(QStringLiteral("backColorPicker"));
    backPicker->ColorSelected = [](DesktopColorPicker& picker, const Color& color) {
        auto& own = static_cast<customColorPicker&>(picker);
        dialogOf(own)->backColorPicker_ColorSelected(own, color);
    };

    // The tab order of the layout: the lists, the sample, OK and Cancel, then the two colours.
    setTabOrder(fontBox, sizeBox);
    // Each pair begins with the widget the last pair ended on, because setTabOrder puts its second
    // widget right behind its first. Keep the calls in this order when adding a control.
    setTabOrder(sizeBox, sample);
    setTabOrder(sample, ok);
    setTabOrder(ok, cancel);
    setTabOrder(cancel, foreButton);
    setTabOrder(foreButton, backButton);
}

// The map keeps a share of the picker, so the raw pointers that picker() returns stay valid as
// long as the dialog does. Using a name twice would replace the earlier picker.
std::shared_ptr<customColorPicker> FontWindow::addPicker(const QString& name)
{
    auto created = std::make_shared<customColorPicker>();
    created->HasAlpha = true;
    created->_SetParentWindow(this);
    mPickers[name] = created;
    return created;
}

// Throws for an unknown name and for an empty entry, so callers can dereference the result without
// a test.
customColorPicker* FontWindow::picker(const QString& name) const
{
    const auto found = mPickers.find(name);
    if (found == mPickers.end() || !found->second)
        throw NilObjectException(QStringLiteral("FontWindow has no colour picker ") + name);
    return found->second.get();
}

// This and the other control accessors depend on the object names given in _CreateControls0. A
// string changed on one side only still compiles but no longer finds its control.
QComboBox* FontWindow::fontMenu() const
{
    return ControlLookup::find<QComboBox>(this, QStringLiteral("fontMenu"));
}

QLabel* FontWindow::fontLabel() const
{
    return ControlLookup::find<QLabel>(this, QStringLiteral("fontLabel"));
}

QLabel* FontWindow::sizeLabel() const
{
    return ControlLookup::find<QLabel>(this, QStringLiteral("sizeLabel"));
}

QComboBox* FontWindow::sizeMenu() const
{
    return ControlLookup::find<QComboBox>(this, QStringLiteral("sizeMenu"));
}

SampleTextField* FontWindow::exampleText() const
{
    return ControlLookup::find<SampleTextField>(this, QStringLiteral("exampleText"));
}

QPushButton* FontWindow::okButton() const
{
    return ControlLookup::find<QPushButton>(this, QStringLiteral("okButton"));
}

QPushButton* FontWindow::cancelButton() const
{
    return ControlLookup::find<QPushButton>(this, QStringLiteral("cancelButton"));
}

// Pickers are looked up in mPickers, not among the child widgets as the other controls are.
customColorPicker* FontWindow::foreColorPicker() const
{
    return picker(QStringLiteral("foreColorPicker"));
}

QPushButton* FontWindow::foreColorButton() const
{
    return ControlLookup::find<QPushButton>(this, QStringLiteral("foreColorButton"));
}

QPushButton* FontWindow::backColorButton() const
{
    return ControlLookup::find<QPushButton>(this, QStringLiteral("backColorButton"));
}

QLabel* FontWindow::foreColorLabel() const
{
    return ControlLookup::find<QLabel>(this, QStringLiteral("foreColorLabel"));
}

QLabel* FontWindow::backColorLable() const
{
    return ControlLookup::find<QLabel>(this, QStringLiteral("backColorLable"));
}

DesktopRectangle* FontWindow::foreColorRect() const
{
    return ControlLookup::find<DesktopRectangle>(this, QStringLiteral("foreColorRect"));
}

DesktopRectangle* FontWindow::backColorRect() const
{
    return ControlLookup::find<DesktopRectangle>(this, QStringLiteral("backColorRect"));
}

customColorPicker* FontWindow::backColorPicker() const
{
    return picker(QStringLiteral("backColorPicker"));
}

// An empty font name in the log view is shown as the "default" row.
void FontWindow::fontMenu_Opening(QComboBox* box)
{
    const QString name = MainViewFormat::fontName();
    SettingsLook::fillComboBox(box, FontUtils::installedFamilies(), name.isEmpty() ? kDefaultRow : name);
}

// The choice goes straight to the sample field and isn't kept anywhere else. OK takes the font
// name from the sample, not from this list.
void FontWindow::fontMenu_SelectionChanged(QComboBox* box)
{
    SettingsLook::showChosenFont(box, exampleText(), kSampleText);
}

void FontWindow::sizeMenu_Opening(QComboBox* box)
{
    const qint64 size = MainViewFormat::fontSize();
    SettingsLook::fillSizeMenu(box, size, kDefaultRow, kLargestListedSize);
}

void FontWindow::sizeMenu_SelectionChanged(QComboBox* box)
{
    SettingsLook::showChosenSize(box, exampleText(), kDefaultRow, kSampleText);
}

// With no font name set, the sample keeps the font it has and takes only the size and the text.
void FontWindow::exampleText_Opening(SampleTextField* field)
{
    const QString name = MainViewFormat::fontName();
    if (!name.isEmpty())
        field->setFontName(name);
    field->setFontSize(float(MainViewFormat::fontSize()));
    field->setText(kSampleText);
}

void FontWindow::okButton_Pressed()
{
    // The dialog made by instance() has no record, so OK on it throws before a control is read.
    if (!formatDesc)
        throw NilObjectException(QStringLiteral("The font dialog has no display format to fill"));
    const SampleTextField* sample = exampleText();
    // Both swatches are read before the first write to the record. If either lookup throws, the
    // record still holds its old values as a whole.
    const Color fore = swatchColor(foreColorRect());
    const Color back = swatchColor(backColorRect());
    formatDesc->fontName = sample->FontName();
    formatDesc->fontSize = sample->wholePoints();
    formatDesc->fCol = fore;
    formatDesc->bCol = back;
    // Set before accept(), which ends the modal run after which chooseFormat asks accepted().
    mAccepted = true;
    accept();
}

void FontWindow::cancelButton_Pressed()
{
    // Calls the base class by name. A plain reject() would come back through the override below
    // and never end.
    QDialog::reject();
}

// QDialog calls this for Escape and the close box, so these take the same path as the Cancel
// button.
void FontWindow::reject()
{
    EventGuard::run(QStringLiteral("FontWindow::cancelButton_Pressed"), [this] { cancelButton_Pressed(); });
}

void FontWindow::foreColorPicker_ColorSelected(customColorPicker&, const Color& color)
{
    fillSwatch(foreColorRect(), color);
}

void FontWindow::backColorPicker_ColorSelected(customColorPicker&, const Color& color)
{
    fillSwatch(backColorRect(), color);
}

void FontWindow::foreColorButton_Opening(QPushButton*)
{
    fillSwatch(foreColorRect(), MainViewFormat::foreColor());
}

void FontWindow::backColorButton_Opening(QPushButton*)
{
    fillSwatch(backColorRect(), MainViewFormat::backColor());
}

// Changes nothing by itself: the swatch is repainted only when the picker reports a colour through
// ColorSelected.
void FontWindow::foreColorButton_Pressed()
{
    // Every press starts from the log view's colour, not from the one picked before.
    SettingsLook::showColorPanel(*foreColorPicker(), MainViewFormat::foreColor(), kForeTitle);
}

void FontWindow::backColorButton_Pressed()
{
    SettingsLook::showColorPanel(*backColorPicker(), MainViewFormat::backColor(), kBackTitle);
}

// Links both pickers to this dialog. Until this has run, dialogOf throws for any colour they
// report.
void FontWindow::Event_Opening()
{
    foreColorPicker()->parent = this;
    backColorPicker()->parent = this;
}

void FontWindow::ensureOpened()
{
    if (mOpened)
        return;
    // Set before the handlers run, so they run at most once even if one of them throws or leads
    // back here.
    mOpened = true;
    fontMenu_Opening(fontMenu());
    sizeMenu_Opening(sizeMenu());
    exampleText_Opening(exampleText());
    foreColorButton_Opening(foreColorButton());
    backColorButton_Opening(backColorButton());
    Event_Opening();
}

// The values are filled in before the base class handles the show. A second show finds mOpened set
// and leaves the user's choices alone.
void FontWindow::showEvent(QShowEvent* event)
{
    EventGuard::run(QStringLiteral("FontWindow::Event_Opening"), [this] { ensureOpened(); });
    QDialog::showEvent(event);
}

Color FontWindow::swatchColor(const DesktopRectangle* swatch)
{
    if (!swatch)
        throw NilObjectException(QStringLiteral("No colour swatch"));
    return Color::fromQColor(swatch->FillColor);
}
