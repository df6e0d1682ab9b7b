#pragma once

#include <QMenuBar>
#include <QPointer>

class QAction;
class QMenu;

// The application's menu bar: File, Edit, Regex and Help. Every item carries its name as object
// name; what an item does is the main window's business, which binds its handlers by those names.
// The Edit items go to the handlers that the focused control registered under the item's name.
class MainMenuBar : public QMenuBar
{
    Q_OBJECT
public:
    // The one menu bar, built on the first call; the main window takes it as its own, and when
    // that window has gone the next call builds a fresh bar.
    static MainMenuBar* instance();

    // The item (or menu action) of that name, or nullptr.
    QAction* item(const QString& name) const;

    QMenu* FileMenu() const { return mFileMenu; }
    QMenu* EditMenu() const { return mEditMenu; }
    QMenu* RegexMenu() const { return mRegexMenu; }
    QMenu* HelpMenu() const { return mHelpMenu; }

private:
    MainMenuBar();
    void dispatchToFocus(QAction* action);
    QAction* addItem(QMenu* menu, const QString& name, const QString& text,
                     const QKeySequence& shortcut = {});

    QMenu* mFileMenu;
    QMenu* mEditMenu;
    QMenu* mRegexMenu;
    QMenu* mHelpMenu;

    static QPointer<MainMenuBar> sInstance;
};
