#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#if defined(__SANITIZE_THREAD__)
#include <cstdarg>
#include <dlfcn.h>
#include <sched.h>
#include <sys/types.h>
#endif

// The sanitizers' options for every test executable (the runtime asks for them at start-up, so
// they hold however the test is started). Defined here because only the main's object file is
// sure to be linked.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((used)) const char* __asan_default_options()
{
    return "detect_leaks=1:strict_init_order=1:detect_stack_use_after_return=1";
}
#endif
#if defined(SKELVANE_SANITIZE_UNDEFINED)
extern "C" __attribute__((used)) const char* __ubsan_default_options()
{
    return "print_stacktrace=1";
}
#endif
#if defined(__SANITIZE_THREAD__)
extern "C" __attribute__((used)) const char* __tsan_default_options()
{
    return "second_deadlock_stack=1";
}
// QProcess starts its child with clone(CLONE_VM | CLONE_VFORK): the child runs in the parent's
// memory until it executes the program. The sanitizer's clone interceptor does its after-fork
// bookkeeping in that child, so in the parent's own state: from then on the thread that started the
// process makes no release the sanitizer sees (a later hand-over of memory through an atomic or a
// mutex reads as a race), or, when other threads were running, none of its accesses is checked and
// the next thread started ends the process. As the sanitizer does with vfork, such a clone becomes
// a fork-like one here, which it follows soundly; the child still executes the program at once, and
// Qt learns how the start went through its pipe either way.
extern "C" int clone(int (*function)(void*), void* stack, int flags, void* argument, ...)
{
    va_list rest;
    va_start(rest, argument);
    pid_t* parentTid = va_arg(rest, pid_t*);
    void* tls = va_arg(rest, void*);
    pid_t* childTid = va_arg(rest, pid_t*);
    va_end(rest);
    using Clone = int (*)(int (*)(void*), void*, int, void*, ...);
    static const Clone intercepted = reinterpret_cast<Clone>(dlsym(RTLD_NEXT, "clone"));
    constexpr int kSharedMemory = CLONE_VM | CLONE_VFORK;
    if ((flags & kSharedMemory) == kSharedMemory && !(flags & CLONE_THREAD))
        flags &= ~kSharedMemory;
    return intercepted(function, stack, flags, argument, parentTid, tls, childTid);
}
// Qt and the line-search library are not built with the sanitizer, so the locking inside them
// (Qt's event queue, its thread pool, the threads it joins) is invisible: the memory copies,
// allocations and waits that their own code makes are not checked. Every access of our
// instrumented code still is.
extern "C" __attribute__((used)) const char* __tsan_default_suppressions()
{
    return "called_from_lib:libQt6Core.so.6\n"
           "called_from_lib:libQt6Gui.so.6\n"
           "called_from_lib:libQt6Widgets.so.6\n"
           // The real one, in Frameworks: the sanitizer ends a process in which a suppression
           // matches two libraries, and the binding's tests load a fake of the same name (built
           // with the sanitizer) beside it.
           "called_from_lib:/Frameworks/libskelvane_linesearch.so\n"
           // The line-search library hands a pattern to PCRE2 on threads it synchronises with locks
           // of its own (Rust's, on futexes); PCRE2's copies of it are not checked either.
           "called_from_lib:libpcre2-8.so.0\n"
           // glibc guards its time-zone state, and the loader the thread-local storage of a
           // library opened at run time, with locks of their own, also unseen.
           "race:tzset_internal\n"
           "race:_dl_deallocate_tls\n"
           "race:allocate_dtv_entry\n";
}
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        qputenv("QT_LOGGING_RULES", "*.debug=false");
    // Tests save preferences; they must never touch the user's own folders.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/.config")).toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/.local/share")).toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/.cache")).toUtf8());
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
