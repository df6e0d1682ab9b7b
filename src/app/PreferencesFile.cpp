#include "app/MainWindowPreferencesState.h"

#include "app/FontUtils.h"
#include "platform/MsgReport.h"
#include "platform/Reflection.h"
#include "xmlser/XmlSerializer.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The saved form of the preferences, one property per element in file order. Reading goes into
// a copy of the current values, so a file that fails to read changes nothing.
class PreferencesRecord : public Reflection::Reflectable
{
public:
    qint64 linuxTreeFontMult = 0;
    bool linuxTreeLinesEnable = false;
    Color logViewFontDMBColor;
    Color logViewFontDMFColor;
    Color logViewFontLMBColor;
    Color logViewFontLMFColor;
    QString logViewFontName;
    qint64 logViewFontSize = 0;
    qint64 mBufferSize = 0;
    qint64 mEndThreshold = 0;
    qint64 mLogViewEllipsis = 0;
    qint64 mRegexEllipsis = 0;
    bool regexStatsEnabled = false;
    Color regexTreeErrorColor;
    Color regexTreeErrorColorDark;
    Color regexTreeGoodResultColor;
    Color regexTreeGoodResultColorDark;
    Color regexTreeNoResultColor;
    Color regexTreeNoResultColorDark;
};

void registerPreferencesRecord()
{
    using R = PreferencesRecord;
    static const auto registered =
        Reflection::ClassBuilder<R>(QStringLiteral("MainWindowPreferencesState"))
            .property(QStringLiteral("linuxTreeFontMult"), &R::linuxTreeFontMult)
            .property(QStringLiteral("linuxTreeLinesEnable"), &R::linuxTreeLinesEnable)
            .property(QStringLiteral("logViewFontDMBColor"), &R::logViewFontDMBColor)
            .property(QStringLiteral("logViewFontDMFColor"), &R::logViewFontDMFColor)
            .property(QStringLiteral("logViewFontLMBColor"), &R::logViewFontLMBColor)
            .property(QStringLiteral("logViewFontLMFColor"), &R::logViewFontLMFColor)
            .property(QStringLiteral("logViewFontName"), &R::logViewFontName)
            .property(QStringLiteral("logViewFontSize"), &R::logViewFontSize)
            .property(QStringLiteral("mBufferSize"), &R::mBufferSize)
            .property(QStringLiteral("mEndThreshold"), &R::mEndThreshold)
            .property(QStringLiteral("mLogViewEllipsis"), &R::mLogViewEllipsis)
            .property(QStringLiteral("mRegexEllipsis"), &R::mRegexEllipsis)
            .property(QStringLiteral("regexStatsEnabled"), &R::regexStatsEnabled)
            .property(QStringLiteral("regexTreeErrorColor"), &R::regexTreeErrorColor)
            .property(QStringLiteral("regexTreeErrorColorDark"), &R::regexTreeErrorColorDark)
            .property(QStringLiteral("regexTreeGoodResultColor"), &R::regexTreeGoodResultColor)
            .property(QStringLiteral("regexTreeGoodResultColorDark"), &R::regexTreeGoodResultColorDark)
            .property(QStringLiteral("regexTreeNoResultColor"), &R::regexTreeNoResultColor)
            .property(QStringLiteral("regexTreeNoResultColorDark"), &R::regexTreeNoResultColorDark)
            .commit();
    Q_UNUSED(registered);
}

PreferencesRecord recordOf(const MainWindowPreferencesState& prefs)
{
    PreferencesRecord r;
    r.linuxTreeFontMult = prefs.getLinuxTreeFontMult();
    r.linuxTreeLinesEnable = prefs.getLinuxTreeLinesEnable();
    r.logViewFontDMBColor = prefs.logViewFontDMBColor;
    r.logViewFontDMFColor = prefs.logViewFontDMFColor;
    r.logViewFontLMBColor = prefs.logViewFontLMBColor;
    r.logViewFontLMFColor = prefs.logViewFontLMFColor;
    r.logViewFontName = prefs.logViewFontName;
    r.logViewFontSize = prefs.logViewFontSize;
    r.mBufferSize = prefs.getBufferSize();
    r.mEndThreshold = prefs.getEndThreshold();
    r.mLogViewEllipsis = prefs.getLogViewEllipsis();
    r.mRegexEllipsis = prefs.getRegexEllipsis();
    r.regexStatsEnabled = prefs.getShowRegexStats();
    r.regexTreeErrorColor = prefs.regexTreeErrorColor;
    r.regexTreeErrorColorDark = prefs.regexTreeErrorColorDark;
    r.regexTreeGoodResultColor = prefs.regexTreeGoodResultColor;
    r.regexTreeGoodResultColorDark = prefs.regexTreeGoodResultColorDark;
    r.regexTreeNoResultColor = prefs.regexTreeNoResultColor;
    r.regexTreeNoResultColorDark = prefs.regexTreeNoResultColorDark;
    return r;
}

void adopt(const PreferencesRecord& r, MainWindowPreferencesState& prefs)
{
    prefs.setLinuxTreeFontMult(r.linuxTreeFontMult);
    prefs.setLinuxTreeLinesEnable(r.linuxTreeLinesEnable);
    prefs.logViewFontDMBColor = r.logViewFontDMBColor;
    prefs.logViewFontDMFColor = r.logViewFontDMFColor;
    prefs.logViewFontLMBColor = r.logViewFontLMBColor;
    prefs.logViewFontLMFColor = r.logViewFontLMFColor;
    prefs.logViewFontName = r.logViewFontName;
    prefs.logViewFontSize = r.logViewFontSize;
    prefs.setBufferSize(r.mBufferSize);
    prefs.setEndThreshold(r.mEndThreshold);
    prefs.setLogViewEllipsis(r.mLogViewEllipsis);
    prefs.setRegexEllipsis(r.mRegexEllipsis);
    prefs.setRegexStatsEnabled(r.regexStatsEnabled);
    prefs.regexTreeErrorColor = r.regexTreeErrorColor;
    prefs.regexTreeErrorColorDark = r.regexTreeErrorColorDark;
    prefs.regexTreeGoodResultColor = r.regexTreeGoodResultColor;
    prefs.regexTreeGoodResultColorDark = r.regexTreeGoodResultColorDark;
    prefs.regexTreeNoResultColor = r.regexTreeNoResultColor;
    prefs.regexTreeNoResultColorDark = r.regexTreeNoResultColorDark;
}

// A value no view can work with goes back to its default; returns whether anything changed.
bool clampToDefaults(PreferencesRecord& r)
{
    using P = MainWindowPreferencesState;
    bool changed = false;
    auto clamp = [&changed](qint64& value, qint64 low, qint64 high, qint64 fallback) {
        if (value < low || value > high) {
            value = fallback;
            changed = true;
        }
    };
    clamp(r.linuxTreeFontMult, 1, 16, P::kDefaultLinuxTreeFontMult);
    clamp(r.logViewFontSize, 0, 400, 0);
    clamp(r.mBufferSize, 1000, 10'000'000, P::kDefaultBufferSize);
    clamp(r.mEndThreshold, 0, 10'000'000, P::kDefaultEndThreshold);
    clamp(r.mLogViewEllipsis, 1, 10'000'000, P::kDefaultLogViewEllipsis);
    clamp(r.mRegexEllipsis, 1, 10'000'000, P::kDefaultRegexEllipsis);
    if (r.logViewFontName.trimmed().isEmpty()) {
        r.logViewFontName = FontUtils::getFixedSizeFont();
        changed = true;
    }
    return changed;
}

std::function<void(const QString&)>& loadErrorReporter()
{
    static std::function<void(const QString&)> reporter;
    return reporter;
}

void reportLoadError(const QString& message)
{
    if (loadErrorReporter())
        loadErrorReporter()(message);
    else
        MsgReport::note(QStringLiteral("MainWindowPreferencesState"), QStringLiteral("loadPrefs"), message);
}

} // namespace

void MainWindowPreferencesState::setLoadErrorReporter(std::function<void(const QString&)> reporter)
{
    loadErrorReporter() = std::move(reporter);
}

void MainWindowPreferencesState::loadPrefs()
{
    const Location location = preferencesLocation();
    if (!QFileInfo(location.makerFolder).isDir() || !QFileInfo(location.productFolder).isDir() ||
        !QFileInfo::exists(location.file))
        return;
    registerPreferencesRecord();
    try {
        const auto document = XmlSerialization::XmlDocument::loadFile(location.file);
        PreferencesRecord record = recordOf(*this);
        XmlSerialization::XmlSerializer serializer;
        serializer.DeSerialize(&record, kRootElementName, document.get());
        clampToDefaults(record);
        adopt(record, *this);
    } catch (const RuntimeException& e) {
        reportLoadError(kLoadErrorPrefix + e.message());
    } catch (const std::exception& e) {
        reportLoadError(kLoadErrorPrefix + QString::fromUtf8(e.what()));
    }
}

void MainWindowPreferencesState::savePrefs()
{
    const Location location = preferencesLocation();
    registerPreferencesRecord();
    PreferencesRecord record = recordOf(*this);
    // What is written is what the program then runs with.
    if (clampToDefaults(record))
        adopt(record, *this);
    if (!QDir().mkpath(location.productFolder))
        throw IOException(QStringLiteral("Cannot create the preferences folder ") + location.productFolder);
    XmlSerialization::XmlSerializer serializer;
    serializer.Serialize(&record, kRootElementName)->saveFile(location.file);
    triggerChange();
}
