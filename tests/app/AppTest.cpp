#include "app/widgets/App.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

TEST(App, VersionDataAndAutomaticQuit)
{
    App app;
    EXPECT_EQ(App::instance(), &app);
    EXPECT_EQ(app.MajorVersion, 1);
    EXPECT_EQ(app.MinorVersion, 4);
    EXPECT_EQ(app.BugVersion, 0);
    EXPECT_EQ(app.StageCode, 3);
    EXPECT_EQ(app.NonReleaseVersion, 87);
    EXPECT_EQ(app.ShortVersion, QStringLiteral("Halvorix"));
    EXPECT_TRUE(app.LongVersion.isEmpty());
    EXPECT_TRUE(app.PackageInfo.isEmpty());
    EXPECT_EQ(App::versionString(), QStringLiteral("1.4.0"));
    EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.4.0"));

    QGuiApplication::setQuitOnLastWindowClosed(false);
    app.Event_Opening();
    EXPECT_TRUE(app.AllowAutoQuit());
}
