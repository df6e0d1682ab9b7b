#pragma once

#include <QApplication>

// The application whose event delivery is the last-chance handler: an exception that escapes any
// event handler, slot or timer callback is shown to the user and the program keeps running.
class GuardedApplication : public QApplication
{
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Delivers through base notify under the last-chance guard; false when it threw.
    // Shared with tests, which cannot replace the test runner's application.
    static bool deliverGuarded(QObject* receiver, QEvent* event);
};
