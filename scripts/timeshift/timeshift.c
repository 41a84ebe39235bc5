// A clock shifted for the tests: preloaded into a program, it moves the wall
// clock (time, gettimeofday, clock_gettime of the real-time clocks) to a chosen
// local time, so a run of the suite can be tried on the first of a month
// before dawn, across midnight or on a leap day. Monotonic clocks stay real:
// timers and timeouts run as they always do.
//
// QEL_TIMESHIFT_AT="YYYY-MM-DD HH:MM:SS" (local time) is the time at which
// the program starts. The offset it gives is handed to the program's children
// (QEL_TIMESHIFT_OFFSET), so a program and what it starts share one clock.
// The test runner (ctest) keeps the real clock and hands no offset on: every
// test program it starts begins at the chosen time.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

static long long offset_ns;   // added to every reading of the wall clock

// The C library's own clock_gettime: it reads the clocks without a system
// call (the vDSO), which the programs' many readings of the monotonic clock
// (time limits, progress checks) need to run at their usual speed.
typedef int (*clock_gettime_fn)(clockid_t, struct timespec*);

static clock_gettime_fn real_clock_gettime(void) {
    static clock_gettime_fn real;
    if (!real) real = (clock_gettime_fn)dlsym(RTLD_NEXT, "clock_gettime");
    return real;
}

static int read_clock(clockid_t id, struct timespec* ts) {
    clock_gettime_fn real = real_clock_gettime();
    return real ? real(id, ts) : (int)syscall(SYS_clock_gettime, id, ts);
}

static int real_realtime(struct timespec* ts) { return read_clock(CLOCK_REALTIME, ts); }

static int is_wall_clock(clockid_t id) {
    return id == CLOCK_REALTIME || id == CLOCK_REALTIME_COARSE
#ifdef CLOCK_TAI
           || id == CLOCK_TAI
#endif
        ;
}

__attribute__((constructor)) static void timeshift_init(void) {
    const char* inherited = getenv("QEL_TIMESHIFT_OFFSET");
    const char* at = getenv("QEL_TIMESHIFT_AT");
    if (strcmp(program_invocation_short_name, "ctest") == 0) {
        unsetenv("QEL_TIMESHIFT_OFFSET");   // each test program starts at the chosen time
        return;
    }
    if (inherited && *inherited) {
        offset_ns = strtoll(inherited, NULL, 10);
        return;
    }
    if (!at || !*at) return;
    struct tm tm;
    memset(&tm, 0, sizeof tm);
    const char* end = strptime(at, "%Y-%m-%d %H:%M:%S", &tm);
    if (!end || *end) {
        fprintf(stderr, "timeshift: QEL_TIMESHIFT_AT must be \"YYYY-MM-DD HH:MM:SS\", not \"%s\"\n", at);
        return;
    }
    tm.tm_isdst = -1;
    const time_t target = mktime(&tm);
    struct timespec now;
    real_realtime(&now);
    offset_ns = ((long long)target - (long long)now.tv_sec) * 1000000000LL - now.tv_nsec;
    char text[32];
    snprintf(text, sizeof text, "%lld", offset_ns);
    setenv("QEL_TIMESHIFT_OFFSET", text, 1);
}

static void shift(struct timespec* ts) {
    long long ns = (long long)ts->tv_sec * 1000000000LL + ts->tv_nsec + offset_ns;
    ts->tv_sec = (time_t)(ns / 1000000000LL);
    ts->tv_nsec = (long)(ns % 1000000000LL);
    if (ts->tv_nsec < 0) {
        ts->tv_nsec += 1000000000L;
        ts->tv_sec -= 1;
    }
}

int clock_gettime(clockid_t id, struct timespec* ts) {
    const int rc = read_clock(id, ts);
    if (rc == 0 && is_wall_clock(id)) shift(ts);
    return rc;
}

int gettimeofday(struct timeval* restrict tv, void* restrict tz) {
    (void)tz;
    if (!tv) return 0;
    struct timespec ts;
    if (real_realtime(&ts) != 0) return -1;
    shift(&ts);
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = ts.tv_nsec / 1000;
    return 0;
}

time_t time(time_t* out) {
    struct timespec ts;
    real_realtime(&ts);
    shift(&ts);
    if (out) *out = ts.tv_sec;
    return ts.tv_sec;
}

int timespec_get(struct timespec* ts, int base) {
    if (base != TIME_UTC) return 0;
    real_realtime(ts);
    shift(ts);
    return base;
}
