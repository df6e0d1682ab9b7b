#include "app/CommandLine.h"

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

struct Outcome
{
    int status = -1;
    QString errors;
};

// The environment of a session without any display: neither X11 nor Wayland, and no platform
// chosen for Qt.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

Outcome run(const QStringList& arguments, const QProcessEnvironment& environment)
{
    QProcess app;
    app.setProcessEnvironment(environment);
    app.start(QStringLiteral(SKELVANE_APP), arguments);
    Outcome outcome;
    if (!app.waitForFinished(30000)) {
        app.kill();
        app.waitForFinished();
        return outcome;
    }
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
        while (!number.contains('\n') && mServer.waitForReadyRead(30000))
            number += mServer.readAllStandardOutput();
        if (number.trimmed().isEmpty())
            return;
        const QByteArray name = ':' + number.trimmed();
        mConnection.reset(xcb_connect(name.constData(), nullptr));
        if (xcb_connection_has_error(mConnection.get()))
            return;
        mName = QString::fromLatin1(name);
        mTitleAtom = atom("_NET_WM_NAME");
        mUtf8Atom = atom("UTF8_STRING");
    }
    ~VirtualDisplay()
    {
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
        xcb_connection_t* connection = mConnection.get();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        const Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
        if (!tree)
            return titles;
        const xcb_window_t* windows = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            const Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
                connection, xcb_get_window_attributes(connection, windows[i]), nullptr));
            if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
                continue;
            const Reply<xcb_get_property_reply_t> title(xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, windows[i], mTitleAtom, mUtf8Atom, 0, 1024),
                nullptr));
            if (title)
                titles.append(QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(title.get())),
                                                xcb_get_property_value_length(title.get())));
        }
        titles.sort();
        return titles;
    }

private:
    struct Free
    {
        void operator()(void* reply) const { std::free(reply); }
    };
    template <typename T> using Reply = std::unique_ptr<T, Free>;
    struct Disconnect
    {
        void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
    };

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
    const QString needsSession = CommandLine::kNeedsGraphicalSession + QLatin1Char('\n');
    QProcessEnvironment deadDisplay = withoutDisplay();
    // A display that no server serves, as after the session it named has ended.
    deadDisplay.insert(QStringLiteral("DISPLAY"), QStringLiteral(":4719"));
    struct Case
    {
        const char* name;
        QStringList arguments;
        QProcessEnvironment environment;
    };
    const Case cases[] = {
        {"no display", {}, withoutDisplay()},
        {"no display, with a log file", {QStringLiteral("--log=/var/log/some.log")}, withoutDisplay()},
        {"no display, with an option of another name", {QStringLiteral("--bogus")}, withoutDisplay()},
        {"a display that is gone", {}, deadDisplay},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments, c.environment);
        EXPECT_EQ(outcome.status, CommandLine::kStartFailedStatus) << c.name;
        EXPECT_EQ(outcome.errors, needsSession) << c.name << ":\n" << outcome.errors.toStdString();
    }
}

// On a display of its own the program shows its windows as the command line asks: only "--log="
// and "--rgx=" are read, and every other argument (an option of another name, a bare path) is
// passed over.
TEST(StartUp, OnlyTheLogAndAnalysisOptionsAreReadTheRestIsIgnored)
{
#if !defined(SKELVANE_TEST_XCB)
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
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));

    const QString empty = QStringLiteral("Skelvane");
    // The message box "Regex Analysis Needs a File to be Opened First" is shown in.
    const QString needsFile = QStringLiteral("Uh-oh!");
    struct Case
    {
        const char* name;
        QStringList arguments;
        QStringList windows;
    };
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
    };
    for (const Case& c : cases) {
        QProcess app;
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(SKELVANE_APP), c.arguments);
        ASSERT_TRUE(app.waitForStarted()) << c.name;
        QStringList windows;
        const bool settled = QTest::qWaitFor(
            [&] {
                windows = display.shownTitles();
                return windows == c.windows || app.state() != QProcess::Running;
            },
            30000);
        EXPECT_TRUE(settled) << c.name;
        EXPECT_EQ(windows, c.windows) << c.name << ": " << windows.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(app.state(), QProcess::Running)
            << c.name << ": " << app.readAllStandardError().toStdString();
        app.kill();
        app.waitForFinished();
    }
#endif
}
