/*
 * Checks that the application object registers itself as the instance, carries the version set by
 * the build and lets the program quit by itself once opened.
 */
#include "app/widgets/App.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(App, VersionDataAndAutomaticQuit)
{
    App app;
    EXPECT_EQ(App::instance(), &app);
    // The version is the project's, written once in CMake.
    EXPECT_EQ(QStringLiteral("%1.%2.%3").arg(app.MajorVersion).arg(app.MinorVersion).arg(app.BugVersion),
              QStringLiteral(SKELVANE_VERSION));
    EXPECT_EQ(app.StageCode, 3);
    EXPECT_EQ(app.NonReleaseVersion, 87);
    EXPECT_EQ(app.ShortVersion, QStringLiteral("Halvorix"));
    EXPECT_TRUE(app.LongVersion.isEmpty());
    EXPECT_TRUE(app.PackageInfo.isEmpty());
    EXPECT_EQ(App::versionString(), QStringLiteral(SKELVANE_VERSION));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral(SKELVANE_VERSION));

    // Qt starts with this on; switching it off first means the true below cannot be a mere
    // leftover of the default.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    app.Event_Opening();
    EXPECT_TRUE(app.AllowAutoQuit());
}
