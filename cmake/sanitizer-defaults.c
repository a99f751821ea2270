// Read by the sanitizer runtimes before main(), so that the tests, their discovery runs and the
// programs they start all have them; ASAN_OPTIONS, UBSAN_OPTIONS and LSAN_OPTIONS in the
// environment still override them.
const char *__asan_default_options(void);
const char *__ubsan_default_options(void);
const char *__lsan_default_options(void);
const char *__lsan_default_suppressions(void);

// Leaks are looked for on request only (detect_leaks=1:fast_unwind_on_malloc=0, see the
// README): the system libraries have no frame pointers, so a leak is told apart from theirs
// only with full stacks, and taking those on every allocation slows the suite past its timing
// bounds.
const char *__asan_default_options(void) {
    return "halt_on_error=1:detect_stack_use_after_return=1:detect_leaks=0";
}

// Every report stops the program. The one check that may go on (nonnull-attribute) does so
// only for the suppressed reports, which are in a third-party header.
const char *__ubsan_default_options(void) {
    return "halt_on_error=1:print_stacktrace=1:suppressions=" ZUV_UBSAN_SUPPRESSIONS;
}

const char *__lsan_default_options(void) {
    return "print_suppressions=0";
}

// Memory that third-party code keeps for the process's life or loses on its own, whoever
// called it: what libraries allocate in their constructors as they load, GLib's interned
// strings, D-Bus's read buffer on Qt's bus thread, PulseAudio's client state that GStreamer's
// pulse elements drop when no sound server answers, the X graphics context of ximagesrc, and
// the DVD source's own state (libdvdread's and resindvd's).
const char *__lsan_default_suppressions(void) {
    return "leak:_dl_init\n"
           "leak:g_intern_string\n"
           "leak:libdbus-1.so\n"
           "leak:libpulse.so\n"
           "leak:libpulsecommon\n"
           "leak:libgstximagesrc.so\n"
           "leak:libdvdread.so\n"
           "leak:libgstresindvd.so\n";
}
