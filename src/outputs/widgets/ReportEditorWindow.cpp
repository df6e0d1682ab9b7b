/*
 * Lists the report actions found under the host's root file node and fills their reports again on
 * request. The constructor builds the controls and then runs Event_Opening, which sets mPairs and
 * the left list's rows together; Execute later walks mPairs, whatever row is selected. Actions
 * added to the tree afterwards are not listed until Event_Opening runs again. Closing tells the
 * host, which keeps its own record of the window.
 */
#include "outputs/widgets/ReportEditorWindow.h"

#include "model/MyTreeViewNode.h"
#include "model/RegexDescriptor.h"
#include "outputs/widgets/OutputsHost.h"
#include "platform/Exceptions.h"
#include "platform/UIThread.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/WindowPlacement.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>

namespace {

constexpr auto kTopLeftBottom =
    AnchorLayout::Locks(AnchorLayout::LockTop | AnchorLayout::LockLeft | AnchorLayout::LockBottom);
constexpr auto kTopRightBottom =
    AnchorLayout::Locks(AnchorLayout::LockTop | AnchorLayout::LockRight | AnchorLayout::LockBottom);
constexpr auto kRightBottom = AnchorLayout::Locks(AnchorLayout::LockRight | AnchorLayout::LockBottom);

} // namespace

ReportEditorWindow::ReportEditorWindow(OutputsHost* owner, QWidget* parent)
    : QWidget(parent, Qt::Window), parentRegexWin(owner)
{
    UIThread::check(QStringLiteral("ReportEditorWindow"));
    setObjectName(QStringLiteral("ReportEditorWindow"));
    setWindowTitle(kTitle);
    // The window deletes itself once a close is accepted, so a plain pointer to it must not be
    // used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    WindowPlacement::setUpFrame(this, WindowPlacement::kWindowFlags, kDesignSize);
    auto* layout = new AnchorLayout(this, kDesignSize);
    mAvailable = makeList("availableReportListBox");
    // In the 600 wide design the lists span 20 to 290 and 310 to 580, which leaves 20 between them
    // and at both sides. They end at 348, and the button takes 360 to 380.
    layout->place(mAvailable, 20, 20, 270, 328, kTopLeftBottom);
    mExecute = makeList("executeReportListBox");
    layout->place(mExecute, 310, 20, 270, 328, kTopRightBottom);
    mExecReportButton = new QPushButton(kExecuteCaption, this);
    mExecReportButton->setObjectName(QStringLiteral("execReportButton"));
    mExecReportButton->setDefault(true);
    layout->place(mExecReportButton, 310, 360, 270, 20, kRightBottom);
    setTabOrder(mAvailable, mExecute);
    setTabOrder(mExecute, mExecReportButton);
    guardedConnect(mExecReportButton, &QPushButton::clicked, this,
                   QStringLiteral("ReportEditorWindow::execReportButton_Pressed"),
                   [this] { execReportButton_Pressed(); });
    WindowPlacement::centerOnMainScreen(this);
    // Comes last because it writes into mAvailable, which must exist by then.
    EventGuard::run(QStringLiteral("ReportEditorWindow::Event_Opening"), [this] { Event_Opening(); });
}

ReportEditorWindow::~ReportEditorWindow() = default;

QTableWidget* ReportEditorWindow::makeList(const char* name)
{
    auto* list = new QTableWidget(0, 1, this);
    list->setObjectName(QString::fromLatin1(name));
    list->setHorizontalHeaderLabels({QString()});
    list->verticalHeader()->hide();
    list->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at the text height plus 6 pixels: a font 14 pixels high gives rows of 20.
    list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
    list->horizontalHeader()->setStretchLastSection(true);
    list->horizontalHeader()->setSectionsClickable(false);
    list->setShowGrid(false);
    list->setWordWrap(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideRight);
    // Tab moves the focus on to the next control, rather than from cell to cell.
    list->setTabKeyNavigation(false);
    return list;
}

void ReportEditorWindow::Event_Opening()
{
    // Pairs and rows are emptied before the tree is asked for, so a window without a host or a
    // tree shows an empty list and Execute has nothing to do.
    mPairs.clear();
    mAvailable->setRowCount(0);
    const std::shared_ptr<MyTreeViewNode> rootFile =
        parentRegexWin ? parentRegexWin->rootFileNode() : nullptr;
    if (!rootFile)
        return;
    mPairs = findReportActions(*rootFile);
    // The rows must exist before they are filled, since setItem does nothing for a row outside the
    // table. Row n shows the name of mPairs[n].
    mAvailable->setRowCount(int(mPairs.size()));
    for (qsizetype row = 0; row < mPairs.size(); ++row) {
        mAvailable->setItem(int(row), 0, new QTableWidgetItem(mPairs[row].first->getName()));
    }
}

void ReportEditorWindow::forcedReportGeneration(const ActionTreeNode& action,
                                                const SearchResults& given) const
{
    // The node is asked for at each call, and the local shared pointer keeps it alive while the
    // reports are filled. Without a host the generation is given a null node.
    const std::shared_ptr<MyTreeViewNode> reports = parentRegexWin ? parentRegexWin->reportsNode() : nullptr;
    ReportGeneration::forcedReportGeneration(action, given, reports.get());
}

void ReportEditorWindow::execReportButton_Pressed()
{
    // A row that fails ends Execute there: the rows before keep their reports, and the failure is
    // shown by the guard of the button.
    for (const ReportGeneration::ReportActionPair& pair : mPairs) {
        if (!pair.first || !pair.second)
            throw NilObjectException(
                QStringLiteral("A row of the report editor has no report action or search"));
        // The results are read from the search at the time of the press, so a run made since the
        // window opened is taken into account.
        forcedReportGeneration(*pair.first, pair.second->getResults());
    }
}

void ReportEditorWindow::Event_Closing()
{
    if (mClosingReported)
        return;
    // Set before the host is called, so that a further close event, even one arriving during that
    // call, does not report the closing twice.
    mClosingReported = true;
    if (parentRegexWin)
        parentRegexWin->closeReportEditorWindow();
}

void ReportEditorWindow::closeEvent(QCloseEvent* event)
{
    EventGuard::run(QStringLiteral("ReportEditorWindow::Event_Closing"), [this] { Event_Closing(); });
    QWidget::closeEvent(event);
}

void ReportEditorWindow::keyPressEvent(QKeyEvent* event)
{
    guardedEvent("ReportEditorWindow::keyPressEvent", [&] {
        // Return presses the default button from anywhere in the window, the lists included.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Goes through the button's clicked signal, so a failure ends in the same guard as one
            // from a mouse press.
            mExecReportButton->click();
            return;
        }
        QWidget::keyPressEvent(event);
    });
}
