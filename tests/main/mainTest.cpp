/*
 * Starts the built program as a child process and judges it from outside, by exit status, standard
 * error and what an X server reports of its windows. Without a display, a run is awaited to its
 * end. With one, each test starts a private Xvfb server, launches the program on it and polls the
 * server through a separate xcb connection until the expected state appears or time runs out. The
 * window tests need the X client library at build time and Xvfb at run time, and skip themselves
 * if either is lacking. The display object must outlive each program started on it.
 */
#include "app/StartUp.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#if defined(SKELVANE_TEST_XCB)
#include <xcb/xcb.h>
#endif

namespace {

// A status of -1 means there is no exit code to judge: the program did not start, crashed or ran
// past the time limit.
struct Outcome
{
    int status = -1;
    QString errors;
};

// The environment of a session without any display: neither X11 nor Wayland, and no platform
// chosen for Qt.
QProcessEnvironment withoutDisplay()
{
    // Starting from the real environment keeps whatever else the program needs to load, such as
    // library paths.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go as well: an inherited "offscreen" would let Qt start with no
    // display at all.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

// Blocks until the program ends, at most 30 seconds before it is killed. SKELVANE_APP must be
// defined by the build as a string literal, since QStringLiteral accepts nothing else.
Outcome run(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(SKELVANE_APP), arguments);
    Outcome outcome;
    // False also comes back when the program could not be started; the kill then has nothing to
    // act on. After a timeout the second wait lets the killed process be collected before the
    // QProcess is destroyed.
    if (!app.waitForFinished(30000)) {
        app.kill();
        app.waitForFinished();
        return outcome;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1
    // and cannot pass for a real status.
    outcome.status = app.exitStatus() == QProcess::NormalExit ? app.exitCode() : -1;
    outcome.errors = QString::fromLocal8Bit(app.readAllStandardError());
    return outcome;
}

#if defined(SKELVANE_TEST_XCB)
// A display of the test's own, served by Xvfb, and what the X server tells of the windows the
// program shows on it.
class VirtualDisplay
{
public:
    // Every failure returns early with mName still empty, which is the one sign of failure callers
    // look at. The name is therefore set only once the connection is known to work.
    VirtualDisplay()
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            return;
        // The server picks a free display itself and writes its number once it takes clients.
        mServer.start(server, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                               QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                               QStringLiteral("1280x1024x24")});
        QByteArray number;
        // The number may arrive in pieces, so output is gathered up to the newline. The wait
        // returns false when the server ends or stays silent for 30 seconds, which ends the loop
        // as well.
        while (!number.contains('\n') && mServer.waitForReadyRead(30000))
            number += mServer.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return;
        // Output of "99\n" becomes the display name ":99".
        const QByteArray name = ':' + number.trimmed();
        // xcb_connect returns an object even when it fails, and that object must be disconnected
        // too. So it is owned first and checked for an error afterwards.
        mConnection.reset(xcb_connect(name.constData(), nullptr));
        if (xcb_connection_has_error(mConnection.get()))
            return;
        mName = QString::fromLatin1(name);
        mTitleAtom = atom("_NET_WM_NAME");
        mUtf8Atom = atom("UTF8_STRING");
    }
    ~VirtualDisplay()
    {
        // Closed by hand because members are destroyed only after this body: otherwise the
        // disconnect would come after the server had been killed.
        mConnection.reset();
        mServer.kill();
        mServer.waitForFinished();
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Empty when no display could be had.
    const QString& name() const { return mName; }

    // The titles of the top-level windows the server shows, sorted.
    QStringList shownTitles() const
    {
        QStringList titles;
        for (const xcb_window_t window : shownWindows())
            titles.append(title(window));
        // The server lists windows in stacking order, which can differ from run to run. Sorting
        // gives a fixed order, so expected lists must be written sorted too.
        titles.sort();
        return titles;
    }

    // What the server shows of the top-level window with that title, as its pixels; empty when no
    // such window is shown.
    QByteArray windowPixels(const QString& title) const
    {
        // The window can disappear between the requests below, so each reply is checked, and a
        // missing one yields empty pixels. Errors are dropped by passing nullptr for them.
        xcb_connection_t* connection = mConnection.get();
        const xcb_window_t window = shownWindow(title);
        if (window == XCB_WINDOW_NONE)
            return {};
        const Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
        if (!geometry)
            return {};
        // The mask ~0u asks for all colour planes. X refuses the request if the window is not
        // viewable or its area reaches beyond the screen, and the result is then empty.
        const Reply<xcb_get_image_reply_t> image(
            xcb_get_image_reply(connection,
                                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0,
                                              geometry->width, geometry->height, ~0u),
                                nullptr));
        if (!image)
            return {};
        // The QByteArray makes its own copy, as the data lies inside the reply, which is freed on
        // return.
        return QByteArray(reinterpret_cast<const char*>(xcb_get_image_data(image.get())),
                          xcb_get_image_data_length(image.get()));
    }

private:
    // Looks only at direct children of the root window. That finds the program's top-level windows
    // because no window manager is started here that could put them inside frames of its own.
    QList<xcb_window_t> shownWindows() const
    {
        QList<xcb_window_t> shown;
        xcb_connection_t* connection = mConnection.get();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
        if (!tree)
            return shown;
        const xcb_window_t* windows = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, windows[i]), nullptr));
            // Qt may create windows it never maps; only viewable ones count. The attributes are
            // null if the window was destroyed after the tree was read.
            if (attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE)
                shown.append(windows[i]);
        }
        return shown;
    }
    xcb_window_t shownWindow(const QString& wanted) const
    {
        for (const xcb_window_t window : shownWindows())
            if (title(window) == wanted)
                return window;
        return XCB_WINDOW_NONE;
    }
    QString title(xcb_window_t window) const
    {
        xcb_connection_t* connection = mConnection.get();
        // The length is counted in units of four bytes, so up to 4096 bytes of title are read. A
        // property of a type other than mUtf8Atom comes back with no value, giving an empty title.
        const Reply<xcb_get_property_reply_t> title(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, mTitleAtom, mUtf8Atom, 0, 1024), nullptr));
        if (!title)
            return {};
        // The value has no terminating zero, so its length must be passed along.
        return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(title.get())),
                                 xcb_get_property_value_length(title.get()));
    }

    // xcb allocates replies with malloc and leaves them to the caller, so they need free rather
    // than the default delete.
    struct Free
    {
        void operator()(void* reply) const { std::free(reply); }
    };
    template <typename T> using Reply = std::unique_ptr<T, Free>;
    struct Disconnect
    {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };

    // The 0 passed for only-if-exists makes the server create the atom when no client has used the
    // name yet, so it does not matter that this runs before the program starts.
    xcb_atom_t atom(const char* name) const
    {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            mConnection.get(),
            xcb_intern_atom(mConnection.get(), 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QProcess mServer;
    std::unique_ptr<xcb_connection_t, Disconnect> mConnection;
    QString mName;
    xcb_atom_t mTitleAtom = XCB_ATOM_NONE;
    xcb_atom_t mUtf8Atom = XCB_ATOM_NONE;
};

// ASSERT_TRUE needs a function returning void, and on failure it leaves this function only. The
// file is flushed and closed when it goes out of scope, before the program is started to read it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}
#endif

} // namespace

TEST(StartUp, WithoutADisplayTheProgramSaysWhyAndEnds)
{
    // Standard error is compared as a whole, so one extra line, such as a warning from Qt, fails
    // the test too.
    const QString needsSession = StartUp::kNeedsGraphicalSession + QLatin1Char('\n');
    QProcessEnvironment deadDisplay = withoutDisplay();
    // A display that no server serves, as after the session it named has ended.
    deadDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4719"));
    struct Case
    {
        const char* name;
        QStringList arguments;
        QProcessEnvironment environment;
    };
    // All cases expect the same outcome: no argument, not even a help option, changes what happens
    // without a display.
    const Case cases[] = {
        {"no display", {}, withoutDisplay()},
        {"no display, with a log file", {QStringLiteral("--log=/var/log/some.log")}, withoutDisplay()},
        {"no display, with an option of another name", {QStringLiteral("--bogus")}, withoutDisplay()},
        {"no display, with a help option", {QStringLiteral("--help")}, withoutDisplay()},
        {"a display that is gone", {}, deadDisplay},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments, c.environment);
        EXPECT_EQ(outcome.status, StartUp::kStartFailedStatus) << c.name;
        EXPECT_EQ(outcome.errors, needsSession) << c.name << ":\n" << outcome.errors.toStdString();
    }
}

#if defined(SKELVANE_TEST_XCB)
namespace {

// The program started on a display of the test's own, ended when this goes.
class StartedApp
{
public:
    StartedApp(const VirtualDisplay& display, const QStringList& arguments)
    {
        QProcessEnvironment environment = withoutDisplay();
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        // Naming the platform keeps Qt from choosing another one, whose windows this X server
        // would not show.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        mApp.setProcessEnvironment(environment);
        mApp.start(QStringLiteral(SKELVANE_APP), arguments);
        mApp.waitForStarted();
    }
    ~StartedApp()
    {
        // The program would keep its windows open indefinitely, so it is killed. Waiting
        // afterwards ensures it has ended before the next one starts on the same display.
        mApp.kill();
        mApp.waitForFinished();
    }
    StartedApp(const StartedApp&) = delete;
    StartedApp& operator=(const StartedApp&) = delete;

    // The state is updated as QProcess handles events, so callers poll with QTest waits, which
    // process them.
    bool running() const { return mApp.state() == QProcess::Running; }
    // Reading consumes the text: a second call returns only what was written since.
    QString errors() { return QString::fromLocal8Bit(mApp.readAllStandardError()); }

private:
    QProcess mApp;
};

} // namespace
#endif

// On a display of its own the program shows its windows as the command line asks: only "--log="
// and "--rgx=" are read, and every other argument (an option of another name, one of Qt's own, a
// bare path) is passed over.
TEST(StartUp, OnlyTheLogAndAnalysisOptionsAreReadTheRestIsIgnored)
{
#if !defined(SKELVANE_TEST_XCB)
    // The rest has to sit behind the #else, as VirtualDisplay and StartedApp do not exist in this
    // build.
    GTEST_SKIP() << "built without the X client library the windows are read with";
#else
    const VirtualDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "no Xvfb to start the program's display on";
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("x.log"));
    const QString second = folder.filePath(QStringLiteral("second.log"));
    const QString analysis = folder.filePath(QStringLiteral("a.xml"));
    writeFile(log, "one\ntwo\n");
    writeFile(second, "one\ntwo\nthree\n");
    writeFile(analysis, "<RegexWindowState><macroState><macros/></macroState><regexState><subExpressions>"
                        "<RegexTreeNode><subExpressions/><summary>Root File</summary></RegexTreeNode>"
                        "<RegexTreeNode><subExpressions/><summary>Reports</summary></RegexTreeNode>"
                        "</subExpressions></regexState><varTableState><varList/></varTableState>"
                        "</RegexWindowState>");

    const QString empty = QStringLiteral("Skelvane");
    // The message box "Regex Analysis Needs a File to be Opened First" is shown in.
    const QString needsFile = QStringLiteral("Uh-oh!");
    struct Case
    {
        const char* name;
        QStringList arguments;
        // Must be in sorted order to match shownTitles(): "Skelvane" comes before "Uh-oh!".
        QStringList windows;
    };
    // The line counts follow from the files written above: "one\ntwo\n" counts as 2 lines, the
    // final newline adding none, and second.log has 3.
    const Case cases[] = {
        {"an option of another name", {QStringLiteral("--bogus")}, {empty}},
        {"options of other names beside the log",
         {QStringLiteral("--bogus"), QStringLiteral("--log=") + log, QStringLiteral("-x")},
         {QStringLiteral("Skelvane : x.log [Lines: 2]")}},
        {"a bare path and an analysis", {log, QStringLiteral("--rgx=") + analysis}, {empty, needsFile}},
        {"a bare path before the log",
         {log, QStringLiteral("--log=") + second},
         {QStringLiteral("Skelvane : second.log [Lines: 3]")}},
        {"a log option without a value before a path",
         {QStringLiteral("--log="), log, QStringLiteral("--rgx=") + analysis},
         {empty, needsFile}},
        // Qt's own options are no options of the program: none takes the next argument as its
        // value, and none reaches Qt.
        {"Qt's style option before the log",
         {QStringLiteral("-style"), QStringLiteral("--log=") + log},
         {QStringLiteral("Skelvane : x.log [Lines: 2]")}},
        {"Qt's window title option before the log",
         {QStringLiteral("-qwindowtitle"), QStringLiteral("--log=") + log},
         {QStringLiteral("Skelvane : x.log [Lines: 2]")}},
        {"Qt's display option naming a display that is gone",
         {QStringLiteral("-display"), QStringLiteral(":4719"), QStringLiteral("--log=") + log},
         {QStringLiteral("Skelvane : x.log [Lines: 2]")}},
        {"Qt's platform option",
         {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--log=") + log},
         {QStringLiteral("Skelvane : x.log [Lines: 2]")}},
        {"a short help option",
         {QStringLiteral("-h"), QStringLiteral("--log=") + log},
         {QStringLiteral("Skelvane : x.log [Lines: 2]")}},
        {"a help option", {QStringLiteral("--help")}, {empty}},
        {"a help option beside the log",
         {QStringLiteral("--log=") + log, QStringLiteral("--help")},
         {QStringLiteral("Skelvane : x.log [Lines: 2]")}},
    };
    for (const Case& c : cases) {
        StartedApp app(display, c.arguments);
        QStringList windows;
        // Windows appear one after another, so a mismatch is not final until the time is up. The
        // wait also stops when the program ends, so "settled" alone is no success; the two checks
        // after it tell the outcomes apart.
        const bool settled = QTest::qWaitFor(
            [&] {
                windows = display.shownTitles();
                return windows == c.windows || !app.running();
            },
            30000);
        EXPECT_TRUE(settled) << c.name;
        EXPECT_EQ(windows, c.windows) << c.name << ": " << windows.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(app.running()) << c.name << ": " << app.errors().toStdString();
    }
#endif
}

// Qt mirrors every window for "-reverse"; the program's window looks the same with it as without.
TEST(StartUp, QtsReverseOptionLeavesTheWindowUnmirrored)
{
#if !defined(SKELVANE_TEST_XCB)
    GTEST_SKIP() << "built without the X client library the windows are read with";
#else
    const VirtualDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "no Xvfb to start the program's display on";
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("x.log"));
    writeFile(log, "one\ntwo\n");
    const QString title = QStringLiteral("Skelvane : x.log [Lines: 2]");
    // The window's pixels once they have stayed the same for a second: it is shown and painted.
    auto settledPixels = [&](const QStringList& arguments) {
        StartedApp app(display, arguments);
        constexpr int kStep = 50;
        // 1000 / 50 makes 20 equal looks in a row.
        constexpr int kSameLooks = 1000 / kStep;
        QByteArray pixels;
        int same = 0;
        // Only the sleeps are counted, so there are at most 600 looks, and the real time is
        // somewhat longer than 30 seconds.
        for (int waited = 0; same < kSameLooks && waited < 30000 && app.running(); waited += kStep) {
            QTest::qWait(kStep);
            const QByteArray look = display.windowPixels(title);
            // The first look with content is compared with an empty array and counts 0; the 20
            // equal looks after it bring the count to 20. Any change, or a look without pixels,
            // starts again from 0.
            same = !look.isEmpty() && look == pixels ? same + 1 : 0;
            pixels = look;
        }
        // Running out of time or the program ending gives an empty result, so a half-painted
        // window is never compared.
        return same == kSameLooks ? pixels : QByteArray();
    };
    const QByteArray plain = settledPixels({QStringLiteral("--log=") + log});
    // Without the two checks for emptiness, two failed runs would compare as equal and the test
    // would pass.
    ASSERT_FALSE(plain.isEmpty());
    const QByteArray reversed = settledPixels({QStringLiteral("-reverse"), QStringLiteral("--log=") + log});
    ASSERT_FALSE(reversed.isEmpty());
    // Comparing inside EXPECT_TRUE keeps the raw pixels out of the failure message.
    EXPECT_TRUE(reversed == plain);
#endif
}
