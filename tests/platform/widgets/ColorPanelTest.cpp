/*
 * Checks the colour panel at three levels: the widget driven by simulated mouse and keys, the real
 * modal service that shows one shared panel beside a modal window, and the recording double used
 * in its place. Throughout, colours chosen by the user reach a callback, while colours set by the
 * program do not. The service tests also show that a later receiver replaces the earlier one and
 * that closing ends the reporting.
 */
#include "platform/widgets/ColorPanel.h"
#include "platform/widgets/ModalService.h"
#include "platform/widgets/TestModalService.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The colours a panel reports, as #AARRGGBB.
struct Reports
{
    QStringList seen;
    void listen(ColorPanel& panel)
    {
        // The callback keeps the address of this object, so the object must stay in place for as
        // long as the panel can report.
        panel.colorChosen = [this](const QColor& colour) { seen.append(colour.name(QColor::HexArgb)); };
    }
};

QPoint topLeft(const QRect& r)
{
    return r.topLeft();
}
QPoint topRight(const QRect& r)
{
    // QRect::right() is left + width - 1, so this is the last pixel inside the rectangle and a
    // press there still lands on it.
    return QPoint(r.right(), r.top());
}
QPoint bottomLeft(const QRect& r)
{
    return QPoint(r.left(), r.bottom());
}
QPoint middle(const QRect& r)
{
    return r.center();
}

// Only visible panels count, so one that is closed but still waiting for its deferred deletion is
// not found.
ColorPanel* openPanel()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* panel = qobject_cast<ColorPanel*>(window); panel && panel->isVisible())
            return panel;
    return nullptr;
}

} // namespace

TEST(ColorPanel, ReportsEachChangeTheUserMakesOnceAndNothingElse)
{
    ColorPanel panel;
    panel.show();
    Reports reports;
    reports.listen(panel);
    panel.setColor(QColor(0xFF, 0, 0));
    EXPECT_TRUE(reports.seen.isEmpty()) << "a colour set by the program is not reported";

    // The field runs from white at its top left to the pure hue at its top right and black below.
    const QRect field = panel.fieldRect();
    QTest::mousePress(&panel, Qt::LeftButton, {}, topLeft(field));
    QTest::mouseMove(&panel, topRight(field));
    // The repeated move, and the release after it, leave the colour at red and so must add no
    // report: press and first move give the two expected.
    QTest::mouseMove(&panel, topRight(field));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, topRight(field));
    EXPECT_EQ(reports.seen, (QStringList{"#ffffffff", "#ffff0000"})) << "one report per change";
    QTest::mouseClick(&panel, Qt::LeftButton, {}, bottomLeft(field));
    EXPECT_EQ(reports.seen.last(), QStringLiteral("#ff000000"));

    // The hue bar turns the hue and keeps saturation and brightness.
    panel.setColor(QColor(0xFF, 0, 0));
    reports.seen.clear();
    // Halfway along the bar is half of 360 degrees, hence 180; the tolerance of 2 allows for whole
    // pixels.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, middle(panel.hueRect()));
    ASSERT_EQ(reports.seen.size(), 1);
    const QColor turned(reports.seen[0]);
    EXPECT_NEAR(turned.hsvHue(), 180, 2);
    EXPECT_EQ(turned.hsvSaturation(), 255);
    EXPECT_EQ(turned.value(), 255);

    // A basic colour is taken as it stands; a grey keeps the hue the user had for the field.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, middle(panel.swatchRect(12)));
    EXPECT_EQ(reports.seen.last(), ColorPanel::basicColor(12).name(QColor::HexArgb));
    EXPECT_EQ(ColorPanel::basicColor(12), QColor(0, 0, 0xFF));

    // Typed hex text is reported once it names a whole colour.
    reports.seen.clear();
    panel.hexField()->clear();
    // The keys arrive one at a time and pass through "#00A", which QColor itself would accept as a
    // short form. A single report shows that the panel waits for all six digits.
    QTest::keyClicks(panel.hexField(), QStringLiteral("#00AA00"));
    EXPECT_EQ(reports.seen, QStringList{"#ff00aa00"});
    EXPECT_EQ(panel.hexField()->text(), QStringLiteral("#00AA00"));

    // Closing keeps the last colour and reports nothing more.
    panel.close();
    EXPECT_EQ(panel.color(), QColor(0, 0xAA, 0));
    // The click uses the rectangle read while the panel was open; the count stays at the one
    // report from typing.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, topLeft(field));
    EXPECT_EQ(reports.seen.size(), 1);
}

TEST(ColorPanel, OffersOpacityOnlyWhenAskedAndOtherwiseReportsOpaqueColours)
{
    ColorPanel panel;
    panel.show();
    Reports reports;
    reports.listen(panel);
    panel.setColor(QColor(0x10, 0x20, 0x30));
    QTest::mouseClick(&panel, Qt::LeftButton, {}, topLeft(panel.alphaRect()));
    EXPECT_TRUE(reports.seen.isEmpty()) << "no opacity bar to press";
    EXPECT_EQ(panel.hexField()->text(), QStringLiteral("#102030"));
    // The start colour has opacity 0x40, so the ff reported next shows that a swatch does not
    // inherit it when the bar is hidden.
    panel.setColor(QColor(0x10, 0x20, 0x30, 0x40));
    QTest::mouseClick(&panel, Qt::LeftButton, {}, middle(panel.swatchRect(6)));
    EXPECT_EQ(reports.seen, QStringList{"#ffff0000"}) << "without the bar every colour chosen is opaque";

    panel.setAlphaShown(true);
    panel.setColor(QColor(0x10, 0x20, 0x30));
    reports.seen.clear();
    // The top of the bar is opacity 0, and the colour itself stays: 102030 becomes #00102030.
    QTest::mouseClick(&panel, Qt::LeftButton, {}, topLeft(panel.alphaRect()));
    EXPECT_EQ(reports.seen, QStringList{"#00102030"});
    EXPECT_EQ(panel.hexField()->text(), QStringLiteral("#00102030"));
    panel.hexField()->clear();
    // On the way the text reads "#801122", a whole colour while the bar is hidden. With the bar
    // shown it must not be reported, so the total is 2: the bar click and the finished text.
    QTest::keyClicks(panel.hexField(), QStringLiteral("#80112233"));
    EXPECT_EQ(reports.seen.last(), QStringLiteral("#80112233"));
    EXPECT_EQ(reports.seen.size(), 2) << "reported once the text holds the opacity too";
}

TEST(ColorPanel, EscapeClosesIt)
{
    ColorPanel panel;
    panel.show();
    QTest::keyClick(&panel, Qt::Key_Escape);
    EXPECT_FALSE(panel.isVisible());
}

// The real service: the one panel opens at once beside an application-modal window and serves the
// receiver given last, until it is closed.
TEST(QtModalService, TheColourPanelOpensBesideAModalWindowAndServesTheReceiverShownLast)
{
    ScopedModalService real(std::make_shared<QtModalService>());
    ModalService& modal = ModalService::instance();
    QDialog owner;
    owner.setWindowModality(Qt::ApplicationModal);
    owner.show();
    // Without a modal window in force, the clicks below would prove nothing about a panel opened
    // beside one.
    ASSERT_EQ(QApplication::activeModalWidget(), &owner);

    QStringList first;
    QStringList second;
    ColorPanelRequest request;
    request.start = Color(1, 2, 3);
    request.title = QStringLiteral("Pick one");
    modal.showColorPanel(&owner, request, [&first](const Color& c) { first.append(c.toHexString()); });
    // The QPointer turns null when the panel is deleted, which the check after closing relies on.
    QPointer<ColorPanel> panel = openPanel();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->size(), QSize(230, 415));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("Pick one"));
    EXPECT_EQ(panel->color(), QColor(1, 2, 3));
    EXPECT_FALSE(panel->alphaShown());
    // Qt lets input through to transient children of a modal window, so this link is what keeps
    // the panel usable while the owner blocks other windows.
    EXPECT_EQ(panel->windowHandle()->transientParent(), owner.windowHandle());
    EXPECT_TRUE(first.isEmpty()) << "opening reports nothing";

    QTest::mouseClick(panel, Qt::LeftButton, {}, panel->swatchRect(6).center());
    // The text runs red, green, blue and then a pair that is 00 for this opaque colour, unlike
    // Qt's alpha, where opaque is ff.
    EXPECT_EQ(first, QStringList{"FF000000"});

    // Shown again while open: the same panel, on the new start colour, reporting to the new receiver.
    request.start = Color(4, 5, 6);
    request.withAlpha = true;
    modal.showColorPanel(&owner, request, [&second](const Color& c) { second.append(c.toHexString()); });
    EXPECT_EQ(openPanel(), panel.data());
    EXPECT_EQ(panel->color(), QColor(4, 5, 6));
    EXPECT_TRUE(panel->alphaShown());
    QTest::mouseClick(panel, Qt::LeftButton, {}, panel->swatchRect(12).center());
    // The first receiver still holds just its one colour: the second showing replaced it rather
    // than adding to it.
    EXPECT_EQ(first, QStringList{"FF000000"});
    EXPECT_EQ(second, QStringList{"0000FF00"});

    modal.closeColorPanel();
    EXPECT_EQ(openPanel(), nullptr);
    // No event loop runs here, so the posted deletion has to be carried out by hand before the
    // pointer can be null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(panel.isNull()) << "a closed panel goes";
    // With no panel left, a further close must simply return.
    modal.closeColorPanel();

    // The next showing opens a new panel.
    modal.showColorPanel(nullptr, request, {});
    // The showing above passed neither an owner nor a receiver, and a panel must open all the
    // same.
    ASSERT_NE(openPanel(), nullptr);
    EXPECT_FALSE(openPanel()->testAttribute(Qt::WA_QuitOnClose))
        << "a panel left open never keeps the program";
    modal.closeColorPanel();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(TestModalService, TheColourPanelDoubleRecordsEachShowingAndHandsChosenColoursToTheLastReceiver)
{
    ScopedModalService service;
    QWidget owner;
    EXPECT_FALSE(service->colorPanelOpen());
    // Before any showing there is no receiver, so the choice is refused with false.
    EXPECT_FALSE(service->chooseInColorPanel(Color(1, 1, 1)));
    QList<Color> first;
    QList<Color> second;
    ColorPanelRequest request;
    request.title = QStringLiteral("First");
    ModalService::instance().showColorPanel(&owner, request, [&first](const Color& c) { first.append(c); });
    request.title = QStringLiteral("Second");
    ModalService::instance().showColorPanel(&owner, request, [&second](const Color& c) { second.append(c); });
    // Both showings were made without a close between them; the colour goes to the second receiver
    // alone, yet both requests stay recorded.
    EXPECT_TRUE(service->chooseInColorPanel(Color(2, 2, 2)));
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(second, QList<Color>{Color(2, 2, 2)});
    ASSERT_EQ(service->colorPanelRequests.size(), 2);
    EXPECT_EQ(service->colorPanelRequests[1].title, QStringLiteral("Second"));
    EXPECT_EQ(service->colorPanelOwners[0], &owner);
    ModalService::instance().closeColorPanel();
    EXPECT_FALSE(service->colorPanelOpen());
    // Closing lets go of the receiver: the choice returns false and the second list stays at one
    // colour.
    EXPECT_FALSE(service->chooseInColorPanel(Color(3, 3, 3)));
    EXPECT_EQ(second.size(), 1);
    EXPECT_EQ(service->colorPanelCloses, 1);
}
