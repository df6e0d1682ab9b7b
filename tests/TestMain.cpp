#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    // A shell started through QProcess runs in a child of a process with many threads; the
    // sanitizer's runtime in that child must not end it before it has executed the shell.
    return "second_deadlock_stack=1:die_after_fork=0";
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
           "called_from_lib:libskelvane_linesearch.so\n"
           // The line-search library hands a pattern to PCRE2 on threads it synchronises with locks
           // of its own (Rust's, on futexes); PCRE2's copies of it are not checked either.
           "called_from_lib:libpcre2-8.so.0\n"
           // glibc guards its time-zone state, and the loader the thread-local storage of a
           // library opened at run time, with locks of their own, also unseen.
           // A QProcess started on a worker thread spawns the shell in a way the sanitizer cannot
           // follow: from then on that thread's releases are lost, so the hand-over of a post-run
           // command's inputs and outcome (behind the job's own mutex) is reported as a race.
           "race:SystemCommandProgress::runCommand\n"
           "race:SystemCommandGeneration::generateSystemCmds\n"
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
