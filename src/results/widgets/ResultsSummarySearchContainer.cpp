/*
 * Drives a find bar by keeping one list of hits and one index into it, and turning each step into
 * a scroll position and a summary text. Return reaches resultsSearchField_KeyDown through the
 * event filter; with no hits held it runs search, which works on a snapshot of the viewer's lines
 * and hands back positions only if that snapshot and the search text are still current. nextSearch
 * then advances the index, scrolls and shows the line. An edit of the search text or new lines
 * empty the list, and the empty list is what makes the next Return search again.
 */
#include "results/widgets/ResultsSummarySearchContainer.h"

#include "app/widgets/UserErrorMessageDialog.h"
#include "platform/Exceptions.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/HiddenSelection.h"
#include "platform/widgets/SearchProgress.h"
#include "results/ResultsSearch.h"
#include "results/widgets/DynamicResultsViewer.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTextEdit>
#include <algorithm>

namespace {

const QString kBadPattern = QStringLiteral("The search text is not a valid regular expression: ");

} // namespace

ResultsSummarySearchContainer::ResultsSummarySearchContainer(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ResultsSummarySearchContainerInst"));
    setFocusPolicy(Qt::NoFocus);
    resize(kDesignWidth, kDesignHeight);
    auto* layout = new AnchorLayout(this, QSize(kDesignWidth, kDesignHeight));

    mSummary = new QTextEdit(this);
    mSummary->setObjectName(QStringLiteral("resultsSummaryTextArea"));
    mSummary->setAcceptRichText(true);
    // Without this, Tab would type a tab character into the summary instead of moving on to the
    // search field.
    mSummary->setTabChangesFocus(true);
    mSummary->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    mSummary->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // One line of text fits the 21 pixels of the design without a scroll bar.
    mSummary->document()->setDocumentMargin(1);
    // White and black whatever the appearance.
    QPalette fixed = mSummary->palette();
    fixed.setColor(QPalette::Base, Qt::white);
    fixed.setColor(QPalette::Text, Qt::black);
    mSummary->setPalette(fixed);
    hideSelectionWithoutFocus(mSummary, Qt::white, Qt::black);
    layout->place(mSummary, 0, 20, 540, 21, AnchorLayout::kAllEdges);

    mSearchField = new QLineEdit(this);
    mSearchField->setObjectName(QStringLiteral("resultsSearchField"));
    layout->place(
        mSearchField, 0, 0, 446, 20,
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight));

    mNextButton = new QPushButton(kNextCaption, this);
    mNextButton->setObjectName(QStringLiteral("nextButton"));
    mNextButton->setDefault(true);
    layout->place(mNextButton, 460, 0, 80, 20,
                  AnchorLayout::Locks(AnchorLayout::LockTop | AnchorLayout::LockRight));

    setTabOrder(mSummary, mSearchField);
    setTabOrder(mSearchField, mNextButton);

    mSearchField->installEventFilter(this);
    // textChanged also fires when code sets the text, so hits are dropped for every change of the
    // pattern, not just for typing.
    guardedConnect(mSearchField, &QLineEdit::textChanged, this,
                   QStringLiteral("ResultsSummarySearchContainer::resultsSearchField_TextChanged"),
                   [this] { resultsSearchField_TextChanged(); });
    guardedConnect(mNextButton, &QPushButton::clicked, this,
                   QStringLiteral("ResultsSummarySearchContainer::nextButton_Pressed"),
                   [this] { nextButton_Pressed(); });
}

bool ResultsSummarySearchContainer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mSearchField && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            // Handled here alone, so one Return never also presses the default Next button.
            EventGuard::run(QStringLiteral("ResultsSummarySearchContainer::resultsSearchField_KeyDown"),
                            [&] { resultsSearchField_KeyDown(QStringLiteral("\r")); });
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Any string starting with "\r" counts as Return. It is reported as handled even when there is no
// viewer, the search was given up or the pattern was bad. A text without hits leaves the list
// empty, so Return on it searches again.
bool ResultsSummarySearchContainer::resultsSearchField_KeyDown(const QString& key)
{
    if (key.isEmpty() || key.at(0) != QLatin1Char('\r'))
        return false;
    if (!resultsViewer)
        return true;
    if (searchResults.isEmpty()) {
        QList<std::pair<qint64, qint64>> hits;
        UnsearchedLines unsearched;
        try {
            if (!search(mSearchField->text(), hits, unsearched))
                return true;
        } catch (const RegexException& e) {
            searchResults.clear();
            UserErrorMessageDialog(kBadPattern + e.message());
            return true;
        }
        searchResults = std::move(hits);
        // nextSearch adds one before it reads the list, so -1 makes it show hit 0 first.
        currentSearchIdx = -1;
        // The lines read may have found the file changed: the rows drawn show it too.
        resultsViewer->Refresh();
        // The hits of the other lines are stepped to first; then the user is told of the rest.
        nextSearch();
        if (!unsearched.isEmpty())
            UserErrorMessageDialog(unsearched.message());
        return true;
    }
    nextSearch();
    return true;
}

// The caller has checked resultsViewer, which is used here at once. Both output arguments stay
// untouched unless true is returned.
bool ResultsSummarySearchContainer::search(const QString& pattern, QList<std::pair<qint64, qint64>>& hits,
                                           UnsearchedLines& unsearched)
{
    // The window handles events while a search runs, so a second Return can arrive here; it is
    // turned away rather than starting another search.
    if (mSearching)
        return false;
    const QPointer<ResultsSummarySearchContainer> self(this);
    const QPointer<DynamicResultsViewer> viewer(resultsViewer);
    // Identifies the set of lines being searched, to be compared with the viewer's lines
    // afterwards.
    const std::shared_ptr<const void> searched = viewer->lineMngr->managedLines.identity();
    // The results are shared with the job's closure, so they live as long as the job does,
    // whatever becomes of this call.
    auto found = std::make_shared<std::vector<qint64>>();
    auto failed = std::make_shared<UnsearchedLines>();
    const DynamicResultsViewer::SearchTask task = viewer->searchTask(pattern);
    mSearching = true;
    // Clears the flag on every way out, including a RegexException passing through; otherwise no
    // later search could start. The guarded pointer covers the widget being deleted in the
    // meantime.
    const auto searchEnds = qScopeGuard([self] {
        if (self)
            self->mSearching = false;
    });
    if (!SearchProgress::run(
            this, kProgressObjectName,
            [task, found, failed](const std::atomic<bool>* cancel) { *found = task(cancel, failed.get()); }))
        return false;
    // The viewer is tested for null first because the later tests read through it. Positions found
    // in replaced lines, or for a text edited since, would point at the wrong lines.
    if (!viewer || viewer != resultsViewer || viewer->lineMngr->managedLines.identity() != searched ||
        mSearchField->text() != pattern)
        return false;
    hits.clear();
    hits.reserve(qsizetype(found->size()));
    for (qint64 position : *found)
        hits.append({position, 0});
    unsearched = *failed;
    return true;
}

void ResultsSummarySearchContainer::resultsSearchField_TextChanged()
{
    searchResults.clear();
    currentSearchIdx = -1;
    mSummary->setPlainText(QString());
}

// Steps through hits already held and never searches: before the first Return, or after an edit of
// the text, it does nothing.
void ResultsSummarySearchContainer::nextButton_Pressed()
{
    nextSearch();
}

void ResultsSummarySearchContainer::nextSearch()
{
    if (searchResults.isEmpty() || !resultsViewer)
        return;
    const qint64 count = searchResults.size();
    // Wraps round at the end: with 3 hits, index -1 goes to 0, 1 to 2, and 2 back to 0.
    currentSearchIdx = currentSearchIdx + 1 >= count ? 0 : currentSearchIdx + 1;
    const qint64 position = searchResults.at(currentSearchIdx).first;
    const ManagedLines& lines = resultsViewer->lineMngr->managedLines;
    if (position < 0 || position >= lines.size()) {
        // Hits of lines that are gone: nothing to step to.
        resultsChanged();
        return;
    }
    if (resultsViewerVertScroll) {
        const qint64 row = resultsViewer->lineMngr->firstSubLineOfLine(position);
        resultsViewerVertScroll->setValue(int(std::clamp<qint64>(row, 0, INT_MAX)));
    }
    showText(lines.text(position));
    // Arrow-key stepping through addShowLine and subShowLine goes on from this hit.
    currentShowLine = position;
}

void ResultsSummarySearchContainer::showText(const QString& text)
{
    // Plain text keeps markup inside a log line visible as written, although the widget accepts
    // rich text.
    mSummary->setPlainText(LongTextCut::shown(text, kSummaryMaxChars));
}

void ResultsSummarySearchContainer::showLine(qint64 n)
{
    if (!resultsViewer)
        return;
    const ManagedLines& lines = resultsViewer->lineMngr->managedLines;
    // Must come before the clamp, whose upper bound would be -1, below its lower one.
    if (lines.isEmpty()) {
        currentShowLine = 0;
        return;
    }
    // Stepping past either end stays on the end line: with 10 lines, 10 becomes 9 and -1 becomes
    // 0.
    const qint64 shown = std::clamp<qint64>(n, 0, lines.size() - 1);
    showText(lines.text(shown));
    currentShowLine = shown;
}

void ResultsSummarySearchContainer::resultsChanged()
{
    searchResults.clear();
    currentSearchIdx = -1;
}
