/*
 * Forwards to the shared preferences state and the modal service, and picks the light or dark
 * colours by the appearance at the time of the call. The setters change the state in memory and
 * save() stores it. Change functions are kept in a table with one FunctionListener per owner
 * object, which is also registered with the preferences state. An entry goes when removeListener
 * is called or when its owner is destroyed.
 */
#include "logview/LogViewPreferences.h"

#include "app/MainWindowPreferencesState.h"
#include "app/preferenceChangeListener.h"
#include "app/widgets/UserErrorMessageDialog.h"
#include "platform/widgets/DarkAppearance.h"
#include "platform/widgets/GuardedConnect.h"
#include "platform/widgets/ModalService.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <memory>

namespace {

// Bridges one object's change function into the preferences' listener list; it leaves the list
// when it is destroyed.
class FunctionListener : public QObject, public preferenceChangeListener
{
public:
    // The owner is the QObject parent, so the listener is deleted with it at the latest.
    FunctionListener(QObject* owner, std::function<void()> onChange)
        : QObject(owner), mOnChange(std::move(onChange))
    {
    }
    void processChange() override
    {
        if (mOnChange)
            mOnChange();
    }

private:
    std::function<void()> mOnChange;
};

// The QPointer turns null once its listener is deleted, so a leftover entry reads as no listener.
QHash<QObject*, QPointer<FunctionListener>>& listeners()
{
    static QHash<QObject*, QPointer<FunctionListener>> table;
    return table;
}

MainWindowPreferencesState& prefs()
{
    return *MainWindowPreferencesState::getInstance();
}

} // namespace

namespace LogViewPreferences {

void load()
{
    // Set before loadPrefs, so that an error during this very load reaches the user.
    MainWindowPreferencesState::setLoadErrorReporter(
        [](const QString& message) { ModalService::instance().messageBox(message); });
    prefs().loadPrefs();
}

QString fontName()
{
    return prefs().logViewFontName;
}

qint64 fontSize()
{
    return prefs().logViewFontSize;
}

Color foreColor()
{
    return DarkAppearance::isDarkMode() ? prefs().logViewFontDMFColor : prefs().logViewFontLMFColor;
}

Color backColor()
{
    return DarkAppearance::isDarkMode() ? prefs().logViewFontDMBColor : prefs().logViewFontLMBColor;
}

void setFont(const QString& name, qint64 size)
{
    prefs().logViewFontName = name;
    prefs().logViewFontSize = size;
}

void setColors(Color lightFore, Color lightBack, Color darkFore, Color darkBack)
{
    prefs().logViewFontLMFColor = lightFore;
    prefs().logViewFontLMBColor = lightBack;
    prefs().logViewFontDMFColor = darkFore;
    prefs().logViewFontDMBColor = darkBack;
}

bool save()
{
    prefs().savePrefs();
    return true;
}

void addListener(QObject* owner, std::function<void()> onChange)
{
    // A second call for the same owner keeps the first function and drops the new one.
    if (listeners().value(owner))
        return;
    auto* listener = new FunctionListener(owner, std::move(onChange));
    listeners().insert(owner, listener);
    // The destroyed signal comes before the owner's children are deleted. The lambda uses the
    // pointer only as a key and drops the entry; the listener then goes as a child of the owner.
    guardedConnect(owner, &QObject::destroyed, owner, QStringLiteral("LogViewPreferences::removeListener"),
                   [owner]() { listeners().remove(owner); });
    prefs().addListener(listener);
}

void removeListener(QObject* owner)
{
    // take() reads and removes the entry in one step; an unknown owner gives null and nothing
    // happens.
    if (QPointer<FunctionListener> listener = listeners().take(owner)) {
        // The listener leaves the state's list before it is deleted, so the list is not left with
        // a dangling pointer.
        if (auto* state = MainWindowPreferencesState::existingInstance())
            state->delListener(listener);
        delete listener.data();
    }
}

void setClipboardText(const QString& text)
{
    ModalService::instance().setClipboardText(text);
}

void showUserError(const QString& message)
{
    UserErrorMessageDialog dialog(message);
}

QString chooseOpenFile(QWidget* parent)
{
    FileDialogRequest request;
    request.caption = QStringLiteral("Open");
    return ModalService::instance().getOpenFileName(parent, request);
}

} // namespace LogViewPreferences
