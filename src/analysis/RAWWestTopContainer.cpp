/*
 * Builds the hierarchy pane and turns its tree, menu and buttons into calls on the analysis
 * window. That window is reached through the tree, which gets it in RegexCmdTree_Opening, so that
 * handler has to run once the pane stands inside its window. Without a window, selection changes
 * are ignored and a menu choice throws. Maximising is done together with the column, which reports
 * its later heights back here, and the look of the Apply button is kept as a flag so that it can
 * be drawn again after a resize.
 */
#include "analysis/RAWWestTopContainer.h"

#include "analysis/AnalysisTreeConverter.h"
#include "analysis/RAWWestContainer.h"
#include "analysis/RegexCmdTreeView.h"
#include "analysis/RegexWindowFast.h"
#include "analysis/mapping/MappingMenuBuilder.h"
#include "analysis/regexSearchReplaceWestBottomContainer.h"
#include "app/Pictures.h"
#include "app/widgets/ButtonUtils.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopBevelButton.h"
#include "platform/widgets/GuardedConnect.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

// One hook serves all panes. The constructor looks at it once to enable the designer button, so it
// must be set before a pane is made.
std::function<void()> RAWWestTopContainer::regexDesignerHook;

namespace {

constexpr Color kApplied{0x00, 0xFF, 0x00};
constexpr Color kPending{0xFF, 0x00, 0x00};
// The maximise button's icon: the named picture at the top-left of a picture of the button's size.
QIcon buttonIcon(const QWidget& button, const QPixmap& picture)
{
    // At least one pixel each way, because a painter cannot draw on an empty pixmap, which a
    // button without a size would give.
    QPixmap icon(std::max(1, button.width()), std::max(1, button.height()));
    icon.fill(Qt::transparent);
    QPainter painter(&icon);
    painter.drawPixmap(0, 0, picture);
    return QIcon(icon);
}

// Where the font is not installed, the system's monospaced font stands in for it.
QFont paneFont()
{
    QFont font(RAWWestTopContainer::kFontName);
    font.setStyleHint(QFont::Monospace);
    return font;
}

bool sameText(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

RAWWestTopContainer::RAWWestTopContainer(QWidget* parent)
    : QWidget(parent), mTree(new RegexCmdTreeView(this)), mLabel(new QLabel(kCaption, this)),
      mApply(new DesktopBevelButton(this)), mMaximize(new DesktopBevelButton(this)),
      mScrollBar(new QScrollBar(Qt::Vertical, this)), mDesigner(new DesktopBevelButton(this))
{
    setObjectName(QStringLiteral("RAWWestTopContainer"));
    mTree->setFont(paneFont());
    mLabel->setObjectName(QStringLiteral("Label1"));
    mApply->setObjectName(QStringLiteral("ApplyButton"));
    mApply->setFocusPolicy(Qt::ClickFocus);
    mApply->setFont(paneFont());
    mMaximize->setObjectName(QStringLiteral("regexSearchTreeMaxButton"));
    mMaximize->setToolTip(kMaximizeTooltip);
    mMaximize->setAutoRaise(true);
    mMaximize->setFont(paneFont());
    mMaximize->setIcon(QIcon(down_set()));
    mMaximize->setIconSize(QSize(32, 32));
    mScrollBar->setObjectName(QStringLiteral("regexHierVScrollbar"));
    // The upper end of 100 holds only until followTree puts the tree's own maximum in its place.
    mScrollBar->setRange(0, 100);
    mScrollBar->setSingleStep(1);
    mScrollBar->setPageStep(20);
    mDesigner->setObjectName(QStringLiteral("regexDesignerButton"));
    mDesigner->setToolTip(kDesignerTooltip);
    mDesigner->setIcon(QIcon(light_bulb_set()));
    mDesigner->setIconSize(QSize(32, 32));
    QPalette text = mLabel->palette();
    text.setColor(QPalette::WindowText, Qt::black);
    mLabel->setPalette(text);
    // The buttons' captions are black in either appearance.
    for (DesktopBevelButton* button : {mApply, mMaximize, mDesigner}) {
        QPalette caption = button->palette();
        caption.setColor(QPalette::ButtonText, Qt::black);
        button->setPalette(caption);
    }

    auto* layout = new AnchorLayout(this, kDesignSize);
    const auto leftRightBottom =
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockRight | AnchorLayout::LockBottom);
    layout->place(mTree, 0, 20, 386, 146, AnchorLayout::kAllEdges);
    layout->place(mLabel, 9, 0, 313, 17, AnchorLayout::kLeftTop);
    layout->place(mApply, 37, 168, 315, 32, leftRightBottom);
    layout->place(mMaximize, 0, 168, 32, 32,
                  AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockBottom));
    // The bar lies over the right-hand 15 units of the tree, from 371 to 386, and has the tree's
    // top and height.
    layout->place(
        mScrollBar, 371, 20, 15, 146,
        AnchorLayout::Locks(AnchorLayout::LockTop | AnchorLayout::LockRight | AnchorLayout::LockBottom));
    layout->place(mDesigner, 354, 168, 32, 32,
                  AnchorLayout::Locks(AnchorLayout::LockRight | AnchorLayout::LockBottom));
    // Apply is left out of this chain because it takes the focus by a click only.
    setTabOrder(mTree, mMaximize);
    setTabOrder(mMaximize, mDesigner);

    guardedConnect(mTree, &DesktopTreeView::SelectionChanged, this,
                   QStringLiteral("RAWWestTopContainer::RegexCmdTree_SelectionChanged"),
                   [this] { RegexCmdTree_SelectionChanged(); });
    guardedConnect(mTree, &DesktopTreeView::ConstructContextualMenu, this,
                   QStringLiteral("RAWWestTopContainer::RegexCmdTree_ConstructContextualMenu"),
                   [this](QMenu* menu, const QPoint&) { RegexCmdTree_ConstructContextualMenu(menu); });
    guardedConnect(mTree, &DesktopTreeView::ContextualMenuItemSelected, this,
                   QStringLiteral("RAWWestTopContainer::RegexCmdTree_ContextualMenuItemSelected"),
                   [this](QAction* item) { RegexCmdTree_ContextualMenuItemSelected(item); });
    guardedConnect(mApply, &QToolButton::clicked, this,
                   QStringLiteral("RAWWestTopContainer::ApplyButton_Pressed"),
                   [this] { ApplyButton_Pressed(); });
    guardedConnect(mMaximize, &QToolButton::clicked, this,
                   QStringLiteral("RAWWestTopContainer::regexSearchTreeMaxButton_Pressed"),
                   [this] { regexSearchTreeMaxButton_Pressed(); });
    guardedConnect(mScrollBar, &QScrollBar::valueChanged, this,
                   QStringLiteral("RAWWestTopContainer::regexHierVScrollbar_ValueChanged"),
                   [this] { regexHierVScrollbar_ValueChanged(); });
    guardedConnect(mDesigner, &QToolButton::clicked, this,
                   QStringLiteral("RAWWestTopContainer::regexDesignerButton_Pressed"),
                   [this] { regexDesignerButton_Pressed(); });

    // The scroll bar only follows the tree; the tree's own scroll bar is the one the user sees.
    mScrollBar->setVisible(false);
    mDesigner->setEnabled(bool(regexDesignerHook));
    ApplyButton_Opening();
}

// Null when the pane's direct parent is not a column; a column further up is not looked for.
RAWWestContainer* RAWWestTopContainer::column() const
{
    return qobject_cast<RAWWestContainer*>(parentWidget());
}

// Hides QWidget::window(): inside this class the name means the analysis window given to the tree,
// not the top-level widget. Callers test the result for null.
RegexWindowFast* RAWWestTopContainer::window() const
{
    return mTree->mainParent;
}

// Takes the nearest analysis window among the ancestors. If there is none, the tree still gets its
// fixed nodes but no window to act on.
void RAWWestTopContainer::RegexCmdTree_Opening()
{
    for (QWidget* above = parentWidget(); above; above = above->parentWidget()) {
        if (auto* analysis = qobject_cast<RegexWindowFast*>(above)) {
            mTree->setMainParent(analysis);
            break;
        }
    }
    // False leaves the new tree without a selection, so no search is picked merely by opening the
    // pane.
    mTree->setAnalysisTree(AnalysisTreeConverter::makeFixedNodes(), false);
}

void RAWWestTopContainer::RegexCmdTree_SelectionChanged()
{
    RegexWindowFast* analysis = window();
    if (!analysis)
        return;
    analysis->cmdTreeSelectionChanged();
    // Cleared last, so that whatever the window adds to the history while it takes up the new
    // selection goes as well.
    analysis->clearActionHistory();
}

// The menu is filled through the pointer, and the result is false on every path. Without a
// selected node nothing is added, since the items act on the selection.
bool RAWWestTopContainer::RegexCmdTree_ConstructContextualMenu(QMenu* menu)
{
    TreeViewNode* selected = mTree->SelectedNode();
    if (!selected || !menu)
        return false;
    menu->addAction(MappingMenuBuilder::menuIcon(run_search_set()), kRunItem);
    menu->addSeparator();
    menu->addAction(MappingMenuBuilder::menuIcon(add_search_set()), kAddItem);
    menu->addSeparator();
    // The fixed nodes are known by their text alone: a search of that name is not offered either.
    if (!AnalysisTreeConverter::isFixedNodeText(selected->Text()))
        menu->addAction(MappingMenuBuilder::menuIcon(delete_search_set()), kDeleteItem);
    return false;
}

// Items are told apart by their caption, ignoring case, so the captions must stay the constants
// used to build the menu. A caption that matches none of them does nothing and still returns true;
// only a null item returns false.
bool RAWWestTopContainer::RegexCmdTree_ContextualMenuItemSelected(QAction* item)
{
    if (!item)
        return false;
    RegexWindowFast* analysis = window();
    if (!analysis)
        throw NilObjectException(
            QStringLiteral("The analysis tree has no window to carry out \"%1\"").arg(item->text()));
    const QString caption = item->text();
    if (sameText(caption, kRunItem)) {
        analysis->runCmdForSelectedNode();
    } else if (sameText(caption, kAddItem)) {
        analysis->addToHierarchyTreeView();
        analysis->focusRegexSearchTextArea();
    } else if (sameText(caption, kDeleteItem)) {
        analysis->delFromHierarchyTreeView();
    }
    return true;
}

void RAWWestTopContainer::ApplyButton_Pressed()
{
    // The button shows applied after every press that did not fail, a refused one too: the refusal
    // has told the user why.
    if (RegexWindowFast* analysis = window())
        analysis->applySearchToHierarchyTreeView();
    // An exception from the window skips this line and leaves the button pending if it was.
    // Without a window the line is reached all the same.
    setApplyPending(false);
}

void RAWWestTopContainer::ApplyButton_Opening()
{
    setApplyPending(false);
}

// Sets the flag and the drawn look together, so that resizeEvent can pass the flag back in and get
// the same look. Changing one without the other would make the next resize switch the button's
// colour.
void RAWWestTopContainer::setApplyPending(bool pending)
{
    mApplyPending = pending;
    ButtonUtils::setBevelButtonColor(mApply, pending ? kPending : kApplied,
                                     pending ? kApplyCaption : QString());
}

// Switches between the two layouts. The editing panes are disabled as well as hidden while the
// hierarchy pane covers them, and both are undone on the way back.
void RAWWestTopContainer::regexSearchTreeMaxButton_Pressed()
{
    RAWWestContainer* west = column();
    if (!west)
        throw NilObjectException(QStringLiteral("The hierarchy pane is not in its column"));
    regexSearchReplaceWestBottomContainer* lower = west->regexSearchReplaceWestBottomContainerInst();
    if (!westTopContainerExpanded) {
        // Both heights are taken before the pane is moved, because placing it over the column
        // changes height().
        originalWindowHeight = west->height();
        westTopContainerDefaultHeight = height();
        lower->setVisible(false);
        lower->setEnabled(false);
        west->placeHierarchyPane(true);
        westTopContainerExpanded = true;
        mMaximize->setIcon(buttonIcon(*mMaximize, up_set()));
    } else {
        // Back at its own place above the editing panes, which is always inside the column, however
        // the column's height changed while the pane was maximised.
        west->placeHierarchyPane(false);
        // Read after the placement, so it is the height the pane really has in the column as it
        // now stands, whatever was added up meanwhile.
        westTopContainerDefaultHeight = height();
        westTopContainerExpanded = false;
        lower->setVisible(true);
        lower->setEnabled(true);
        mMaximize->setIcon(buttonIcon(*mMaximize, down_set()));
    }
    // The icon made by buttonIcon is as large as the button, so the icon size has to match or the
    // picture would be scaled down.
    mMaximize->setIconSize(mMaximize->size());
    // The tree has a new height now, and with it a new scroll range.
    followTree();
    repaint();
}

// A column of 640 with a pane of 200 that grows to 700 gives 200 + 60 = 260 and stores 700; a
// further step to 710 adds 10, not 70. While the pane is not maximised the call does nothing.
void RAWWestTopContainer::followColumnHeight(double columnHeight)
{
    if (!westTopContainerExpanded)
        return;
    // Each resize adds only its own change, so a live resize does not add the same growth again.
    westTopContainerDefaultHeight += columnHeight - originalWindowHeight;
    originalWindowHeight = columnHeight;
}

void RAWWestTopContainer::regexHierVScrollbar_ValueChanged()
{
    mTree->setVerticalScrollbarValue(mScrollBar->value());
}

void RAWWestTopContainer::regexDesignerButton_Pressed()
{
    // Tested again here, since the handler can be called directly and calling an empty
    // std::function throws.
    if (regexDesignerHook)
        regexDesignerHook();
}

void RAWWestTopContainer::Closing()
{
    // The QPointer turns null by itself when the window is destroyed elsewhere, so a designer that
    // is already gone is not touched.
    if (regexDesigner)
        regexDesigner->close();
    regexDesigner = nullptr;
}

// Lowering the maximum below the bar's value makes Qt reduce the value, which scrolls the tree
// through regexHierVScrollbar_ValueChanged: at value 50, a new maximum of 30 sends 30 to the tree.
void RAWWestTopContainer::followTree()
{
    mScrollBar->setMaximum(mTree->VerticalScrollbarMax());
}

void RAWWestTopContainer::resizeEvent(QResizeEvent* event)
{
    guardedEvent("RAWWestTopContainer::resizeEvent", [&] {
        QWidget::resizeEvent(event);
        // The swatch covers the button at its new width, in the look it had.
        setApplyPending(mApplyPending);
    });
}
