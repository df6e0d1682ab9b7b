/*
 * Keeps one flag pointer per thread; each guard puts its outer flag back, so guards must end
 * innermost first.
 */
#include "platform/CancelScope.h"

namespace {
thread_local const std::atomic<qint64>* currentFlag = nullptr;
}

const std::atomic<qint64>* CancelScope::current()
{
    return currentFlag;
}

CancelScope::Guard::Guard(const std::atomic<qint64>* flag) : mOuter(currentFlag)
{
    currentFlag = flag;
}

CancelScope::Guard::~Guard()
{
    currentFlag = mOuter;
}
