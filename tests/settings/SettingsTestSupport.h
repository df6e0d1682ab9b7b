#pragma once

#include "app/MainWindowPreferencesState.h"
#include "app/PreferenceTable.h"
#include "platform/widgets/DarkAppearance.h"
#include "platform/widgets/EventGuard.h"
#include "platform/widgets/TestModalService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// A modal service that also lists the colour each showing of the colour panel starts from and
// the title it was shown with.
class RecordingModalService : public TestModalService
{
public:
    void showColorPanel(QWidget* owner, const ColorPanelRequest& request,
                        std::function<void(const Color&)> onColor) override
    {
        startColors.append(request.start);
        panelTitles.append(request.title);
        TestModalService::showColorPanel(owner, request, std::move(onColor));
    }

    QList<Color> startColors;
    QStringList panelTitles;
};

struct CountingListener : preferenceChangeListener
{
    int calls = 0;
    std::function<void()> onChange;
    void processChange() override
    {
        ++calls;
        if (onChange)
            onChange();
    }
};

// A preferences folder of the test's own, the light appearance, a recording modal service, and
// the shared preferences put back as they were after the test. Failures that reach a guard are
// collected instead of shown.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mHome.isValid());
        mOldConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", mHome.path().toUtf8());
        modal = std::make_shared<RecordingModalService>();
        mScope = std::make_unique<ScopedModalService>(modal);
        DarkAppearance::setOverride(false);
        mSaved = PreferenceTable::valuesOf(prefs());
        mOldReporter = EventGuard::setReporter([this](const QString& where, const QString& message) {
            guardReports << where + QStringLiteral(": ") + message;
        });
    }

    void TearDown() override
    {
        EventGuard::setReporter(mOldReporter);
        PreferenceTable::apply(mSaved, prefs());
        DarkAppearance::setOverride(std::nullopt);
        mScope.reset();
        if (mOldConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", mOldConfig);
    }

    static MainWindowPreferencesState& prefs() { return *MainWindowPreferencesState::getInstance(); }
    static QString prefsFile() { return MainWindowPreferencesState::preferencesLocation().file; }
    static QByteArray fileBytes()
    {
        QFile file(prefsFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The colour at the middle of a swatch's picture.
    static Color swatchColour(const QToolButton* swatch)
    {
        const QImage image = swatch->icon().pixmap(swatch->iconSize()).toImage();
        if (image.isNull())
            return Color(0, 0, 0, 0xFF);
        return Color::fromQColor(image.pixelColor(image.width() / 2, image.height() / 2));
    }

    std::shared_ptr<RecordingModalService> modal;
    QStringList guardReports;

private:
    QTemporaryDir mHome;
    QByteArray mOldConfig;
    std::unique_ptr<ScopedModalService> mScope;
    PreferenceTable::Values mSaved;
    EventGuard::Reporter mOldReporter;
};
