/*
 * Showing the viewer opens it once, puts it on the preference listeners and starts watching its
 * top-level window, whose close takes it off again. A preference change, a new font and a chosen
 * colour all end in Refresh, which defers the work to relayout; that runs layoutFrame and then
 * asks Qt for a paint, in which doPaint draws. Hit tests are answered from displayedLineBounds, so
 * they speak of the last layout and not of lines that have since arrived.
 */
#include "results/widgets/DynamicDataViewer.h"

#include "app/FontUtils.h"
#include "app/MainWindowPreferencesState.h"
#include "app/widgets/HtmlExperiment.h"
#include "platform/MemoryLimit.h"
#include "platform/widgets/DarkAppearance.h"
#include "platform/widgets/DesktopHTMLViewer.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/GuardedConnect.h"
#include "results/ResultsHtmlPage.h"

#include <QEvent>
#include <QPainter>

namespace {

const QString kHtmlTitle = QStringLiteral("HTML View of Results");

MainWindowPreferencesState& prefs()
{
    return *MainWindowPreferencesState::getInstance();
}

} // namespace

DynamicDataViewer::DynamicDataViewer(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

DynamicDataViewer::~DynamicDataViewer() = default;

void DynamicDataViewer::Event_Opening()
{
    if (mOpened)
        return;
    // Set before the opening runs, so that a call made from within doOpening returns at once
    // instead of opening again.
    mOpened = true;
    startListening();
    doOpening();
}

void DynamicDataViewer::doOpening()
{
    mAppliedPrefsFontName = prefs().logViewFontName;
    mAppliedPrefsFontSize = prefs().logViewFontSize;
    setFont(mAppliedPrefsFontName, mAppliedPrefsFontSize);
}

void DynamicDataViewer::doPaint(QPainter&) {}

void DynamicDataViewer::startListening()
{
    if (mListening)
        return;
    prefs().addListener(this);
    mListening = true;
}

void DynamicDataViewer::stopListening()
{
    if (!mListening)
        return;
    // With no preferences object there is no list to leave, and asking for the existing one avoids
    // going through getInstance here; mListening is cleared either way.
    if (MainWindowPreferencesState* state = MainWindowPreferencesState::existingInstance())
        state->delListener(this);
    mListening = false;
}

void DynamicDataViewer::showEvent(QShowEvent* event)
{
    guardedEvent("DynamicDataViewer::showEvent", [&] {
        QWidget::showEvent(event);
        Event_Opening();
        // A closed window takes the viewer off the listeners; shown again it follows them again.
        QWidget* top = window();
        // The viewer can sit in another window than at its last showing, so the filter moves
        // along. mWatchedWindow is a QPointer and reads null once the old window is destroyed.
        if (top != mWatchedWindow) {
            if (mWatchedWindow)
                mWatchedWindow->removeEventFilter(this);
            mWatchedWindow = top;
            if (top && top != this)
                top->installEventFilter(this);
        }
        // False on the first showing, as Event_Opening has just joined the listeners. After a
        // close, font changes went unheard, so the preferences are compared with the font last
        // applied.
        if (!mListening) {
            startListening();
            if (prefs().logViewFontName != mAppliedPrefsFontName ||
                prefs().logViewFontSize != mAppliedPrefsFontSize)
                processChange();
        }
    });
}

bool DynamicDataViewer::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == mWatchedWindow && event->type() == QEvent::Close)
        guardedEvent("DynamicDataViewer::eventFilter", [&] { stopListening(); });
    // The close is only observed: the event goes on to the base, and the window closes as usual.
    return QWidget::eventFilter(watched, event);
}

Color DynamicDataViewer::getForeColor() const
{
    if (mColorsChosen)
        return foreColor;
    return DarkAppearance::isDarkMode() ? prefs().logViewFontDMFColor : prefs().logViewFontLMFColor;
}

Color DynamicDataViewer::getBackColor() const
{
    if (mColorsChosen)
        return backColor;
    return DarkAppearance::isDarkMode() ? prefs().logViewFontDMBColor : prefs().logViewFontLMBColor;
}

std::shared_ptr<LineDescriptor> DynamicDataViewer::getLineForXY(double x, double y) const
{
    for (const DynamicDataViewerLineXYBounds& box : displayedLineBounds) {
        if (box.contains(x, y))
            return box.lineDesc;
    }
    return nullptr;
}

void DynamicDataViewer::decrementMicroStart()
{
    // Stops at 0, so repeated calls never make the start negative.
    if (microStart > 0)
        --microStart;
}

void DynamicDataViewer::processChange()
{
    mColorsChosen = false;
    // Recorded as applied, so that showEvent does not apply the same font a second time.
    mAppliedPrefsFontName = prefs().logViewFontName;
    mAppliedPrefsFontSize = prefs().logViewFontSize;
    setFont(mAppliedPrefsFontName, mAppliedPrefsFontSize);
}

QFont DynamicDataViewer::viewFont() const
{
    return FontUtils::lineViewFont(QWidget::font(), fontName, fontSize);
}

void DynamicDataViewer::recalculatePaintProperties()
{
    const FontUtils::LineCell cell = FontUtils::lineCell(viewFont(), lineSpacing);
    lineHeight = cell.height;
    textWidth = cell.width;
}

void DynamicDataViewer::setColor(Color fore, Color back)
{
    foreColor = fore;
    backColor = back;
    mColorsChosen = true;
    Refresh();
}

void DynamicDataViewer::setFont(const QString& name, qint64 size)
{
    fontName = name;
    fontSize = size;
    // Measured before the request and the signal: receivers of fontChanged already find the new
    // lineHeight and textWidth. The call is virtual, so a derived viewer's own measuring is used.
    recalculatePaintProperties();
    Refresh();
    emit fontChanged();
}

void DynamicDataViewer::Refresh()
{
    mRelayout.request(this, [this]() {
        EventGuard::run(QStringLiteral("DynamicDataViewer::relayout"), [this] { relayout(); });
    });
}

void DynamicDataViewer::relayout()
{
    mRelayout.settle();
    // The layout has to come before update(), because the paint only draws what the layout left.
    layoutFrame();
    update();
}

void DynamicDataViewer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    EventGuard::run(QStringLiteral("DynamicDataViewer::doPaint"), [&] { doPaint(painter); });
}

HtmlExperiment* DynamicDataViewer::generateAndDisplayHtml(const ManagedLines& lines)
{
    // Capturing by reference is enough: showHtmlWindow calls the function before it returns.
    return showHtmlWindow([&lines] {
        return ResultsHtmlPage::plain(lines, ResultsHtmlPage::pageBudget(MemoryLimit::availableBytes()));
    });
}

HtmlExperiment* DynamicDataViewer::showHtmlWindow(const std::function<QString()>& page)
{
    auto* window = new HtmlExperiment();
    window->setWindowTitle(kHtmlTitle);
    // On screen before its page is built: a page of many lines takes a while.
    window->show();
    window->HTMLViewer1()->LoadPage(page(), QString());
    return window;
}
