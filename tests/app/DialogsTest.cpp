/*
 * Checks two ways of telling the user about errors: a message box requested from the modal
 * service, and a window with a summary, a list of details and an OK button. A ScopedModalService
 * takes the place of the real modal display and records message requests and modal windows, so the
 * tests can read them without anyone clicking. For the window, setSummary() and setDetails() come
 * first in either order, then init() builds the text, and only then is it shown.
 */
#include "SelectionPixels.h"
#include "app/widgets/ErrorMsgDialog.h"
#include "app/widgets/UserErrorMessageDialog.h"
#include "platform/Exceptions.h"
#include "platform/widgets/LongTextCut.h"
#include "platform/widgets/TestModalService.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <thread>

TEST(UserErrorMessageDialog, ShowsACautionBoxTitledUhOhWithOneOkButton)
{
    ScopedModalService service;
    for (const QString& message : {QStringLiteral("Pattern does not compile"), QString()}) {
        // The constructor alone sends the request; nothing else is called on the dialog.
        UserErrorMessageDialog dialog(message);
        const MessageDialogRequest& shown = service->messages.last();
        EXPECT_EQ(shown.title, QStringLiteral("Uh-oh!"));
        EXPECT_EQ(shown.message, message);
        EXPECT_EQ(shown.actionCaption, QStringLiteral("Ok"));
        EXPECT_TRUE(shown.cancelCaption.isEmpty());
        EXPECT_TRUE(shown.alternateCaption.isEmpty());
        EXPECT_TRUE(shown.explanation.isEmpty());
        EXPECT_EQ(shown.icon, MessageDialogRequest::Icon::Caution);
    }
    EXPECT_EQ(service->messages.size(), 2);
}

TEST(UserErrorMessageDialog, WorkerThreadGetsThreadAccessingUIExceptionAndNoBox)
{
    ScopedModalService service;
    bool threw = false;
    // The exception has to be caught inside the thread, as one that leaves a thread's function
    // ends the program.
    std::thread worker([&] {
        try {
            UserErrorMessageDialog dialog(QStringLiteral("from the worker"));
        } catch (const ThreadAccessingUIException&) {
            threw = true;
        }
    });
    worker.join();
    // join() orders the worker's write to threw before this read, so no lock is needed.
    EXPECT_TRUE(threw);
    EXPECT_TRUE(service->messages.isEmpty());
}

TEST(ErrorMsgDialog, InitListsTheSummaryAndTheFirstCountDetails)
{
    const QStringList three = {QStringLiteral("one"), QStringLiteral("two\nlines"), QStringLiteral("three")};
    struct Case
    {
        QString summary;
        QStringList details;
        qint64 count;
        QString expected;
    };
    // The count limits the details, not the summary: 0 and -5 give none, 2 gives the first two,
    // and 99 is held to the three that exist. Each entry, even an empty summary, is followed by a
    // blank line, and a line break inside a detail stays as it is.
    const Case cases[] = {
        {"Sum", three, 0, "Sum\n\n"},
        {"Sum", three, -5, "Sum\n\n"},
        {"Sum", three, 2, "Sum\n\none\n\ntwo\nlines\n\n"},
        {"Sum", three, 99, "Sum\n\none\n\ntwo\nlines\n\nthree\n\n"},
        {"Sum", {}, 5, "Sum\n\n"},
        {"", three, 1, "\n\none\n\n"},
    };
    for (const Case& c : cases) {
        ErrorMsgDialog dialog;
        EXPECT_TRUE(dialog.DetailsTextArea()->toPlainText().isEmpty());
        dialog.setDetails(c.details);
        dialog.setSummary(c.summary);
        dialog.init(c.count);
        EXPECT_EQ(dialog.DetailsTextArea()->toPlainText(), c.expected);
        dialog.init(c.count);
        EXPECT_EQ(dialog.DetailsTextArea()->toPlainText(), c.expected) << "init twice gives the same text";
    }
}

TEST(ErrorMsgDialog, AHugeTextIsShownCutShortInBothDialogs)
{
    // A pattern of megabytes that does not compile is quoted in its message; laid out whole, the
    // text froze the program for minutes. The start of each text is shown, and how much is left out.
    const QString huge = QStringLiteral("(") + QString(2'000'000, QLatin1Char('a'));
    const QString cut = LongTextCut::shown(huge);
    // Makes sure the text of 2,000,001 characters was really shortened; otherwise the comparisons
    // below would also pass with an uncut text.
    ASSERT_LT(cut.size(), 40'000);
    ScopedModalService service;
    UserErrorMessageDialog box(huge);
    EXPECT_EQ(service->messages.last().message, cut);

    ErrorMsgDialog dialog;
    dialog.setSummary(huge);
    dialog.setDetails({QStringLiteral("short"), huge});
    dialog.init(2);
    // Each entry is cut by itself before the joining, so the short detail between the two huge
    // texts is still shown in full.
    EXPECT_EQ(dialog.DetailsTextArea()->toPlainText(),
              cut + QStringLiteral("\n\nshort\n\n") + cut + QStringLiteral("\n\n"));
}

TEST(ErrorMsgDialog, WindowAndControlsAsLaidOut)
{
    ErrorMsgDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Oh-oh...!!!"));
    EXPECT_EQ(dialog.size(), QSize(600, 400));
    EXPECT_EQ(dialog.ContextInfoLabel()->text(), QStringLiteral("Oh-oh .....!  Issues were encountered:"));
    EXPECT_TRUE(dialog.ContextInfoLabel()->font().bold());
    EXPECT_EQ(dialog.ContextInfoLabel()->font().pointSize(), 16);
    EXPECT_EQ(dialog.OkButton()->text(), QStringLiteral("OK"));
    EXPECT_TRUE(dialog.OkButton()->isDefault());
    EXPECT_EQ(dialog.DetailsTextArea()->geometry(), QRect(20, 63, 560, 292));
    EXPECT_EQ(dialog.OkButton()->geometry(), QRect(20, 367, 80, 22));
    EXPECT_FALSE(dialog.DetailsTextArea()->isReadOnly());

    // Qt holds back the resize event of a hidden widget until it is shown, so the window is shown
    // before its controls are expected to move.
    dialog.show();
    dialog.resize(800, 500);
    // The window grew by 200 and 100, and the area takes up both: 560 + 200 = 760 and 292 + 100 =
    // 392.
    EXPECT_EQ(dialog.DetailsTextArea()->geometry(), QRect(20, 63, 760, 392));
    EXPECT_EQ(dialog.OkButton()->geometry(), QRect(20, 367, 80, 22)) << "locked left and top only";
}

TEST(ErrorMsgDialog, TheTextAreaDrawsItsSelectionOnlyWhileItHasTheFocus)
{
    ErrorMsgDialog dialog;
    dialog.setSummary(QStringLiteral("3 mapping errors"));
    dialog.setDetails({QStringLiteral("Mapping Error <a>")});
    dialog.init(1);
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    QTextEdit* area = dialog.DetailsTextArea();
    // Counts afresh on each call, since what is drawn changes with the focus.
    const auto drawnSelection = [area] { return drawnSelectionPixels(area); };
    area->setFocus(Qt::MouseFocusReason);
    area->selectAll();
    ASSERT_TRUE(area->hasFocus());
    EXPECT_GT(drawnSelection(), 0) << "drawn while focused";

    dialog.OkButton()->setFocus(Qt::TabFocusReason);
    ASSERT_FALSE(area->hasFocus());
    EXPECT_EQ(drawnSelection(), 0) << "hidden without the focus";
    EXPECT_TRUE(area->textCursor().hasSelection()) << "hidden, not dropped";

    area->setFocus(Qt::TabFocusReason);
    EXPECT_GT(drawnSelection(), 0) << "drawn again with the focus back";
}

TEST(ErrorMsgDialog, ShowModalGoesThroughTheServiceAndOkCloses)
{
    ScopedModalService service;
    ErrorMsgDialog dialog;
    dialog.setSummary(QStringLiteral("2 mapping errors"));
    dialog.setDetails({QStringLiteral("Mapping Error <a>"), QStringLiteral("Mapping Error <b>")});
    // 5 is more than the two details given, so both are listed.
    dialog.init(5);
    QString seen;
    // Runs while ShowModal() is in progress and plays the user. ASSERT_NE returns from this lambda
    // only, so the checks after ShowModal() still run.
    service->onShowModal = [&](QWidget* window) {
        auto* shown = qobject_cast<ErrorMsgDialog*>(window);
        ASSERT_NE(shown, nullptr);
        seen = shown->DetailsTextArea()->toPlainText();
        shown->OkButton()->click();
        EXPECT_FALSE(shown->isVisible());
    };
    dialog.ShowModal();
    ASSERT_EQ(service->modalWindows.size(), 1);
    EXPECT_EQ(service->modalWindows[0].title, QStringLiteral("Oh-oh...!!!"));
    // The text was captured while the window was open, which proves that init() had filled it
    // before the user could see it.
    EXPECT_EQ(seen, QStringLiteral("2 mapping errors\n\nMapping Error <a>\n\nMapping Error <b>\n\n"));
    EXPECT_FALSE(dialog.isVisible());
}
