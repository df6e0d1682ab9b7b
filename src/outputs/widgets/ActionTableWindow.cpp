/*
 * Shows one table of a run in a window of its own, with a list of rows, a text view for the
 * pressed cell and a search over the cells. setTable fills the model and the widths; presses,
 * header clicks and keys then reach the handlers through the connections and the event filter. A
 * search stores the positions of matching cells in mSearchResults, and further requests step
 * through them until an edit of the pattern or a sort clears them. mColumnWidths keeps the widths
 * as text, which layout, drags and HTML export share.
 */
#include "outputs/widgets/ActionTableWindow.h"

#include "app/widgets/ErrorMsgDialog.h"
#include "app/widgets/HtmlExperiment.h"
#include "app/widgets/UserErrorMessageDialog.h"
#include "outputs/TableCommand.h"
#include "outputs/TableExport.h"
#include "outputs/widgets/ActionTableWindowMenuBar.h"
#include "outputs/widgets/OutputsHost.h"
#include "platform/Exceptions.h"
#include "platform/Pcre2Regex.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/HiddenSelection.h"
#include "platform/widgets/LongTextCut.h"
#include "platform/widgets/ModalService.h"
#include "platform/widgets/SearchProgress.h"
#include "platform/widgets/WindowPlacement.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextEdit>
#include <limits>

namespace {

constexpr auto kLeftTopRight =
    AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight);
constexpr auto kLeftRightBottom =
    AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockRight | AnchorLayout::LockBottom);
constexpr auto kTopRight = AnchorLayout::Locks(AnchorLayout::LockTop | AnchorLayout::LockRight);
// Room a row needs beyond the font's height.
constexpr int kRowPadding = 6;

// A width entry that asks for a share ("*", "n*", or nothing) rather than pixels.
bool isShare(const QString& entry)
{
    return entry.isEmpty() || entry.contains(QLatin1Char('*'));
}

// The number of an entry without its star: a weight for a share, pixels otherwise. "2*" gives 2,
// "*" and an empty entry give 1, "150" gives 150; a negative number or text that is no number
// gives 1.
double weightOf(QString entry)
{
    const qsizetype star = entry.indexOf(QLatin1Char('*'));
    if (star >= 0)
        entry.remove(star, 1);
    bool ok = false;
    const double weight = entry.isEmpty() ? 1.0 : entry.toDouble(&ok);
    return entry.isEmpty() || (ok && weight >= 0) ? weight : 1.0;
}

// The mark of a found cell.
const QColor kMarkColour(255, 255, 0);

// A line edit keeps 32767 characters unless told otherwise: opened on a longer cell, it would cut it,
// and stepping on would write the cut text back.
class CellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A found cell's mark leaves its last column and row of pixels, so marks side by side keep a
    // line between them.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Filled before the base class paints, so the text is drawn over the mark.
        if (index.data(ActionTableModel::kMarkedRole).toBool()) {
            const QRect cell = option.rect;
            painter->fillRect(QRect(cell.x(), cell.y(), cell.width() - 1, cell.height() - 1), kMarkColour);
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override
    {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setMaxLength(std::numeric_limits<int>::max());
        return editor;
    }
};

// Shared by all table windows and kept while the program runs; empty until a file is first chosen.
QString lastSaveFolder;
// Has to be exactly the text that opens the table in the generated page, since
// _GenerateHtmlMenuItem_Action finds the place for the width attribute by it; with any other text
// the replacement does nothing.
const QString kTableStart = QStringLiteral("<table style=\"width:100%\">");

} // namespace

// Qt deletes the window when it closes, so it has to be made with new, and code that may outlast
// it holds a QPointer. createControls comes first because it makes the menu bar that
// AddMenuHandlers fills.
ActionTableWindow::ActionTableWindow(OutputsHost* owner, QWidget* parent)
    : QMainWindow(parent), parentRegexWin(owner)
{
    UIThread::check(QStringLiteral("ActionTableWindow"));
    setObjectName(QStringLiteral("ActionTableWindow"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(WindowPlacement::kWindowFlags);
    setWindowTitle(kTitle);
    createControls();
    AddMenuHandlers();
    WindowPlacement::centerOnMainScreen(this);
    show();
}

ActionTableWindow::~ActionTableWindow() = default;

// The model gets its first table before the connections are made, so that filling calls no
// handler.
void ActionTableWindow::createControls()
{
    mMenuBar = new ActionTableWindowMenuBar(this);
    setMenuBar(mMenuBar);
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("ActionTableWindowContent"));
    setCentralWidget(content);
    content->resize(kDesignSize);
    resize(kDesignSize.width(), kDesignSize.height() + mMenuBar->sizeHint().height());
    // The limits are the content area's; the menu bar comes on top of them.
    content->setMinimumSize(64, 64);
    content->setMaximumSize(32000, 32000);
    auto* layout = new AnchorLayout(content, kDesignSize);

    mModel = new ActionTableModel(this);
    mModel->setTable({QString()}, TableRows(1));
    mResultsListBox = new QTableView(content);
    mResultsListBox->setObjectName(QStringLiteral("resultsListBox"));
    mResultsListBox->setModel(mModel);
    mResultsListBox->setItemDelegate(new CellDelegate(mResultsListBox));
    mResultsListBox->setShowGrid(false);
    mResultsListBox->setWordWrap(false);
    mResultsListBox->setSelectionBehavior(QAbstractItemView::SelectRows);
    mResultsListBox->setSelectionMode(QAbstractItemView::SingleSelection);
    // A cell is opened for editing only by the search's steps.
    mResultsListBox->setEditTriggers(QAbstractItemView::NoEditTriggers);
    mResultsListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mResultsListBox->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mResultsListBox->setDragEnabled(false);
    // Tab moves the focus on to the text view, as from every control, rather than from cell to cell.
    mResultsListBox->setTabKeyNavigation(false);
    // Rows of one height, so a million of them cost nothing to lay out.
    QHeaderView* rows = mResultsListBox->verticalHeader();
    rows->hide();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(mResultsListBox->fontMetrics().height() + kRowPadding);
    QHeaderView* columns = mResultsListBox->horizontalHeader();
    columns->hide();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setStretchLastSection(false);
    columns->setHighlightSections(false);
    columns->setSectionsMovable(false);
    columns->setSectionsClickable(true);
    columns->setSortIndicatorShown(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The viewport is watched rather than the view: the columns share out its width, which also
    // changes when the vertical scroll bar comes or goes.
    mResultsListBox->viewport()->installEventFilter(this);
    layout->place(mResultsListBox, 20, 35, 560, 232, AnchorLayout::kAllEdges);

    mOverviewTextView = new QTextEdit(content);
    mOverviewTextView->setObjectName(QStringLiteral("overviewTextView"));
    mOverviewTextView->setTabChangesFocus(true);
    mOverviewTextView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mOverviewTextView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette textPalette = mOverviewTextView->palette();
    textPalette.setColor(QPalette::Base, Qt::white);
    textPalette.setColor(QPalette::Text, Qt::black);
    mOverviewTextView->setPalette(textPalette);
    hideSelectionWithoutFocus(mOverviewTextView, Qt::white, Qt::black);
    layout->place(mOverviewTextView, 20, 279, 560, 100, kLeftRightBottom);

    mSearchField = new QLineEdit(content);
    mSearchField->setObjectName(QStringLiteral("SearchField1"));
    mSearchField->setClearButtonEnabled(true);
    mSearchField->installEventFilter(this);
    mRecentMenu = new QMenu(mSearchField);
    mRecentMenu->setObjectName(QStringLiteral("recentSearchesMenu"));
    QAction* recent = mSearchField->addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView),
                                              QLineEdit::LeadingPosition);
    recent->setToolTip(kRecentSearches);
    guardedConnect(recent, &QAction::triggered, this, QStringLiteral("ActionTableWindow::recentSearches"),
                   [this] {
                       fillRecentMenu();
                       mRecentMenu->popup(mSearchField->mapToGlobal(QPoint(0, mSearchField->height())));
                   });
    fillRecentMenu();
    layout->place(mSearchField, 112, 11, 396, 22, kLeftTopRight);

    mSearchLabel = new QLabel(kSearchCaption, content);
    mSearchLabel->setObjectName(QStringLiteral("searchLabel"));
    QPalette labelPalette = mSearchLabel->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::black);
    mSearchLabel->setPalette(labelPalette);
    layout->place(mSearchLabel, 20, 11, 80, 20, AnchorLayout::kLeftTop);

    mFindNextButton = new QPushButton(kNextCaption, content);
    mFindNextButton->setObjectName(QStringLiteral("findNextButton"));
    mFindNextButton->setAutoDefault(false);
    layout->place(mFindNextButton, 520, 13, 60, 20, kTopRight);

    setTabOrder(mResultsListBox, mOverviewTextView);
    setTabOrder(mOverviewTextView, mSearchField);
    setTabOrder(mSearchField, mFindNextButton);

    guardedConnect(
        mResultsListBox, &QTableView::pressed, this,
        QStringLiteral("ActionTableWindow::resultsListBox_CellPressed"),
        [this](const QModelIndex& index) { resultsListBox_CellPressed(index.row(), index.column()); });
    // A true from the handler skips the sort here. The first click on a column sorts it ascending,
    // the next on the same column descending, and so on in turn; a click on another column starts
    // again with ascending.
    guardedConnect(columns, &QHeaderView::sectionClicked, this,
                   QStringLiteral("ActionTableWindow::resultsListBox_ColumnSorted"), [this](int column) {
                       if (resultsListBox_ColumnSorted(column))
                           return;
                       mSortOrder = column == mSortColumn && mSortOrder == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
                       mSortColumn = column;
                       mResultsListBox->horizontalHeader()->setSortIndicatorShown(true);
                       mResultsListBox->horizontalHeader()->setSortIndicator(column, mSortOrder);
                       mModel->sort(column, mSortOrder);
                   });
    // Also emitted for widths set by code, which userResizedColumn tells apart by mApplyingWidths.
    guardedConnect(columns, &QHeaderView::sectionResized, this,
                   QStringLiteral("ActionTableWindow::columnResized"), [this] { userResizedColumn(); });
    // Emitted for setText as well as for typing, so picking a different recent search also drops
    // the old hits.
    guardedConnect(mSearchField, &QLineEdit::textChanged, this,
                   QStringLiteral("ActionTableWindow::SearchField1_TextChanged"),
                   [this] { SearchField1_TextChanged(); });
    guardedConnect(mFindNextButton, &QPushButton::clicked, this,
                   QStringLiteral("ActionTableWindow::findNextButton_Pressed"),
                   [this] { findNextButton_Pressed(); });
}

void ActionTableWindow::AddMenuHandlers()
{
    mMenuBar->AddMenuHandler(QStringLiteral("FileSaveHTML"),
                             [this](qint64) { return _FileSaveHTML_Action(); });
    mMenuBar->AddMenuHandler(QStringLiteral("GenerateCSVMenuItem1"),
                             [this](qint64) { return _GenerateCSVMenuItem1_Action(); });
    mMenuBar->AddMenuHandler(QStringLiteral("GenerateHtmlMenuItem"),
                             [this](qint64) { return _GenerateHtmlMenuItem_Action(); });
    mMenuBar->AddMenuHandler(QStringLiteral("HelpMenu"),
                             [this](qint64 index) { return _HelpMenu_Action(index); });
}

// Replaces the table shown: the rows are moved into the model, the sort column is forgotten and
// each column gets an equal share of the width. The header, hidden since createControls, appears
// with the first table.
void ActionTableWindow::setTable(const TableCommand& command, TableRows rows)
{
    QHeaderView* columns = mResultsListBox->horizontalHeader();
    columns->show();
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setSortIndicatorShown(false);
    mResultsListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mSortColumn = -1;
    mModel->setTable(command.headers, std::move(rows));
    QStringList shares;
    for (qsizetype i = 0; i < command.headers.size(); ++i)
        shares.append(QStringLiteral("*"));
    setColumnWidths(shares.join(QLatin1Char(',')));
}

// Takes one entry a column, separated by commas: pixels ("120"), a share ("*", "2*") or nothing,
// which counts as one share. The text is kept because applyColumnWidths reads it again at later
// resizes and the HTML export is given it too.
void ActionTableWindow::setColumnWidths(const QString& widths)
{
    mColumnWidths = widths;
    applyColumnWidths();
}

// Gives pixel entries their width and divides what is left among the shares by weight. With a
// viewport 500 wide and "100,*,3*", fixed is 100, weights is 4 and rest is 400, so the columns get
// 100, 100 and 300.
void ActionTableWindow::applyColumnWidths()
{
    const int columns = mModel->ColumnCount();
    if (columns == 0)
        return;
    QStringList entries = mColumnWidths.split(QLatin1Char(','));
    // Fewer entries than columns: the columns left over take a share each.
    while (entries.size() < columns)
        entries.append(QString());
    const int available = std::max(mResultsListBox->viewport()->width(), columns);
    double fixed = 0;
    double weights = 0;
    for (int column = 0; column < columns; ++column) {
        if (isShare(entries[column]))
            weights += weightOf(entries[column]);
        else
            fixed += weightOf(entries[column]);
    }
    // Pixel entries wider than the list leave nothing over: the shares come out as 0 and are
    // raised to the header's minimum section size below.
    const double rest = std::max(0.0, available - fixed);
    // resizeSection makes the header emit sectionResized; without this flag userResizedColumn
    // would turn the shares into pixels at the first layout.
    mApplyingWidths = true;
    QHeaderView* header = mResultsListBox->horizontalHeader();
    // Counts the pixels given so far. With 500 available and "*,*,*" each share rounds down to
    // 166, and the last column gets 500 - 332 = 168.
    int placed = 0;
    for (int column = 0; column < columns; ++column) {
        const QString& entry = entries[column];
        int width =
            isShare(entry) ? int(weights > 0 ? rest * weightOf(entry) / weights : 0) : int(weightOf(entry));
        // The last share takes what rounding left over, so the columns fill the list exactly.
        if (isShare(entry) && column == columns - 1 && fixed == 0)
            width = available - placed;
        header->resizeSection(column, std::max(width, header->minimumSectionSize()));
        placed += width;
    }
    mApplyingWidths = false;
}

// A drag fixes every column, not just the one dragged: all current widths are written down as
// pixels, such as "120,300,80". With no share left in the text, later resizes of the list leave
// the columns alone.
void ActionTableWindow::userResizedColumn()
{
    if (mApplyingWidths)
        return;
    QStringList pixels;
    const QHeaderView* header = mResultsListBox->horizontalHeader();
    for (int column = 0; column < mModel->ColumnCount(); ++column)
        pixels.append(QString::number(header->sectionSize(column)));
    mColumnWidths = pixels.join(QLatin1Char(','));
}

bool ActionTableWindow::resultsListBox_CellPressed(int row, int column)
{
    mOverviewTextView->setPlainText(LongTextCut::shown(mModel->CellTextAt(row, column)));
    return false;
}

// Hits are kept as row numbers, which a new order makes stale, so they are dropped before the
// caller sorts. The false returned lets that sort go ahead.
bool ActionTableWindow::resultsListBox_ColumnSorted(int column)
{
    Q_UNUSED(column);
    clearSearch();
    currentSearchIdx = -1;
    update();
    mResultsListBox->viewport()->update();
    return false;
}

// The marks are the hits' cells, so both go together. An empty mSearchResults also makes
// searchRequest run a new search instead of stepping on.
void ActionTableWindow::clearSearch()
{
    mSearchResults.clear();
    mModel->setMarkedCells({});
}

void ActionTableWindow::SearchField1_TextChanged()
{
    clearSearch();
}

bool ActionTableWindow::SearchField1_KeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    searchRequest();
    return true;
}

void ActionTableWindow::findNextButton_Pressed()
{
    searchRequest();
}

// The first request searches and goes to the first hit; later ones step on until clearSearch
// empties the hits. A pattern without hits is searched again at each request.
void ActionTableWindow::searchRequest()
{
    const QPointer<ActionTableWindow> self(this);
    if (mSearchResults.empty())
        populateSearchResults();
    // The window may have been closed while the search ran.
    if (self)
        nextSearch();
}

void ActionTableWindow::populateSearchResults()
{
    // The window takes events while a search runs, so a second Return or click can get here before
    // the first search has ended.
    if (mSearching)
        return;
    const QString pattern = mSearchField->text();
    std::shared_ptr<const Pcre2Regex> compiled;
    try {
        // The offset limit lets a long cell's match be cut into runs, with the cancel asked between.
        compiled = Pcre2Regex::compile(pattern, PCRE2_USE_OFFSET_LIMIT, true);
    } catch (const RegexException& e) {
        UserErrorMessageDialog message(kBadPatternPrefix + e.message());
        return;
    }
    const QPointer<ActionTableWindow> self(this);
    const quint64 searched = mModel->generation();
    // The task writes through its own copy of this pointer, so the memory for the hits depends
    // neither on this call nor on the window.
    auto found = std::make_shared<std::vector<ActionTableModel::Cell>>();
    const ActionTableModel::SearchTask task = mModel->searchTask(compiled);
    mSearching = true;
    // Clears the flag on every way out, by return or exception; the QPointer keeps it from writing
    // to a window deleted during the run.
    const auto searchEnds = qScopeGuard([self] {
        if (self)
            self->mSearching = false;
    });
    // A false from run returns before the model and the field are read. The pattern is compared as
    // well, or hits of the old text would be marked under an edited one.
    try {
        // The rows may be refilled or sorted while the window stays live: cells found in the old
        // ones are dropped.
        if (!SearchProgress::run(this, kProgressObjectName,
                                 [task, found](const std::atomic<bool>* cancel) { *found = task(cancel); }) ||
            mModel->generation() != searched || mSearchField->text() != pattern)
            return;
    } catch (const RegexException& e) {
        mSearchResults.clear();
        mModel->setMarkedCells(mSearchResults);
        UserErrorMessageDialog message(e.message());
        return;
    }
    mSearchResults = std::move(*found);
    // nextSearch adds one before it reads, so -1 makes the first hit the next one.
    currentSearchIdx = -1;
    mModel->setMarkedCells(mSearchResults);
    rememberSearch(pattern);
}

// Steps to the next hit and starts over after the last: with 3 hits the index goes 0, 1, 2, 0.
void ActionTableWindow::nextSearch()
{
    if (mSearchResults.empty())
        return;
    ++currentSearchIdx;
    if (currentSearchIdx < 0 || currentSearchIdx >= qint64(mSearchResults.size()))
        currentSearchIdx = 0;
    const ActionTableModel::Cell cell = mSearchResults[size_t(currentSearchIdx)];
    if (cell.row >= mModel->RowCount() || cell.column >= mModel->ColumnCount()) {
        // Found in rows that have since gone: the next request searches again.
        clearSearch();
        return;
    }
    // The cell is opened for editing, and the rows selected stay as they are.
    const QModelIndex index = mModel->index(cell.row, cell.column);
    mResultsListBox->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    mResultsListBox->scrollTo(index, QAbstractItemView::PositionAtCenter);
    // A line edit shapes its whole text at every repaint (its cursor blinks): over a cell of
    // millions of characters the window would never be idle again.
    if (mModel->cellView(cell.row, cell.column).size() <= ActionTableModel::kShownCharacters)
        mResultsListBox->edit(index);
    mOverviewTextView->setPlainText(LongTextCut::shown(mModel->CellTextAt(cell.row, cell.column)));
}

// Keeps the list newest first and without repeats: searching c while a, b, c are remembered gives
// c, a, b. Removing first keeps a repeated pattern from pushing another one out.
void ActionTableWindow::rememberSearch(const QString& pattern)
{
    mRecent.removeAll(pattern);
    mRecent.prepend(pattern);
    while (mRecent.size() > kRecentSearchCount)
        mRecent.removeLast();
    fillRecentMenu();
}

// Rebuilds the menu from mRecent, so it has to follow each change of the list. An entry holds its
// own copy of the pattern, and picking it fills the field without starting a search.
void ActionTableWindow::fillRecentMenu()
{
    mRecentMenu->clear();
    mRecentMenu->addSection(kRecentSearches);
    for (const QString& pattern : mRecent) {
        QAction* entry = mRecentMenu->addAction(pattern);
        guardedConnect(entry, &QAction::triggered, this, QStringLiteral("ActionTableWindow::recentSearch"),
                       [this, pattern] { mSearchField->setText(pattern); });
    }
    mRecentMenu->addSeparator();
    QAction* clear = mRecentMenu->addAction(kClearRecent);
    clear->setObjectName(QStringLiteral("clearRecentSearches"));
    guardedConnect(clear, &QAction::triggered, this, QStringLiteral("ActionTableWindow::clearRecent"),
                   [this] {
                       mRecent.clear();
                       fillRecentMenu();
                   });
}

QString ActionTableWindow::generateHtmlString(qsizetype cellLimit, qsizetype textLimit) const
{
    return TableExport::generateHtmlString(*mModel, windowTitle(), mColumnWidths, cellLimit, textLimit);
}

bool ActionTableWindow::_GenerateHtmlMenuItem_Action()
{
    auto* window = new HtmlExperiment();
    window->setWindowTitle(windowTitle());
    window->show();
    // The viewer sizes a table by its attributes, not its style; the page saved keeps its form.
    QString page = generateHtmlString(kHtmlViewCellLimit, kHtmlViewCharLimit);
    // chopped(1) takes off the closing bracket, so the width attribute lands inside the same tag,
    // after the style.
    page.replace(kTableStart, kTableStart.chopped(1) + QStringLiteral(" width=\"100%\">"));
    window->HTMLViewer1()->LoadPage(page, QString());
    return true;
}

// Asks for a path and passes it to write; an empty path means no file was chosen and nothing is
// written. An IOException from write is shown in a dialog, while other exceptions go on to the
// caller.
void ActionTableWindow::saveTo(const std::function<void(const QString& path)>& write)
{
    const QString folder = lastSaveFolder.isEmpty() ? QDir::homePath() : lastSaveFolder;
    const QString path = ModalService::instance().getSaveFileName(
        this, {QString(), QDir(folder).filePath(kSaveProposal), QString()});
    if (path.isEmpty())
        return;
    // Remembered before writing, so the next save starts in this folder even if this one fails.
    lastSaveFolder = QFileInfo(path).absolutePath();
    try {
        write(path);
    } catch (const IOException& e) {
        ErrorMsgDialog dialog;
        dialog.setSummary(TableExport::kSaveErrorPrefix + e.message());
        dialog.init(0);
        dialog.ShowModal();
    }
}

bool ActionTableWindow::_GenerateCSVMenuItem1_Action()
{
    saveTo([this](const QString& path) { TableExport::saveCsv(*mModel, path); });
    return true;
}

bool ActionTableWindow::_FileSaveHTML_Action()
{
    saveTo(
        [this](const QString& path) { TableExport::saveHtml(*mModel, windowTitle(), mColumnWidths, path); });
    return true;
}

bool ActionTableWindow::_HelpMenu_Action(qint64 index)
{
    Q_UNUSED(index);
    return true;
}

// The owner is told once, however many close events come. The flag is set before the call, so a
// close started from within closeActionTableWin returns here at once. The title is what tells the
// owner which window it is.
void ActionTableWindow::Event_Closing()
{
    if (mClosingReported)
        return;
    mClosingReported = true;
    if (parentRegexWin)
        parentRegexWin->closeActionTableWin(windowTitle());
}

// The owner is told before the base class handles the event; once the close is accepted,
// WA_DeleteOnClose lets Qt delete the window.
void ActionTableWindow::closeEvent(QCloseEvent* event)
{
    EventGuard::run(QStringLiteral("ActionTableWindow::Event_Closing"), [this] { Event_Closing(); });
    QMainWindow::closeEvent(event);
}

// Receives the search field's key presses and the viewport's resizes. A key that was handled stops
// here and other keys go on to the field; a resize is passed on in either case, so the list still
// lays itself out.
bool ActionTableWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mSearchField && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        bool handled = false;
        EventGuard::run(QStringLiteral("ActionTableWindow::SearchField1_KeyDown"),
                        [&] { handled = SearchField1_KeyDown(key); });
        return handled;
    }
    if (watched == mResultsListBox->viewport() && event->type() == QEvent::Resize) {
        const QStringList entries = mColumnWidths.split(QLatin1Char(','));
        // Shares follow the list's width; pixel widths the user chose stay.
        if (std::any_of(entries.begin(), entries.end(), isShare))
            EventGuard::run(QStringLiteral("ActionTableWindow::applyColumnWidths"),
                            [this] { applyColumnWidths(); });
    }
    return QMainWindow::eventFilter(watched, event);
}
