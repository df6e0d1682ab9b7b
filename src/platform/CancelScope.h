#pragma once

#include <QtGlobal>
#include <atomic>

// The kill flag of the work running on this thread (1 = stop), for code deep inside that work
// that is handed no flag of its own: a script run by an action of an analysis run stops soon after
// the run's Cancel. Scopes nest; outside every scope there is no flag.
namespace CancelScope {

// The flag of the innermost scope on this thread, or none.
const std::atomic<qint64>* current();

class Guard
{
public:
    explicit Guard(const std::atomic<qint64>* flag);
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

private:
    const std::atomic<qint64>* mOuter;
};

} // namespace CancelScope
