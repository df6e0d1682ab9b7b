#include "app/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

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

QProcessEnvironment offscreen()
{
    QProcessEnvironment environment = withoutDisplay();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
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

} // namespace

TEST(StartUp, WithoutADisplayOrWithAnUnknownOptionTheProgramSaysWhyAndEnds)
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
        std::function<bool(const QString&)> errorsAsExpected;
    };
    const auto exactly = [](const QString& expected) {
        return [expected](const QString& errors) { return errors == expected; };
    };
    const auto unknown = [](const QString& option) {
        return [option](const QString& errors) {
            return errors.contains(CommandLine::kUnknownOption.arg(option) +
                                   QStringLiteral("\n\nUsage: skelvane"));
        };
    };
    const Case cases[] = {
        {"no display", {}, withoutDisplay(), exactly(needsSession)},
        {"no display, with a log file",
         {QStringLiteral("/var/log/some.log")},
         withoutDisplay(),
         exactly(needsSession)},
        {"a display that is gone", {}, deadDisplay, exactly(needsSession)},
        {"an unknown option", {QStringLiteral("--bogus")}, offscreen(), unknown(QStringLiteral("--bogus"))},
        {"an unknown short option beside a log",
         {QStringLiteral("a.log"), QStringLiteral("-x")},
         offscreen(),
         unknown(QStringLiteral("-x"))},
        // Qt's own options are Qt's: its platform named on the command line needs no display.
        {"an unknown option after Qt's own",
         {QStringLiteral("-platform"), QStringLiteral("offscreen"), QStringLiteral("--bogus")},
         withoutDisplay(),
         unknown(QStringLiteral("--bogus"))},
    };
    for (const Case& c : cases) {
        const Outcome outcome = run(c.arguments, c.environment);
        EXPECT_EQ(outcome.status, CommandLine::kStartFailedStatus) << c.name;
        EXPECT_TRUE(c.errorsAsExpected(outcome.errors)) << c.name << ":\n" << outcome.errors.toStdString();
        EXPECT_FALSE(outcome.errors.contains(QStringLiteral("Reinstalling"))) << c.name;
    }
}

TEST(StartUp, ABarePathIsOpenedAsTheLogFile)
{
    if (!QDir(QStringLiteral("/proc/self/fd")).exists())
        GTEST_SKIP() << "the open files of a process are read from /proc";
    QTemporaryDir folder;
    const QString log = folder.filePath(QStringLiteral("bare.log"));
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("one\ntwo\n");
    file.close();

    QProcess app;
    app.setProcessEnvironment(offscreen());
    app.start(QStringLiteral(SKELVANE_APP), {log});
    ASSERT_TRUE(app.waitForStarted());
    // The open log stays open in the program while the main window shows it.
    const QDir openFiles(QStringLiteral("/proc/%1/fd").arg(app.processId()));
    const bool opened = QTest::qWaitFor(
        [&] {
            for (const QFileInfo& open : openFiles.entryInfoList(QDir::AllEntries | QDir::System))
                if (open.symLinkTarget() == QFileInfo(log).canonicalFilePath())
                    return true;
            return app.state() != QProcess::Running;
        },
        30000);
    EXPECT_TRUE(opened);
    EXPECT_EQ(app.state(), QProcess::Running) << app.readAllStandardError().toStdString();
    app.kill();
    app.waitForFinished();
}
