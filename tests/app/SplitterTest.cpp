/*
 * Checks a splitter bar that resizes the panes registered before and after it when it is dragged.
 * The tests call the mouse handlers directly: Event_MouseDown sets the point where the bar is
 * held, and each Event_MouseDrag moves by the offset from that point along the bar's axis. A step
 * may be refused by a side's minimum or by the bounding band, shortened when a pane runs out of
 * size, or ended by an exception when a pane is gone. SplitterMoved tells these apart, as it is
 * raised just for a step that went through.
 */
#include "app/widgets/Xojo_Splitter.h"
#include "platform/Exceptions.h"

#include <QImage>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A window with a vertical bar between two panes on each side.
struct VerticalBar
{
    // The window is the Qt parent of the bar and panes and deletes them, so the pointers below are
    // not owned here.
    QWidget window;
    QWidget* before1;
    QWidget* before2;
    QWidget* after1;
    Xojo_Splitter* bar;

    VerticalBar(int beforeWidth = 200)
    {
        window.resize(800, 600);
        before1 = new QWidget(&window);
        before1->setGeometry(0, 0, beforeWidth, 600);
        before2 = new QWidget(&window);
        // 50 wider than before1, so a step that gave both panes the same width instead of the same
        // change would show.
        before2->setGeometry(0, 0, beforeWidth + 50, 300);
        bar = new Xojo_Splitter(&window);
        bar->setGeometry(beforeWidth, 0, 6, 600);
        after1 = new QWidget(&window);
        after1->setGeometry(beforeWidth + 6, 0, 800 - beforeWidth - 6, 600);
        bar->AddControlBefore(before1, 0);
        bar->AddControlBefore(before2, 0);
        bar->AddControlAfter(after1, 0);
    }
};

} // namespace

TEST(Xojo_Splitter, RegistrationOnlyRaisesTheSideMinimum)
{
    Xojo_Splitter bar;
    EXPECT_EQ(bar.MinBefore, 100);
    EXPECT_EQ(bar.MinAfter, 100);
    QWidget a, b, c;
    // A registered minimum can raise the side's value but not lower it: 100 stays with 0, becomes
    // 150, and stays 150 with 120.
    bar.AddControlBefore(&a, 0);
    bar.AddControlBefore(&b, 150);
    bar.AddControlBefore(&c, 120);
    EXPECT_EQ(bar.MinBefore, 150);
    // A value set by hand may lie below the default, and registering with 0 leaves it alone.
    bar.MinAfter = 25;
    bar.AddControlAfter(&a, 0);
    EXPECT_EQ(bar.MinAfter, 25);
    EXPECT_EQ(bar.beforeItems().size(), 3);
}

TEST(Xojo_Splitter, DragStepMovesTheBarAndResizesBothSides)
{
    VerticalBar setup;
    QSignalSpy moved(setup.bar, &Xojo_Splitter::SplitterMoved);
    setup.bar->Event_MouseDown(3, 10);
    // Held at x 3 and dragged to -7, a step of -10: the before panes go from 200 to 190 and 250 to
    // 240, and the after pane moves from 206 to 196 and grows from 594 to 604.
    setup.bar->Event_MouseDrag(-7, 10);
    EXPECT_EQ(setup.before1->geometry(), QRect(0, 0, 190, 600));
    EXPECT_EQ(setup.before2->geometry(), QRect(0, 0, 240, 300));
    EXPECT_EQ(setup.after1->geometry(), QRect(196, 0, 604, 600));
    EXPECT_EQ(setup.bar->geometry(), QRect(190, 0, 6, 600));
    EXPECT_EQ(moved.count(), 1);
    // Zero offset along the axis: nothing moves, the event is still raised.
    setup.bar->Event_MouseDrag(3, 400);
    EXPECT_EQ(setup.bar->x(), 190);
    EXPECT_EQ(moved.count(), 2);
}

TEST(Xojo_Splitter, ShrinkingSideAtItsMinimumRefusesTheStep)
{
    struct Case
    {
        int beforeWidth;
        int dragTo;
        bool accepted;
        int newBeforeWidth;
    };
    // The steps are -10, +10 and -30. The test looks at the width before the step, not after it:
    // 101 is above 100, so the full 30 is taken and 71 is left.
    const Case cases[] = {
        {100, -7, false, 100}, // at the minimum
        {100, 13, true, 110},  // growing side is not tested
        {101, -27, true, 71},  // a step that passes is applied whole
    };
    for (const Case& c : cases) {
        VerticalBar setup(c.beforeWidth);
        setup.bar->MinBefore = 100;
        QSignalSpy moved(setup.bar, &Xojo_Splitter::SplitterMoved);
        setup.bar->Event_MouseDown(3, 0);
        setup.bar->Event_MouseDrag(c.dragTo, 0);
        EXPECT_EQ(moved.count(), c.accepted ? 1 : 0) << c.beforeWidth << " " << c.dragTo;
        EXPECT_EQ(setup.before1->width(), c.newBeforeWidth);
    }
    VerticalBar setup(101);
    setup.bar->Event_MouseDown(3, 0);
    setup.bar->Event_MouseDrag(-27, 0);
    // A step of just -1, refused because 71 is already below the minimum.
    setup.bar->Event_MouseDrag(2, 0);
    EXPECT_EQ(setup.before1->width(), 71) << "below the minimum: further steps left are refused";
}

TEST(Xojo_Splitter, AStepLongerThanAPaneStopsWhereThatPaneHasNoSizeLeft)
{
    // A fast drag reports one long step; the bar must stay inside the window, where it can be taken again.
    struct Case
    {
        int dragTo;
        QRect before1;
        QRect before2;
        QRect after1;
        QRect bar;
    };
    // The narrowest pane on the shrinking side limits the step. A drag to -597 asks for -600, but
    // before1 has 200, so all move by 200 and before2 keeps 50. A drag to 1203 asks for +1200 and
    // is cut to the 594 of after1. The drag to -196 is a step of -199, which fits and leaves 1.
    const Case cases[] = {
        {-597, QRect(0, 0, 0, 600), QRect(0, 0, 50, 300), QRect(6, 0, 794, 600), QRect(0, 0, 6, 600)},
        {-197, QRect(0, 0, 0, 600), QRect(0, 0, 50, 300), QRect(6, 0, 794, 600), QRect(0, 0, 6, 600)},
        {-196, QRect(0, 0, 1, 600), QRect(0, 0, 51, 300), QRect(7, 0, 793, 600), QRect(1, 0, 6, 600)},
        {1203, QRect(0, 0, 794, 600), QRect(0, 0, 844, 300), QRect(800, 0, 0, 600), QRect(794, 0, 6, 600)},
    };
    for (const Case& c : cases) {
        VerticalBar setup;
        setup.bar->MinBefore = 0;
        setup.bar->MinAfter = 0;
        setup.bar->Event_MouseDown(3, 0);
        setup.bar->Event_MouseDrag(c.dragTo, 0);
        EXPECT_EQ(setup.before1->geometry(), c.before1) << c.dragTo;
        EXPECT_EQ(setup.before2->geometry(), c.before2) << c.dragTo;
        EXPECT_EQ(setup.after1->geometry(), c.after1) << c.dragTo;
        EXPECT_EQ(setup.bar->geometry(), c.bar) << c.dragTo;
    }
}

TEST(Xojo_Splitter, HorizontalBarMovesVerticallyAndSquareBarNotAtAll)
{
    QWidget window;
    window.resize(400, 600);
    auto* top = new QWidget(&window);
    top->setGeometry(0, 0, 384, 200);
    auto* bar = new Xojo_Splitter(&window);
    bar->setGeometry(0, 200, 384, 6);
    auto* bottom = new QWidget(&window);
    bottom->setGeometry(0, 206, 384, 394);
    bar->AddControlBefore(top, 0);
    bar->AddControlAfter(bottom, 0);
    bar->Event_MouseDown(50, 3);
    // The bar is wider than tall, so only y counts: from 3 to 23 is +20, and the 999 in x has no
    // effect.
    bar->Event_MouseDrag(999, 23);
    EXPECT_EQ(top->geometry(), QRect(0, 0, 384, 220));
    EXPECT_EQ(bottom->geometry(), QRect(0, 226, 384, 374));
    EXPECT_EQ(bar->geometry(), QRect(0, 220, 384, 6));

    // With equal width and height there is no axis to move along, yet the event is still raised.
    bar->setGeometry(0, 220, 10, 10);
    QSignalSpy moved(bar, &Xojo_Splitter::SplitterMoved);
    bar->Event_MouseDrag(50, 50);
    EXPECT_EQ(bar->geometry(), QRect(0, 220, 10, 10));
    EXPECT_EQ(moved.count(), 1);
}

TEST(Xojo_Splitter, PointerOutsideTheBoundingBandIsRefused)
{
    QWidget window;
    window.resize(400, 600);
    auto* band = new QWidget(&window);
    band->setGeometry(0, 40, 400, 200);
    auto* bar = new Xojo_Splitter(&window);
    bar->setGeometry(100, 0, 6, 600);
    bar->SetYMaxBoundingContainer(band);
    bar->SetYMinBoundingContainer(band);
    QSignalSpy moved(bar, &Xojo_Splitter::SplitterMoved);
    struct Case
    {
        int y;
        bool accepted;
    };
    // The band covers y 40 to 240, and both edges are outside it. The bar starts at the window's
    // top, so its own y equals the window's here.
    for (const Case& c : {Case{40, false}, Case{240, false}, Case{41, true}, Case{239, true}}) {
        const int before = moved.count();
        bar->Event_MouseDown(3, c.y);
        // Dragging to the press point gives a zero step, so the signal alone shows whether the
        // pointer was accepted.
        bar->Event_MouseDrag(3, c.y);
        EXPECT_EQ(moved.count() - before, c.accepted ? 1 : 0) << c.y;
    }
}

TEST(Xojo_Splitter, AClosedPaneEndsTheStepWhereItIsReached)
{
    struct Case
    {
        int dragTo;
        int before1Width; // after the failed step
        int before2Width;
    };
    // Left: the before panes pass the minimum test and are resized, then the closed after pane
    // ends the step. Right: the closed pane is on the shrinking side and its test ends the step.
    const Case cases[] = {{-7, 190, 240}, {13, 200, 250}};
    for (const Case& c : cases) {
        VerticalBar setup;
        QSignalSpy moved(setup.bar, &Xojo_Splitter::SplitterMoved);
        // The bar still has this pane registered, and the next step must notice that it is gone.
        delete setup.after1;
        setup.bar->Event_MouseDown(3, 0);
        EXPECT_THROW(setup.bar->Event_MouseDrag(c.dragTo, 0), NilObjectException) << c.dragTo;
        // The panes resized before the exception keep their new size; nothing is rolled back,
        // while the bar stays in place.
        EXPECT_EQ(setup.before1->width(), c.before1Width) << c.dragTo;
        EXPECT_EQ(setup.before2->width(), c.before2Width) << c.dragTo;
        EXPECT_EQ(setup.bar->x(), 200) << c.dragTo;
        EXPECT_EQ(moved.count(), 0) << c.dragTo;
    }
}

TEST(Xojo_Splitter, PaintsTheOrangeStripWithTheImageCentred)
{
    Xojo_Splitter bar;
    bar.setGeometry(0, 0, 6, 600);
    QPixmap image(4, 20);
    image.fill(Qt::blue);
    bar.DragImage = image;
    const QImage painted = bar.grab().toImage();
    // The 4 x 20 image is centred on the 6 x 600 bar: (6 - 4) / 2 = 1 and (600 - 20) / 2 = 290, so
    // it covers x 1 to 4 and y 290 to 309. The points checked are its two opposite corners and
    // neighbours just outside it.
    EXPECT_EQ(painted.pixelColor(0, 0), Xojo_Splitter::kBarColor);
    EXPECT_EQ(painted.pixelColor(0, 290), Xojo_Splitter::kBarColor);
    EXPECT_EQ(painted.pixelColor(1, 290), QColor(Qt::blue));
    EXPECT_EQ(painted.pixelColor(4, 309), QColor(Qt::blue));
    EXPECT_EQ(painted.pixelColor(5, 290), Xojo_Splitter::kBarColor);
    EXPECT_EQ(painted.pixelColor(1, 310), Xojo_Splitter::kBarColor);
}
