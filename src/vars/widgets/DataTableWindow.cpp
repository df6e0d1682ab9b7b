/*
 * Shows a variable table as an editable list and carries the user's changes back to it. Rows are
 * copies made from a snapshot, so typing changes cells only; the shared table changes when Apply
 * walks the rows or Delete removes one. The cell delegate reports each keystroke to the window,
 * which checks a name and shows the result in the label under the list until the edit ends.
 * Closing tells the owner once, after which Qt deletes the window.
 */
#include "vars/widgets/DataTableWindow.h"

#include "app/widgets/ErrorMsgDialog.h"
#include "app/widgets/UserErrorMessageDialog.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/LongTextCut.h"
#include "platform/widgets/WindowPlacement.h"
#include "vars/VariableTable.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <limits>

namespace {

// The positions handed to the layout in the constructor are measured in this size: the list fills
// the width of 600, and the buttons end at 366 + 22 = 388 of 400.
const QSize kDesignSize(600, 400);
// Scope, Name, Value, Type, in shares of the list's width.
constexpr int kColumnShares[] = {40, 20, 30, 10};

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A cell shows no more of its text than the widest window can: painting lays out all of the text
// it is given, and a "var" of a long line holds megabytes.
constexpr qsizetype kShownCharacters = 8192;

// Edits cells in a line edit that reports every change of its text, so the window can check a
// name while it is typed.
class CellEditDelegate : public QStyledItemDelegate
{
public:
    // The window is also the delegate's parent, so it deletes the delegate and mWindow needs no
    // ownership of its own.
    explicit CellEditDelegate(DataTableWindow* window) : QStyledItemDelegate(window), mWindow(window) {}

    // Only what is painted is cut: the cell, its editor and Apply keep the whole text.
    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // Other value types go straight to the base class, which formats them for the locale.
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString();
            if (text.size() > kShownCharacters)
                return LongTextCut::shortened(text, kShownCharacters, u"\u2026");
        }
        return QStyledItemDelegate::displayText(value, locale);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override
    {
        auto* editor = new QLineEdit(parent);
        editor->setFrame(false);
        // A line edit keeps 32767 characters unless told otherwise, and would cut a longer value.
        editor->setMaxLength(std::numeric_limits<int>::max());
        // Row and column are copied out because a QModelIndex is only good for immediate use,
        // while the handler below runs later, on each keystroke.
        const int row = index.row();
        const int column = index.column();
        DataTableWindow* window = mWindow;
        // textEdited fires for the user's typing but not when the delegate loads the cell's text.
        // With textChanged, merely opening a stored name would report it as already used.
        guardedConnect(editor, &QLineEdit::textEdited, window,
                       QStringLiteral("DataTableWindow::VarTableListBox_CellTextChanged"),
                       [window, row, column](const QString& text) {
                           window->VarTableListBox_CellTextChanged(row, column, text);
                       });
        return editor;
    }

private:
    DataTableWindow* mWindow;
};

// Makes a cell that can be selected, and edited only on request: without ItemIsEditable the view
// opens no editor for it. The caller hands the item to the table widget, which then owns it.
QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (editable)
        flags |= Qt::ItemIsEditable;
    item->setFlags(flags);
    return item;
}

} // namespace

// Builds the controls, then their connections, then the first column widths. The owner pointer is
// borrowed and may be null, in which case closing reports to nobody.
DataTableWindow::DataTableWindow(DataTableWindowOwner* parentRegexWin, QWidget* parent)
    : QWidget(parent, Qt::Window), mParentRegexWin(parentRegexWin)
{
    UIThread::check(QStringLiteral("DataTableWindow"));
    setObjectName(QStringLiteral("DataTableWindow"));
    setWindowTitle(kTitle);
    // Qt deletes the window once it has closed, so it has to be created with new and pointers to
    // it must be dropped at closing.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowPlacement::setUpFrame(this,
                                Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                    Qt::WindowMaximizeButtonHint,
                                kDesignSize);
    auto* layout = new AnchorLayout(this, kDesignSize);

    // The four columns follow the order of the Column enum, which the rest of the code uses to
    // address cells.
    mList = new QTableWidget(0, 4, this);
    mList->setObjectName(QStringLiteral("VarTableListBox"));
    mList->setHorizontalHeaderLabels(
        {QStringLiteral("Scope"), QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Type")});
    mList->verticalHeader()->hide();
    // The user cannot resize columns. With the horizontal scroll bar off as well, setColumnWidths
    // alone must make them fit the viewport, or text at the right would be out of reach.
    mList->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    mList->horizontalHeader()->setSectionsMovable(false);
    mList->horizontalHeader()->setHighlightSections(false);
    mList->setSelectionBehavior(QAbstractItemView::SelectRows);
    // One row at most can be selected, which is why DelButton_Pressed needs to look at the first
    // range only.
    mList->setSelectionMode(QAbstractItemView::SingleSelection);
    mList->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mList->setDragEnabled(false);
    mList->setWordWrap(false);
    // Tab moves the focus on to the buttons, as from every control, rather than from cell to cell.
    mList->setTabKeyNavigation(false);
    mList->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                           QAbstractItemView::EditKeyPressed);
    auto* delegate = new CellEditDelegate(this);
    mList->setItemDelegate(delegate);
    // The delegate signals this whether the edit was committed or cancelled, so the name message
    // goes away in both cases.
    guardedConnect(delegate, &QAbstractItemDelegate::closeEditor, this,
                   QStringLiteral("DataTableWindow::VarTableListBox_CellAction"), [this] {
                       const QModelIndex current = mList->currentIndex();
                       VarTableListBox_CellAction(current.row(), current.column());
                   });
    // The viewport has its final width when it reports its own resize.
    mList->viewport()->installEventFilter(this);
    layout->place(mList, 0, 0, 600, 333, AnchorLayout::kAllEdges);

    // All buttons share the top edge 366 and the size 80 by 22; only the left edge and the locked
    // sides differ.
    const auto button = [&](const QString& caption, const char* name, int left, AnchorLayout::Locks locks) {
        auto* pushButton = new QPushButton(caption, this);
        pushButton->setObjectName(QString::fromLatin1(name));
        layout->place(pushButton, left, 366, 80, 22, locks);
        return pushButton;
    };
    const auto leftBottom = AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockBottom);
    mAdd = button(QStringLiteral("Add"), "AddButton", 20, leftBottom);
    mClose = button(QStringLiteral("Close"), "CloseButton", 500,
                    AnchorLayout::Locks(AnchorLayout::LockRight | AnchorLayout::LockBottom));
    // Outside a QDialog this mark does not make Return press the button; keyPressEvent does that.
    mClose->setDefault(true);
    mDelete = button(QStringLiteral("Delete"), "DelButton", 211, leftBottom);
    mApply = button(QStringLiteral("Apply"), "applyButton", 119, leftBottom);

    mErrorLabel = new QLabel(this);
    mErrorLabel->setObjectName(QStringLiteral("errorLabel"));
    mErrorLabel->setTextInteractionFlags(Qt::NoTextInteraction);
    mErrorLabel->setIndent(4);
    QPalette labelPalette = mErrorLabel->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::black);
    mErrorLabel->setPalette(labelPalette);
    layout->place(
        mErrorLabel, 0, 334, 600, 20,
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockRight | AnchorLayout::LockBottom));

    // Each call continues from the control the previous one ended with, so their sequence matters.
    // The focus goes list, Add, Close, Delete, Apply, which is not the left-to-right order on
    // screen.
    setTabOrder(mList, mAdd);
    setTabOrder(mAdd, mClose);
    setTabOrder(mClose, mDelete);
    setTabOrder(mDelete, mApply);

    guardedConnect(mAdd, &QPushButton::clicked, this, QStringLiteral("DataTableWindow::AddButton_Pressed"),
                   [this] { AddButton_Pressed(); });
    guardedConnect(mClose, &QPushButton::clicked, this,
                   QStringLiteral("DataTableWindow::CloseButton_Pressed"), [this] { CloseButton_Pressed(); });
    guardedConnect(mDelete, &QPushButton::clicked, this, QStringLiteral("DataTableWindow::DelButton_Pressed"),
                   [this] { DelButton_Pressed(); });
    guardedConnect(mApply, &QPushButton::clicked, this,
                   QStringLiteral("DataTableWindow::applyButton_Pressed"), [this] { applyButton_Pressed(); });
    setColumnWidths();
    WindowPlacement::centerOnMainScreen(this);
}

DataTableWindow::~DataTableWindow() = default;

// Shares ownership of the table, so it stays alive as long as the window uses it. A null table
// adds no rows and makes Apply do nothing.
void DataTableWindow::setVarTable(std::shared_ptr<VariableTable> table)
{
    mVarTable = std::move(table);
    fillFromTable();
}

void DataTableWindow::refreshVarTable()
{
    // Setting the row count to zero deletes the rows with their items but keeps the column
    // headers.
    mList->setRowCount(0);
    fillFromTable();
}

void DataTableWindow::fillFromTable()
{
    if (!mVarTable)
        return;
    // One consistent copy: a run may be writing the table meanwhile.
    for (const VarDescriptor& d : mVarTable->snapshot())
        appendRow(d.name, d.value, d.type);
}

// Adds one row at the end; the row must be inserted before setItem can fill it. Only a "user"
// type, in any letter case, makes Name and Value editable. Scope is left blank, and Type is
// read-only in every row.
void DataTableWindow::appendRow(const QString& name, const QString& value, const QString& type)
{
    const int row = mList->rowCount();
    mList->insertRow(row);
    const bool user = same(type, VariableTable::kUser);
    mList->setItem(row, ScopeColumn, cell(QString(), false));
    mList->setItem(row, NameColumn, cell(name, user));
    mList->setItem(row, ValueColumn, cell(value, user));
    mList->setItem(row, TypeColumn, cell(type, false));
}

QString DataTableWindow::cellText(int row, int column) const
{
    // item() gives null for a cell that was never filled or lies outside the list; both read as
    // empty text.
    const QTableWidgetItem* item = mList->item(row, column);
    return item ? item->text() : QString();
}

// Reports the first rule that fails, so the order decides the message: an empty name lacks the
// "$", "$" alone is too short, "$my var" has a space, and a stored "$total" is already used. The
// last test asks the table, not the list, so rows not yet applied do not count; a null table skips
// it.
QString DataTableWindow::nameCheckMessage(const QString& name, const VariableTable* table)
{
    if (!name.startsWith(QLatin1Char('$')))
        return kNeedsDollar;
    if (name.size() <= 1)
        return kJustDollar;
    if (name.contains(QLatin1Char(' ')))
        return kHasSpaces;
    if (table && table->hasVar(name))
        return kAlreadyUsed;
    return QString();
}

// Leaves out the already-used test of the live check, because Apply also goes over rows whose
// variables are in the table and would otherwise refuse them.
bool DataTableWindow::acceptsName(const QString& name)
{
    return name.startsWith(QLatin1Char('$')) && name.size() >= 2 && !name.contains(QLatin1Char(' '));
}

QString DataTableWindow::badNameDetail(const QString& name)
{
    return QStringLiteral("Variables name ") + name +
           QStringLiteral(" did not being with $, contains spaces, or has already been used");
}

void DataTableWindow::VarTableListBox_CellTextChanged(int, int column, const QString& text)
{
    if (column != NameColumn)
        return;
    // This only informs: the edit goes on, and Apply makes its own decision about the name.
    mErrorLabel->setText(nameCheckMessage(text, mVarTable.get()));
}

void DataTableWindow::VarTableListBox_CellAction(int, int)
{
    mErrorLabel->setText(QString());
}

void DataTableWindow::AddButton_Pressed()
{
    // The new row exists in the list alone until Apply writes it, and a refresh before that drops
    // it.
    appendRow(QString(), QString(), VariableTable::kUser);
}

void DataTableWindow::CloseButton_Pressed()
{
    close();
}

void DataTableWindow::DelButton_Pressed()
{
    const QList<QTableWidgetSelectionRange> ranges = mList->selectedRanges();
    if (ranges.isEmpty())
        return;
    const int row = ranges.first().topRow();
    const QString name = cellText(row, NameColumn);
    // Mapping rows are turned back before either the table or the list is touched.
    if (same(cellText(row, TypeColumn), VariableTable::kMapping)) {
        UserErrorMessageDialog dialog(kCannotRemoveMapping);
        return;
    }
    // A row that was added but never applied may have no variable behind it; then only the row is
    // removed.
    if (mVarTable && mVarTable->hasVar(name))
        mVarTable->deleteVariable(name);
    mList->removeRow(row);
}

void DataTableWindow::applyButton_Pressed()
{
    if (!mVarTable)
        return;
    // Rows are handled one by one: a refused name brings up its own dialog and the loop goes on,
    // so valid rows before and after it are still written.
    for (int row = 0; row < mList->rowCount(); ++row) {
        const QString type = cellText(row, TypeColumn);
        if (!same(type, VariableTable::kUser))
            continue;
        const QString name = cellText(row, NameColumn);
        if (acceptsName(name)) {
            mVarTable->applyUserRow(name, cellText(row, ValueColumn), type);
            continue;
        }
        ErrorMsgDialog dialog(this);
        dialog.setSummary(kBadNamesSummary);
        dialog.setDetails({badNameDetail(name)});
        dialog.init(1);
        dialog.ShowModal();
    }
}

void DataTableWindow::setColumnWidths()
{
    // The viewport is measured, not the list, because a vertical scroll bar takes its width from
    // the viewport.
    const int width = mList->viewport()->width();
    int used = 0;
    for (int column = 0; column < 4; ++column) {
        // Division rounds down, so the last column takes the remainder. A width of 599 gives 239,
        // 119 and 179, which is 537, and leaves 62 for Type; the sum is exactly 599.
        const int share = column == 3 ? width - used : width * kColumnShares[column] / 100;
        mList->setColumnWidth(column, share);
        used += share;
    }
}

bool DataTableWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mList->viewport() && event->type() == QEvent::Resize)
        EventGuard::run(QStringLiteral("DataTableWindow::setColumnWidths"), [this] { setColumnWidths(); });
    // The resize is only observed, not consumed, so the viewport still handles it.
    return QWidget::eventFilter(watched, event);
}

void DataTableWindow::keyPressEvent(QKeyEvent* event)
{
    guardedEvent("DataTableWindow::keyPressEvent", [&] {
        // Close is the window's default button; a cell being edited takes Return itself.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // The key is used up here; other keys go on to the base class.
            CloseButton_Pressed();
            return;
        }
        QWidget::keyPressEvent(event);
    });
}

void DataTableWindow::closeEvent(QCloseEvent* event)
{
    // However the window closes, its analysis window forgets it, once.
    if (!mClosingReported && mParentRegexWin) {
        // Set before the owner is called, so that a second close event arriving during the call
        // does not report again.
        mClosingReported = true;
        EventGuard::run(QStringLiteral("DataTableWindow::VarTableListBox_Closing"),
                        [this] { mParentRegexWin->closeVariableTableWin(); });
    }
    QWidget::closeEvent(event);
}
