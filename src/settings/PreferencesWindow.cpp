/*
 * Builds the three-page preferences window from a table and moves values between its controls and
 * the stored preferences. kControls drives creation, page switching and tab order, while smaller
 * tables tie fields, check boxes and swatches to preference names. The first show loads all values
 * once; after that, edits wait in the controls and in mPendingColors until OK. The analysis tree's
 * colours are the exception: a pick writes them to the preferences at once, so Cancel does not
 * take them back. OK stores in two rounds, saves, notifies the listeners and closes.
 */
#include "settings/PreferencesWindow.h"

#include "app/FontUtils.h"
#include "app/MainWindowPreferencesState.h"
#include "app/PreferenceTable.h"
#include "app/widgets/ButtonUtils.h"
#include "app/widgets/UserErrorMessageDialog.h"
#include "logview/mainWindow.h"
#include "platform/Exceptions.h"
#include "platform/NumberConversion.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopRectangle.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/ModalService.h"
#include "platform/widgets/WindowPlacement.h"
#include "settings/MainViewFormat.h"
#include "settings/SampleTextField.h"
#include "settings/SettingsLook.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <array>
#include <tuple>

namespace {

// The window's design size, which is also its largest; the controls' places are given in it.
constexpr QSize kDesignSize(600, 400);

// Selects the widget createControl builds. Its switch has no default, so a new kind needs its own
// case there: without one the widget stays null and the shared steps after the switch would
// dereference it.
enum class Kind {
    Button,
    TabPanel,
    Rectangle,
    Label,
    Heading,
    Swatch,
    TextField,
    CheckBox,
    ComboBox,
    Sample
};

// Powers of two, so one control can carry several: RightAligned | Disabled is 8 + 1 = 9. A flag
// has an effect only for the kinds whose case in createControl tests it, apart from Disabled,
// which is applied to each kind.
enum Flag : unsigned {
    NoFlags = 0,
    Disabled = 1,
    DefaultButton = 2,
    CancelButton = 4,
    RightAligned = 8,
    Checked = 16,
    Focusable = 32,
    RedText = 64,        // FF0000
    OrangeRedText = 128, // FF2600
    Framed = 256         // inside Rectangle1, whose own tab index places it among the page's controls
};

constexpr AnchorLayout::Locks kLT = AnchorLayout::kLeftTop;
// For OK and Cancel. At the design size OK ends 103 from the right edge (600 - 417 - 80) and 23
// from the bottom (400 - 355 - 22).
constexpr AnchorLayout::Locks kRB = AnchorLayout::LockRight | AnchorLayout::LockBottom;
constexpr AnchorLayout::Locks kAll = AnchorLayout::kAllEdges;

// Shared by the buffer size and end threshold fields, so the wording has to fit both.
const char* const kBufferTooltip =
    "Specify the maximum number of lines from the file that Skelvane will buffer at any one time, if "
    "you have lots of spare memory you can make this a large number thus speeding up operations.  "
    "Skelvane uses concurrent threads to load up the next buffer when operations enter a defined "
    "threshold of lines from the beginning or end of the buffer. ";
const char* const kViewerEllipsisTooltip = "The number of characters to show per line before truncating.";
const char* const kRegexEllipsisTooltip =
    "The number of characters to show in the regex results view before truncating.";

// One control of the window: page 0 is the window itself, 1 to 3 the pages "Viewer", "Regex" and
// "Font". Places are in window coordinates at the design size, whatever page a control is on.
struct ControlSpec
{
    Kind kind;
    // Becomes the widget's object name, by which control() finds it again, so it must be unique in
    // the table.
    const char* name;
    // Used by buttons, labels and headings only; null gives an empty text.
    const char* text;
    int page;
    int left;
    int top;
    int width;
    // Taken as it is, except for labels and headings, whose height goes through
    // SettingsLook::fittedHeight.
    int height;
    AnchorLayout::Locks locks;
    // Counts within a page, and for Framed controls within the frame. The same number can
    // therefore appear on several pages, and twice on the Regex page.
    int tabIndex;
    unsigned flags;
    const char* tooltip;
};

// In the order of creation; the first thirty make up the first step, the rest the second.
constexpr int kFirstStepCount = 30;
// Row order is also stacking order, since all these widgets are children of the window and later
// ones lie on top. The tab panel must come before the controls shown over it, and Rectangle1
// before the controls inside it. The two creation steps together run through the whole table, so a
// row added at either end is still created.
const ControlSpec kControls[] = {
    {Kind::Button, "okButton", "OK", 0, 417, 355, 80, 22, kRB, 1, DefaultButton, nullptr},
    {Kind::Button, "cancelButton", "Cancel", 0, 509, 355, 80, 22, kRB, 2, CancelButton, nullptr},
    {Kind::TabPanel, "PreferencesTabPanel", nullptr, 0, 0, 1, 600, 343, kAll, 0, NoFlags, nullptr},
    {Kind::Rectangle, "Rectangle1", nullptr, 2, 20, 114, 560, 163, kLT, 8, NoFlags, nullptr},
    {Kind::Label, "RegexStatsLabel5", "Regex Cmd Tree Dark Mode Colors", 2, 326, 124, 222, 20, kLT, 0,
     RedText | Framed, nullptr},
    {Kind::Swatch, "lightModeGoodResultButton", nullptr, 2, 134, 188, 80, 20, kLT, 1, Focusable | Framed,
     nullptr},
    {Kind::Swatch, "lightModeErrorResultButton", nullptr, 2, 134, 220, 80, 20, kLT, 2, Framed, nullptr},
    {Kind::Swatch, "lightModeNoResultButton", nullptr, 2, 134, 156, 80, 20, kLT, 3, Framed, nullptr},
    {Kind::Label, "RegexStatsLabel2", "No Result", 2, 40, 156, 100, 20, kLT, 4, RedText | Framed, nullptr},
    {Kind::Label, "RegexStatsLabel3", "Good Result", 2, 40, 188, 100, 20, kLT, 5, RedText | Framed, nullptr},
    {Kind::Label, "RegexStatsLabel4", "Error Result", 2, 40, 220, 100, 20, kLT, 6, RedText | Framed, nullptr},
    {Kind::Swatch, "darkModeGoodResultButton", nullptr, 2, 436, 188, 80, 20, kLT, 7, Framed, nullptr},
    {Kind::Swatch, "darkModeErrorResultButton", nullptr, 2, 436, 220, 80, 20, kLT, 8, Framed, nullptr},
    {Kind::Swatch, "darkModeNoResultButton", nullptr, 2, 436, 156, 80, 20, kLT, 9, Framed, nullptr},
    {Kind::Label, "RegexStatsLabel6", "No Result", 2, 342, 156, 100, 20, kLT, 10, RedText | Framed, nullptr},
    {Kind::Label, "RegexStatsLabel7", "Good Result", 2, 342, 188, 100, 20, kLT, 11, RedText | Framed,
     nullptr},
    {Kind::Label, "RegexStatsLabel8", "Error Result", 2, 342, 220, 100, 20, kLT, 12, RedText | Framed,
     nullptr},
    {Kind::Label, "BufferSizeLabel", "Buffer Size", 1, 8, 50, 100, 20, kLT, 0, RedText, nullptr},
    {Kind::TextField, "BufferSizeTextField", nullptr, 1, 99, 50, 80, 22, kLT, 1, RightAligned,
     kBufferTooltip},
    {Kind::Label, "EndThresholdLabel", "End Threshold", 1, 8, 82, 100, 20, kLT, 2, RedText, nullptr},
    {Kind::TextField, "EndThresholdTextField", nullptr, 1, 99, 82, 80, 22, kLT, 3, RightAligned,
     kBufferTooltip},
    {Kind::Label, "ViewerEllipsisLabel", "Ellipsis", 1, 8, 114, 100, 20, kLT, 4, RedText | Disabled, nullptr},
    {Kind::TextField, "ViewerEllipsisTextField", nullptr, 1, 99, 114, 80, 22, kLT, 5, RightAligned | Disabled,
     kViewerEllipsisTooltip},
    {Kind::Label, "RegexEllipsisLabel", "Ellipsis", 2, 9, 50, 100, 20, kLT, 0, RedText | Disabled, nullptr},
    {Kind::TextField, "RegexEllipsisTextField", nullptr, 2, 99, 50, 80, 22, kLT, 1, Disabled,
     kRegexEllipsisTooltip},
    {Kind::Label, "RegexStatsLabel", "Show Stats", 2, 9, 82, 100, 20, kLT, 2, RedText, nullptr},
    {Kind::CheckBox, "showRegexStatsCheckbox", nullptr, 2, 99, 82, 80, 20, kLT, 3, NoFlags, nullptr},
    {Kind::Label, "RegexStatsLabel1", "Regex Cmd Tree Light Mode Colors", 2, 28, 124, 222, 20, kLT, 4,
     RedText, nullptr},
    {Kind::ComboBox, "fontMenu", nullptr, 3, 105, 67, 268, 22, kLT, 0, NoFlags, nullptr},
    {Kind::Heading, "fontLabel", "Font", 3, 105, 39, 100, 16, kLT, 1, NoFlags, nullptr},
    // The second step: the rest of the Font page, then the Linux workarounds of the Regex page.
    {Kind::Heading, "sizeLabel", "Size", 3, 394, 39, 100, 16, kLT, 2, NoFlags, nullptr},
    {Kind::ComboBox, "sizeMenu", nullptr, 3, 394, 67, 100, 22, kLT, 3, NoFlags, nullptr},
    {Kind::Sample, "exampleText", nullptr, 3, 105, 119, 389, 72, kLT, 4, NoFlags, nullptr},
    {Kind::Heading, "foreColorLabel", "Foreground", 3, 97, 237, 100, 22, kLT, 9, NoFlags, nullptr},
    {Kind::Heading, "backColorLabel", "Background", 3, 294, 237, 100, 22, kLT, 10, NoFlags, nullptr},
    {Kind::Heading, "foreColorLabel1", "Light Mode:", 3, 97, 218, 100, 22, kLT, 14, NoFlags, nullptr},
    {Kind::Heading, "foreColorLabel2", "Foreground", 3, 97, 290, 100, 22, kLT, 17, NoFlags, nullptr},
    {Kind::Heading, "backColorLable1", "Background", 3, 294, 290, 100, 22, kLT, 18, NoFlags, nullptr},
    {Kind::Heading, "foreColorLabel3", "Dark Mode:", 3, 97, 271, 100, 22, kLT, 19, NoFlags, nullptr},
    {Kind::Swatch, "lmForeColorButton", nullptr, 3, 190, 237, 80, 22, kLT, 24, NoFlags, nullptr},
    {Kind::Swatch, "lmBackColorButton", nullptr, 3, 394, 237, 80, 22, kLT, 25, NoFlags, nullptr},
    {Kind::Swatch, "dmForeColorButton", nullptr, 3, 190, 290, 80, 22, kLT, 26, NoFlags, nullptr},
    {Kind::Swatch, "dmBackColorButton", nullptr, 3, 394, 290, 80, 22, kLT, 27, NoFlags, nullptr},
    {Kind::TextField, "LinuxTreeFontMultTextField", nullptr, 2, 136, 313, 80, 22, kLT, 9, NoFlags, nullptr},
    {Kind::Label, "Label1", "Tree Font Multiplier", 2, 9, 313, 135, 20, kLT, 10, OrangeRedText, nullptr},
    {Kind::CheckBox, "LinuxTreeLinesEnableCheckBox", nullptr, 2, 372, 313, 37, 20, kLT, 11, Checked, nullptr},
    {Kind::Label, "Label2", "Enable Tree Lines", 2, 251, 313, 135, 20, kLT, 12, OrangeRedText, nullptr},
    {Kind::Label, "Label3", "Linux Workarounds", 2, 9, 283, 135, 41, kLT, 13, OrangeRedText, nullptr},
};
constexpr int kControlCount = int(std::size(kControls));

// The number fields and the preference each shows, in the order OK stores them.
struct NumberBinding
{
    const char* field;
    const char* preference;
};
// The two ellipsis fields are disabled for typing but are still loaded on opening and converted
// again on OK, so their stored values pass through unchanged.
const NumberBinding kNumberFields[] = {
    {"BufferSizeTextField", "mBufferSize"},
    {"EndThresholdTextField", "mEndThreshold"},
    {"ViewerEllipsisTextField", "mLogViewEllipsis"},
    {"RegexEllipsisTextField", "mRegexEllipsis"},
    {"LinuxTreeFontMultTextField", "linuxTreeFontMult"},
};

// What OK stores before the statistics switch, whose setter tells the listeners.
const char* const kStoredBeforeTheSwitch[] = {"mBufferSize", "mEndThreshold", "mLogViewEllipsis",
                                              "mRegexEllipsis"};

struct SwitchBinding
{
    const char* checkBox;
    const char* preference;
};
// Both are loaded and stored through this table, but regexStatsEnabled is also set through its own
// setter in okButton_Pressed.
const SwitchBinding kSwitches[] = {
    {"showRegexStatsCheckbox", "regexStatsEnabled"},
    {"LinuxTreeLinesEnableCheckBox", "linuxTreeLinesEnable"},
};

// The ten colour keys in the order a reported key is matched, each with its swatch, the
// preference it stands for and the title its picker is shown with.
struct ColorKey
{
    // Names the colour in pickers and in mPendingColors. Lookups ignore case, but the spelling
    // here is the one used as the map key.
    const char* key;
    // Must be the name of a Swatch row in kControls, because it is matched letter for letter when
    // the swatch is created.
    const char* swatch;
    const char* preference;
    const char* title;
    // The analysis tree's colours go into the preferences as soon as they are picked; the log view's
    // wait for OK.
    bool storedWhenPicked;
};
// The six tree colours are stored when picked and the four log view colours wait for OK. Each
// Swatch row in kControls needs a row here, or createControl throws while the window is being
// built.
const ColorKey kColorKeys[] = {
    {"DMNoRes", "darkModeNoResultButton", "regexTreeNoResultColorDark",
     "Choose Regex Tree Dark Mode No Results Color", true},
    {"DMGoodRes", "darkModeGoodResultButton", "regexTreeGoodResultColorDark",
     "Choose Regex Tree Dark Mode Good Results Color", true},
    {"DMErrorRes", "darkModeErrorResultButton", "regexTreeErrorColorDark",
     "Choose Regex Tree Dark Mode Error Results Color", true},
    {"LMNoRes", "lightModeNoResultButton", "regexTreeNoResultColor",
     "Choose Regex Tree Light Mode No Results Color", true},
    {"LMGoodRes", "lightModeGoodResultButton", "regexTreeGoodResultColor",
     "Choose Regex Tree Light Mode Good Results Color", true},
    {"LMErrorRes", "lightModeErrorResultButton", "regexTreeErrorColor",
     "Choose Regex Tree Light Mode Error Results Color", true},
    {"LogVLMFore", "lmForeColorButton", "logViewFontLMFColor", "Select light mode foreground text color",
     false},
    {"LogVDMFore", "dmForeColorButton", "logViewFontDMFColor", "Select dark mode foreground text color",
     false},
    {"LogVLMBack", "lmBackColorButton", "logViewFontLMBColor", "Select light mode background text color",
     false},
    {"LogVDMBack", "dmBackColorButton", "logViewFontDMBColor", "Select dark mode background text color",
     false},
};

// Ignores case, so "dmnores" finds the DMNoRes row, and gives null for an unknown key. Callers go
// on with the row's own key afterwards, so differences in case never reach mPendingColors.
const ColorKey* colorKey(const QString& key)
{
    for (const ColorKey& row : kColorKeys) {
        if (key.compare(QLatin1String(row.key), Qt::CaseInsensitive) == 0)
            return &row;
    }
    return nullptr;
}

// The row of a key that must be one of the ten.
const ColorKey& knownColorKey(const QString& key)
{
    const ColorKey* row = colorKey(key);
    if (!row)
        throw NilObjectException(QStringLiteral("There is no colour key ") + key);
    return *row;
}

// Runs the table the other way, from swatch to key. Unlike colorKey it is exact about case, as
// both names come from tables in this source.
const ColorKey* colorKeyOfSwatch(const char* swatch)
{
    for (const ColorKey& row : kColorKeys) {
        if (qstrcmp(row.swatch, swatch) == 0)
            return &row;
    }
    return nullptr;
}

// The one shared state object, not a copy: a write through this reference is seen by every other
// reader at once, before anything is saved.
MainWindowPreferencesState& prefs()
{
    return *MainWindowPreferencesState::getInstance();
}

// For the tables' names and keys, which are plain ASCII. Captions, titles and tooltips are
// converted with fromUtf8 instead.
QString name(const char* text)
{
    return QString::fromLatin1(text);
}

} // namespace

// Only builds the window. The stored values are loaded by ensureOpened at the first show, so
// before that the controls hold just their initial states.
PreferencesWindow::PreferencesWindow() : QDialog(nullptr)
{
    UIThread::check(QStringLiteral("PreferencesWindow"));
    setObjectName(QStringLiteral("PreferencesWindow"));
    Layout();
    CreateControls();
    WindowPlacement::centerOnMainScreen(this);
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::installInMainWindow()
{
    mainWindow::preferencesWindowHook = [](QWidget*) { showPreferences(); };
}

void PreferencesWindow::showPreferences()
{
    // A new window each time, so every opening loads the preferences afresh and colours still
    // pending from a cancelled window are gone with it.
    PreferencesWindow window;
    ModalService::instance().showModal(&window);
}

void PreferencesWindow::Layout()
{
    setWindowTitle(kTitle);
    WindowPlacement::setUpFrame(this, SettingsLook::kWindowFlags, kDesignSize);
    setMaximumSize(kDesignSize);
    setSizeGripEnabled(false);
}

void PreferencesWindow::CreateControls()
{
    // Must exist before the first control is made, as createControl fetches it through
    // AnchorLayout::of(this) to place each widget.
    new AnchorLayout(this, kDesignSize);
    _CreateControls0();
    _CreateControls1();

    // Keyboard focus: the pages in order, each by its tab indices, then OK and Cancel. The framed
    // controls take their turn at the frame's place, by their own indices.
    std::vector<int> order;
    int frameTabIndex = 0;
    // Collects the controls of the three pages. OK, Cancel and the tab panel have page 0 and are
    // put into the chain by hand below.
    for (int i = 0; i < kControlCount; ++i) {
        if (kControls[i].page > 0)
            order.push_back(i);
        if (kControls[i].kind == Kind::Rectangle)
            frameTabIndex = kControls[i].tabIndex;
    }
    // Gives a sort key of page, tab index and index within the frame. Rectangle1 has tab index 8,
    // so darkModeNoResultButton becomes (2, 8, 9) and falls between showRegexStatsCheckbox at (2,
    // 3, -1) and LinuxTreeFontMultTextField at (2, 9, -1). The -1 puts the frame itself ahead of
    // its contents.
    const auto place = [frameTabIndex](int index) {
        const ControlSpec& spec = kControls[index];
        if (spec.flags & Framed)
            return std::tuple(spec.page, frameTabIndex, spec.tabIndex);
        return std::tuple(spec.page, spec.tabIndex, -1);
    };
    std::stable_sort(order.begin(), order.end(), [&place](int a, int b) { return place(a) < place(b); });
    QWidget* previous = PreferencesTabPanel();
    for (int index : order) {
        auto* widget = control<QWidget>(name(kControls[index].name));
        // Leaves out what can't take focus. Among the swatches only lightModeGoodResultButton
        // carries Focusable, so it alone gets a turn.
        if (widget->focusPolicy() == Qt::NoFocus)
            continue;
        setTabOrder(previous, widget);
        previous = widget;
    }
    // Closes the chain behind the last focusable control of the Font page.
    setTabOrder(previous, okButton());
    setTabOrder(okButton(), cancelButton());

    QTabWidget* panel = PreferencesTabPanel();
    // Connected only now, when every control exists, because showPage looks up each of them. Tab
    // indices start at 0 and page numbers at 1, hence the + 1.
    guardedConnect(panel, &QTabWidget::currentChanged, this,
                   QStringLiteral("PreferencesWindow::PreferencesTabPanel_PanelChanged"), [this](int index) {
                       showPage(index + 1);
                       PreferencesTabPanel_PanelChanged();
                   });
    // The first tab became current before the connection was made, so no signal will show its
    // page. Without this call the controls of all three pages would lie on top of each other.
    showPage(1);
}

void PreferencesWindow::_CreateControls0()
{
    for (int i = 0; i < kFirstStepCount; ++i)
        createControl(i);
}

void PreferencesWindow::_CreateControls1()
{
    for (int i = kFirstStepCount; i < kControlCount; ++i)
        createControl(i);
}

void PreferencesWindow::createControl(int index)
{
    // Each case makes and names its widget and sets what is special to its kind. The steps after
    // the switch are shared: enabling, tooltip, placing and, for the two buttons, the click
    // handler.
    const ControlSpec& spec = kControls[index];
    const QString controlName = name(spec.name);
    const QString text = spec.text ? QString::fromUtf8(spec.text) : QString();
    QWidget* widget = nullptr;
    int height = spec.height;
    switch (spec.kind) {
    case Kind::Button: {
        auto* button = new QPushButton(text, this);
        button->setObjectName(controlName);
        // The masked flag is 2 or 0 and converts to true or false. Only OK becomes default and
        // auto-default, so Enter doesn't press Cancel when that has the focus.
        button->setDefault(spec.flags & DefaultButton);
        button->setAutoDefault(spec.flags & DefaultButton);
        widget = button;
        break;
    }
    case Kind::TabPanel: {
        // The order of the captions fixes the page numbers: the tab at index 0 stands for page 1,
        // the one at index 2 for page 3.
        auto* panel = new QTabWidget(this);
        panel->setObjectName(controlName);
        // The pages stay empty: their controls lie on the window and show with their page.
        for (const QString& caption : kPageCaptions)
            panel->addTab(new QWidget(panel), caption);
        widget = panel;
        break;
    }
    case Kind::Rectangle: {
        auto* frame = new DesktopRectangle(this);
        frame->setObjectName(controlName);
        frame->BorderColor = QColor(0x92, 0x92, 0x92);
        frame->FillColor = Qt::white;
        frame->BorderThickness = 1;
        frame->CornerSize = 0;
        widget = frame;
        break;
    }
    case Kind::Label: {
        // Only OrangeRedText is tested, so a label without it is drawn in FF0000 whatever its
        // other flags are.
        const QColor colour =
            (spec.flags & OrangeRedText) ? QColor(0xFF, 0x26, 0x00) : QColor(0xFF, 0x00, 0x00);
        auto* label = SettingsLook::makeLabel(this, controlName, text, colour);
        // Measured after the label has its text, since the fitted height is asked of the finished
        // label.
        height = SettingsLook::fittedHeight(label, height);
        widget = label;
        break;
    }
    case Kind::Heading: {
        auto* label = SettingsLook::makeHeading(this, controlName, text);
        height = SettingsLook::fittedHeight(label, height);
        widget = label;
        break;
    }
    case Kind::Swatch: {
        auto* swatch = new QToolButton(this);
        swatch->setObjectName(controlName);
        swatch->setToolButtonStyle(Qt::ToolButtonIconOnly);
        // Without Focusable a swatch answers to the mouse only, and the tab chain in
        // CreateControls passes it by.
        swatch->setFocusPolicy((spec.flags & Focusable) ? Qt::StrongFocus : Qt::NoFocus);
        const ColorKey* key = colorKeyOfSwatch(spec.name);
        // A swatch without a colour row fails here, while the window is being built, rather than
        // at its first click.
        if (!key)
            throw NilObjectException(QStringLiteral("No colour key for the swatch ") + controlName);
        // The handler captures this copy of the key, so all swatches share swatch_Pressed and
        // differ only in the key they pass.
        const QString keyName = name(key->key);
        guardedConnect(swatch, &QToolButton::clicked, this,
                       QStringLiteral("PreferencesWindow::%1_Pressed").arg(controlName),
                       [this, keyName] { swatch_Pressed(keyName); });
        widget = swatch;
        break;
    }
    case Kind::TextField: {
        auto* field = SettingsLook::makeTextField(this, controlName);
        // setAlignment replaces the horizontal and the vertical setting together, so the vertical
        // centring has to be given again.
        if (spec.flags & RightAligned)
            field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        widget = field;
        break;
    }
    case Kind::CheckBox: {
        auto* box = new QCheckBox(this);
        box->setObjectName(controlName);
        // Only a starting state. Event_Opening overwrites it with the stored preference at the
        // first show.
        box->setChecked(spec.flags & Checked);
        widget = box;
        break;
    }
    case Kind::ComboBox: {
        QComboBox* box = SettingsLook::makeComboBox(this, controlName);
        // One case serves both lists, told apart by name: any combo box other than fontMenu is
        // treated as the size list.
        const bool isFont = controlName == QLatin1String("fontMenu");
        guardedConnect(box, &QComboBox::activated, this,
                       QStringLiteral("PreferencesWindow::%1_SelectionChanged").arg(controlName),
                       [this, box, isFont] {
                           if (isFont)
                               fontMenu_SelectionChanged(box);
                           else
                               sizeMenu_SelectionChanged(box);
                       });
        widget = box;
        break;
    }
    case Kind::Sample: {
        auto* sample = new SampleTextField(this);
        sample->setObjectName(controlName);
        widget = sample;
        break;
    }
    }
    if (spec.flags & Disabled)
        widget->setEnabled(false);
    if (spec.tooltip)
        widget->setToolTip(QString::fromUtf8(spec.tooltip));
    widget->setProperty("page", spec.page);
    // Placed on the window itself, whatever the page, so the table's coordinates need no offset
    // for the tab panel.
    AnchorLayout::of(this)->place(widget, spec.left, spec.top, spec.width, height, spec.locks);

    // A button without DefaultButton is wired to Cancel, so a third button in the table would
    // close the window too unless it gets a branch of its own.
    if (spec.kind == Kind::Button) {
        if (spec.flags & DefaultButton)
            guardedConnect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                           QStringLiteral("PreferencesWindow::okButton_Pressed"),
                           [this] { okButton_Pressed(); });
        else
            guardedConnect(static_cast<QPushButton*>(widget), &QPushButton::clicked, this,
                           QStringLiteral("PreferencesWindow::cancelButton_Pressed"),
                           [this] { cancelButton_Pressed(); });
    }
}

// Pages count from 1. showPage(2) shows the Regex controls and hides those of pages 1 and 3, while
// OK, Cancel and the tab panel, with page 0, are never touched.
void PreferencesWindow::showPage(int page)
{
    for (const ControlSpec& spec : kControls) {
        if (spec.page > 0)
            control<QWidget>(name(spec.name))->setVisible(spec.page == page);
    }
}

// This accessor and those after it are fixed to the names in kControls, so renaming a row there
// means changing the string here as well.
QPushButton* PreferencesWindow::okButton() const
{
    return control<QPushButton>(QStringLiteral("okButton"));
}

QPushButton* PreferencesWindow::cancelButton() const
{
    return control<QPushButton>(QStringLiteral("cancelButton"));
}

QTabWidget* PreferencesWindow::PreferencesTabPanel() const
{
    return control<QTabWidget>(QStringLiteral("PreferencesTabPanel"));
}

DesktopRectangle* PreferencesWindow::Rectangle1() const
{
    return control<DesktopRectangle>(QStringLiteral("Rectangle1"));
}

QToolButton* PreferencesWindow::lightModeGoodResultButton() const
{
    return control<QToolButton>(QStringLiteral("lightModeGoodResultButton"));
}

QToolButton* PreferencesWindow::lightModeErrorResultButton() const
{
    return control<QToolButton>(QStringLiteral("lightModeErrorResultButton"));
}

QToolButton* PreferencesWindow::lightModeNoResultButton() const
{
    return control<QToolButton>(QStringLiteral("lightModeNoResultButton"));
}

QToolButton* PreferencesWindow::darkModeGoodResultButton() const
{
    return control<QToolButton>(QStringLiteral("darkModeGoodResultButton"));
}

QToolButton* PreferencesWindow::darkModeErrorResultButton() const
{
    return control<QToolButton>(QStringLiteral("darkModeErrorResultButton"));
}

QToolButton* PreferencesWindow::darkModeNoResultButton() const
{
    return control<QToolButton>(QStringLiteral("darkModeNoResultButton"));
}

QLineEdit* PreferencesWindow::BufferSizeTextField() const
{
    return control<QLineEdit>(QStringLiteral("BufferSizeTextField"));
}

QLineEdit* PreferencesWindow::EndThresholdTextField() const
{
    return control<QLineEdit>(QStringLiteral("EndThresholdTextField"));
}

QLineEdit* PreferencesWindow::ViewerEllipsisTextField() const
{
    return control<QLineEdit>(QStringLiteral("ViewerEllipsisTextField"));
}

QLineEdit* PreferencesWindow::RegexEllipsisTextField() const
{
    return control<QLineEdit>(QStringLiteral("RegexEllipsisTextField"));
}

QCheckBox* PreferencesWindow::showRegexStatsCheckbox() const
{
    return control<QCheckBox>(QStringLiteral("showRegexStatsCheckbox"));
}

QComboBox* PreferencesWindow::fontMenu() const
{
    return control<QComboBox>(QStringLiteral("fontMenu"));
}

QComboBox* PreferencesWindow::sizeMenu() const
{
    return control<QComboBox>(QStringLiteral("sizeMenu"));
}

SampleTextField* PreferencesWindow::exampleText() const
{
    return control<SampleTextField>(QStringLiteral("exampleText"));
}

QToolButton* PreferencesWindow::lmForeColorButton() const
{
    return control<QToolButton>(QStringLiteral("lmForeColorButton"));
}

QToolButton* PreferencesWindow::lmBackColorButton() const
{
    return control<QToolButton>(QStringLiteral("lmBackColorButton"));
}

QToolButton* PreferencesWindow::dmForeColorButton() const
{
    return control<QToolButton>(QStringLiteral("dmForeColorButton"));
}

QToolButton* PreferencesWindow::dmBackColorButton() const
{
    return control<QToolButton>(QStringLiteral("dmBackColorButton"));
}

QLineEdit* PreferencesWindow::LinuxTreeFontMultTextField() const
{
    return control<QLineEdit>(QStringLiteral("LinuxTreeFontMultTextField"));
}

QCheckBox* PreferencesWindow::LinuxTreeLinesEnableCheckBox() const
{
    return control<QCheckBox>(QStringLiteral("LinuxTreeLinesEnableCheckBox"));
}

// The colour the window currently works with. Tree colours are read live from the preferences,
// where a pick puts them at once, and log view colours come from the waiting map. An unknown key
// throws.
Color PreferencesWindow::pendingColor(const QString& key) const
{
    const ColorKey& row = knownColorKey(key);
    if (row.storedWhenPicked)
        return PreferenceTable::field(name(row.preference)).read(prefs()).value<Color>();
    // Event_Opening fills the map; before that, value() gives a default-constructed Color.
    return mPendingColors.value(name(row.key));
}

QWidget* PreferencesWindow::swatchOf(const QString& key) const
{
    const ColorKey& row = knownColorKey(key);
    return control<QToolButton>(name(row.swatch));
}

void PreferencesWindow::okButton_Pressed()
{
    MainWindowPreferencesState& state = prefs();
    // Starts from a full snapshot, so preferences that this window doesn't show keep their values
    // when the whole set is applied.
    const PreferenceTable::Values before = PreferenceTable::valuesOf(state);
    PreferenceTable::Values after = before;
    // Works on the local copy only. An unknown preference name, or a lookup that throws further
    // down, therefore ends OK before anything is stored.
    const auto put = [&after](const char* preference, QVariant value) {
        const qsizetype index = PreferenceTable::indexOf(name(preference));
        if (index < 0)
            throw NilObjectException(QStringLiteral("There is no preference named ") + name(preference));
        after[index] = std::move(value);
    };
    for (const NumberBinding& binding : kNumberFields)
        put(binding.preference,
            QVariant::fromValue(NumberConversion::CLong(control<QLineEdit>(name(binding.field))->text())));
    for (const SwitchBinding& binding : kSwitches)
        put(binding.preference, QVariant::fromValue(control<QCheckBox>(name(binding.checkBox))->isChecked()));
    // The tree colours are left out because picking already stored them, so the snapshot holds
    // their latest values.
    for (const ColorKey& row : kColorKeys)
        if (!row.storedWhenPicked)
            put(row.preference, QVariant::fromValue(mPendingColors.value(name(row.key))));
    // Font and size come from the sample field, not from the lists, so what is stored is the font
    // the sample holds.
    const SampleTextField* sample = exampleText();
    put("logViewFontName", QVariant::fromValue(sample->FontName()));
    put("logViewFontSize", QVariant::fromValue(sample->wholePoints()));

    // The four numbers of the first steps and the statistics switch are stored first, and the switch
    // tells every listener as it always does; the views then see those values new and the rest as
    // they were. They hear again once everything is stored and saved.
    PreferenceTable::Values first = before;
    // Copies just these four values over the old set. If the buffer size and the font were both
    // changed, listeners called by the switch's setter find the new buffer size but still the old
    // font.
    for (const char* preference : kStoredBeforeTheSwitch) {
        const qsizetype index = PreferenceTable::indexOf(name(preference));
        first[index] = after[index];
    }
    PreferenceTable::apply(first, state);
    state.setShowRegexStats(after[PreferenceTable::indexOf(name("regexStatsEnabled"))].toBool());
    // Brings in everything else. The values stored a moment ago are written again unchanged.
    PreferenceTable::apply(after, state);
    try {
        state.writePrefs();
    } catch (const RuntimeException& e) {
        // Every value stays stored and the dialog open: OK can be pressed again, or Cancel keeps
        // the values for the next save that succeeds.
        UserErrorMessageDialog(kSaveFailedMessage + e.message());
        return;
    }
    // Reached only after a successful save, so a failed one closes nothing and sends no second
    // notification.
    state.triggerChange();
    mSaved = true;
    closeColorPanels();
    accept();
}

void PreferencesWindow::cancelButton_Pressed()
{
    closeColorPanels();
    // Names the base class, since a plain reject() would run the override below and call this
    // method again without end.
    QDialog::reject();
}

// QDialog calls this for Escape and the close box, which then do the same as the Cancel button.
void PreferencesWindow::reject()
{
    EventGuard::run(QStringLiteral("PreferencesWindow::cancelButton_Pressed"),
                    [this] { cancelButton_Pressed(); });
}

void PreferencesWindow::PreferencesTabPanel_PanelChanged()
{
    // A colour panel belongs to a swatch of the page being left, so it is closed rather than left
    // open for a hidden swatch.
    closeColorPanels();
}

void PreferencesWindow::closeColorPanels()
{
    // Close() is called on the class, not on the entry, so each entry in the list only triggers
    // the same call; with no picker made yet nothing happens. The size is read again on each pass,
    // which keeps the index valid if the list changes meanwhile.
    for (size_t i = 0; i < colorPickers.size(); ++i) {
        if (colorPickers[i])
            DesktopColorPicker::Close();
    }
}

void PreferencesWindow::Event_Closing()
{
    closeColorPanels();
}

void PreferencesWindow::done(int result)
{
    // Every way of closing (OK, Cancel, Escape, the close box) ends here.
    EventGuard::run(QStringLiteral("PreferencesWindow::Event_Closing"), [this] { Event_Closing(); });
    // Runs after the panels are closed, as it hides the window and ends the modal run. OK and
    // Cancel have closed the panels before, so for them the step above is a repeat.
    QDialog::done(result);
}

// Paints the swatch from the stored preference, not from mPendingColors, which is still empty at
// this point because ensureOpened calls Event_Opening last.
void PreferencesWindow::swatch_Opening(const QString& key)
{
    const ColorKey& row = knownColorKey(key);
    const Color stored = PreferenceTable::field(name(row.preference)).read(prefs()).value<Color>();
    ButtonUtils::setBevelButtonColor(control<QToolButton>(name(row.swatch)), stored, QString());
}

void PreferencesWindow::swatch_Pressed(const QString& key)
{
    const ColorKey& row = knownColorKey(key);
    // Each press makes a new picker that carries the colour's key, which is how
    // handleColorSelection learns which swatch a colour is meant for.
    std::shared_ptr<ButtonAssocColorPicker> picker = createColorPicker(name(row.key));
    // Starts from the window's current colour, so pressing a log view swatch again begins with the
    // colour picked before, even though it is not stored yet.
    SettingsLook::showColorPanel(*picker, pendingColor(key), QString::fromUtf8(row.title));
}

std::shared_ptr<ButtonAssocColorPicker> PreferencesWindow::createColorPicker(const QString& key)
{
    auto picker = std::make_shared<ButtonAssocColorPicker>(key);
    picker->setParent(this);
    picker->_SetParentWindow(this);
    // Keeps the picker alive after swatch_Pressed returns and gives up its own share. The list
    // grows by one entry with every press and is what closeColorPanels goes through.
    colorPickers.push_back(picker);
    return picker;
}

// An unknown key is ignored here, where the other methods throw. A colour for LMGoodRes goes
// straight into the preferences, while one for LogVDMBack waits in mPendingColors until OK.
void PreferencesWindow::handleColorSelection(const Color& color, const QString& key)
{
    const ColorKey* row = colorKey(key);
    if (!row)
        return;
    // Neither saved nor told to the listeners: the analysis tree takes it when it next colours a node.
    if (row->storedWhenPicked)
        PreferenceTable::field(name(row->preference)).write(prefs(), QVariant::fromValue(color));
    else
        mPendingColors.insert(name(row->key), color);
    // Reads the colour back through pendingColor, so the swatch shows the value from the place it
    // was just written to.
    ButtonUtils::setBevelButtonColor(control<QToolButton>(name(row->swatch)), pendingColor(name(row->key)),
                                     QString());
}

void PreferencesWindow::fontMenu_Opening(QComboBox* box)
{
    // Whether a font is set is asked of the log view, but the name shown comes from the
    // preferences. With none set, the list shows the "default" row.
    const QString shown = MainViewFormat::fontName().isEmpty() ? kDefaultRow : prefs().logViewFontName;
    SettingsLook::fillComboBox(box, FontUtils::installedFamilies(), shown);
}

void PreferencesWindow::fontMenu_SelectionChanged(QComboBox* box)
{
    // Changes the sample only; the preference is untouched until OK reads the sample.
    SettingsLook::showChosenFont(box, exampleText(), kSampleText);
}

void PreferencesWindow::sizeMenu_Opening(QComboBox* box)
{
    // Taken from the preferences rather than from the log view, since it is the stored value that
    // this window edits.
    const qint64 size = prefs().logViewFontSize;
    SettingsLook::fillSizeMenu(box, size, kDefaultRow, kLargestListedSize);
}

void PreferencesWindow::sizeMenu_SelectionChanged(QComboBox* box)
{
    SettingsLook::showChosenSize(box, exampleText(), kDefaultRow, kSampleText);
}

// Leaves the sample's font alone when the log view has no font name. Event_Opening runs later and
// sets name and size once more.
void PreferencesWindow::exampleText_Opening(SampleTextField* field)
{
    if (!MainViewFormat::fontName().isEmpty())
        field->setFontName(prefs().logViewFontName);
    field->setFontSize(float(prefs().logViewFontSize));
    field->setText(kSampleText);
}

void PreferencesWindow::Event_Opening()
{
    const MainWindowPreferencesState& state = prefs();
    for (const NumberBinding& binding : kNumberFields) {
        const qint64 value = PreferenceTable::field(name(binding.preference)).read(state).value<qint64>();
        // Written as plain digits without group separators, a form that okButton_Pressed can
        // convert back from the field's text.
        control<QLineEdit>(name(binding.field))->setText(QString::number(value));
    }
    for (const SwitchBinding& binding : kSwitches)
        control<QCheckBox>(name(binding.checkBox))
            ->setChecked(PreferenceTable::field(name(binding.preference)).read(state).toBool());
    // Every key is filled, not only those that wait for OK. A log view swatch that is never
    // pressed is therefore stored again with its old colour instead of a default one.
    for (const ColorKey& row : kColorKeys)
        mPendingColors.insert(name(row.key),
                              PreferenceTable::field(name(row.preference)).read(state).value<Color>());
    // Sets the stored name without a test for an empty one. As this runs after
    // exampleText_Opening, these are the values OK reads when the user chooses nothing on the Font
    // page.
    SampleTextField* sample = exampleText();
    sample->setFontName(state.logViewFontName);
    sample->setFontSize(float(state.logViewFontSize));
}

void PreferencesWindow::ensureOpened()
{
    if (mOpened)
        return;
    // Set before the loading starts, so it is tried only once. Showing the window again keeps the
    // edits made so far instead of loading over them.
    mOpened = true;
    for (const ColorKey& row : kColorKeys)
        swatch_Opening(name(row.key));
    fontMenu_Opening(fontMenu());
    sizeMenu_Opening(sizeMenu());
    exampleText_Opening(exampleText());
    // Comes last because it sets the sample again, and its values are the ones that must stay.
    Event_Opening();
}

// Loads the values before the base class handles the show, so the window does not appear with its
// initial contents.
void PreferencesWindow::showEvent(QShowEvent* event)
{
    EventGuard::run(QStringLiteral("PreferencesWindow::Event_Opening"), [this] { ensureOpened(); });
    QDialog::showEvent(event);
}
