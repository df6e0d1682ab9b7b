#include "analysis/RAWEastContainerFast.h"

#include "app/MainWindowPreferencesState.h"
#include "app/widgets/Xojo_Splitter.h"
#include "platform/widgets/AnchorLayout.h"
#include "platform/widgets/EventGuard.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>

namespace {

QScrollBar* makeScrollBar(Qt::Orientation orientation, const QString& name, QWidget* parent)
{
    auto* bar = new QScrollBar(orientation, parent);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setSingleStep(1);
    bar->setPageStep(20);
    // A dragged thumb reports its value when it is let go.
    bar->setTracking(false);
    return bar;
}

QLabel* makeLabel(const QString& text, const QString& name, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Qt::black);
    label->setPalette(palette);
    return label;
}

} // namespace

RAWEastContainerFast::RAWEastContainerFast(QWidget* parent)
    : QWidget(parent), mWrap(new QCheckBox(QStringLiteral("Wrap"), this)),
      mVertical(makeScrollBar(Qt::Vertical, QStringLiteral("vertScrollBar"), this)),
      mHorizontal(makeScrollBar(Qt::Horizontal, QStringLiteral("horzScrollBar"), this)),
      mResults(makeLabel(kResultsCaption, QStringLiteral("ResultsLabel"), this)),
      mRegexOps(makeLabel(kRegexOpsCaption, QStringLiteral("totalRegexOpsLabel"), this)),
      mActionOps(makeLabel(kActionOpsCaption, QStringLiteral("totalActionsOpsLabel"), this)),
      mTime(makeLabel(kTimeCaption, QStringLiteral("deltaTimeLabel"), this)),
      mSplitter(new Xojo_Splitter(this))
{
    setObjectName(QStringLiteral("RAWEastContainerFast"));
    setFocusPolicy(Qt::StrongFocus);
    mWrap->setObjectName(QStringLiteral("wrapCheckBox"));
    mSplitter->setObjectName(QStringLiteral("searchResultsSplitter"));

    auto* layout = new AnchorLayout(this, kDesignSize);
    const auto topRight = AnchorLayout::Locks(AnchorLayout::LockTop | AnchorLayout::LockRight);
    const auto leftTopRight =
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockTop | AnchorLayout::LockRight);
    layout->place(mWrap, 490, 0, 70, 20, topRight);
    layout->place(mVertical, 540, 32, 20, 488, topRight | AnchorLayout::LockBottom);
    layout->place(
        mHorizontal, 0, 520, 540, 20,
        AnchorLayout::Locks(AnchorLayout::LockLeft | AnchorLayout::LockRight | AnchorLayout::LockBottom));
    layout->place(mResults, 0, 20, 204, 20, AnchorLayout::kLeftTop);
    layout->place(mRegexOps, 0, 0, 174, 20, AnchorLayout::kLeftTop);
    layout->place(mActionOps, 186, 0, 142, 20, AnchorLayout::kLeftTop);
    layout->place(mTime, 340, 0, 138, 20, AnchorLayout::kLeftTop);
    layout->place(mSplitter, 0, 83, 540, 7, leftTopRight);
    mSplitter->MinBefore = 25;
    connect(mSplitter, &Xojo_Splitter::SplitterMoved, this,
            EventGuard::wrap(QStringLiteral("RAWEastContainerFast::searchResultsSplitter_SplitterMoved"),
                             [this] { doResize(); }));

    MainWindowPreferencesState::getInstance()->addListener(this);
    processChange();
}

RAWEastContainerFast::~RAWEastContainerFast() = default;

void RAWEastContainerFast::processChange()
{
    const bool show = MainWindowPreferencesState::getInstance()->getShowRegexStats();
    mActionOps->setVisible(show);
    mRegexOps->setVisible(show);
    mTime->setVisible(show);
}

bool RAWEastContainerFast::Event_KeyDown(int key)
{
    auto step = [](QScrollBar* bar, int delta) {
        const int next = bar->value() + delta;
        if (next >= bar->minimum() && next <= bar->maximum())
            bar->setValue(next);
    };
    switch (key) {
    case Qt::Key_Left:
        step(mHorizontal, -1);
        return true;
    case Qt::Key_Right:
        step(mHorizontal, 1);
        return true;
    case Qt::Key_Up:
        step(mVertical, -1);
        return true;
    case Qt::Key_Down:
        step(mVertical, 1);
        return true;
    default:
        return false;
    }
}

void RAWEastContainerFast::doResize() {}

void RAWEastContainerFast::recalcScrollBars() {}

void RAWEastContainerFast::Refresh()
{
    mHorizontal->repaint();
    mVertical->repaint();
}

void RAWEastContainerFast::keyPressEvent(QKeyEvent* event)
{
    if (!EventGuard::run(QStringLiteral("RAWEastContainerFast::Event_KeyDown"),
                         [&] { event->setAccepted(Event_KeyDown(event->key())); }) ||
        !event->isAccepted())
        QWidget::keyPressEvent(event);
}

void RAWEastContainerFast::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    doResize();
}
