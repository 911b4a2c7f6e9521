// Faults for a real process, loaded with LD_PRELOAD: calls of the C library that fail with a
// chosen errno, a slow disk, and a disk that stops until a test lets it go on. The game is
// started as a player starts it; only the environment says what goes wrong.
//
//   KELVARRO_FAULTS="call:match:errno[:count[:skip]];..."
//       call   open (open, openat and their 64-bit names), read, write, fstat, fsync (fsync and
//              fdatasync), flock, pthread_create, malloc (malloc and calloc)
//       match  a piece of the file's path (for calls on a descriptor, the path it was opened
//              with); empty matches every file. For malloc, the smallest size that fails.
//       errno  a name (EIO, EINTR, EMFILE, ENFILE, ENOMEM, ENOSPC, EAGAIN, EACCES, ENOLCK) or
//              a number
//       count  how many calls fail (all of them when left out or "*"); skip: how many
//              matching calls succeed first
//   KELVARRO_FSYNC_DELAY_MS=N     every fsync and fdatasync takes N ms longer
//   KELVARRO_HOLD="call:match:GATE"
//              the first matching call creates GATE.reached and waits until GATE exists
//
// A rule's call that matched writes its name to KELVARRO_FAULTS_LOG when set (one line per
// failed call), so a test can tell that the fault was reached.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

enum Call { Open, Read, Write, Fstat, Fsync, Flock, ThreadCreate, Malloc, CallCount };
static const char* const CallNames[CallCount] = {"open",  "read",  "write",          "fstat",
                                                 "fsync", "flock", "pthread_create", "malloc"};

struct Rule {
    enum Call call;
    char match[256];
    size_t minSize;  // malloc
    int error;
    long count;  // < 0: every call
    long skip;
    atomic_long seen;
};

#define MaxRules 16
static struct Rule rules[MaxRules];
static int ruleCount;
static int wanted[CallCount];  // a rule or a hold names the call
static long fsyncDelayMs;
static struct {
    int set;
    enum Call call;
    char match[256];
    char gate[512];
    atomic_int taken;
} hold;
static char logPath[512];

static int ErrorNamed(const char* name) {
    static const struct {
        const char* name;
        int value;
    } names[] = {{"EIO", EIO},       {"EINTR", EINTR},   {"EMFILE", EMFILE}, {"ENFILE", ENFILE},
                 {"ENOMEM", ENOMEM}, {"ENOSPC", ENOSPC}, {"EAGAIN", EAGAIN}, {"EACCES", EACCES},
                 {"ENOLCK", ENOLCK}, {"EPERM", EPERM},   {"EROFS", EROFS},   {"EDQUOT", EDQUOT}};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i)
        if (strcmp(name, names[i].name) == 0) return names[i].value;
    return atoi(name);
}

static int CallNamed(const char* name) {
    for (int c = 0; c < CallCount; ++c)
        if (strcmp(name, CallNames[c]) == 0) return c;
    return -1;
}

// Splits `text` at ':' into at most `max` fields in place.
static int Fields(char* text, char** fields, int max) {
    int n = 0;
    fields[n++] = text;
    for (char* p = text; *p && n < max; ++p)
        if (*p == ':') {
            *p = 0;
            fields[n++] = p + 1;
        }
    return n;
}

__attribute__((constructor)) static void ReadSettings(void) {
    const char* faults = getenv("KELVARRO_FAULTS");
    if (faults) {
        char text[4096];
        snprintf(text, sizeof text, "%s", faults);
        char* save = NULL;
        for (char* one = strtok_r(text, ";", &save); one && ruleCount < MaxRules;
             one = strtok_r(NULL, ";", &save)) {
            char* f[5] = {0};
            const int n = Fields(one, f, 5);
            const int call = n >= 3 ? CallNamed(f[0]) : -1;
            if (call < 0) {
                fprintf(stderr, "FaultPreload: cannot use the rule '%s'\n", one);
                continue;
            }
            struct Rule* r = &rules[ruleCount++];
            r->call = (enum Call)call;
            snprintf(r->match, sizeof r->match, "%s", f[1]);
            r->minSize = call == Malloc ? strtoull(f[1], NULL, 10) : 0;
            r->error = ErrorNamed(f[2]);
            r->count = n >= 4 && strcmp(f[3], "*") != 0 ? atol(f[3]) : -1;
            r->skip = n >= 5 ? atol(f[4]) : 0;
            wanted[call] = 1;
        }
    }
    const char* delay = getenv("KELVARRO_FSYNC_DELAY_MS");
    if (delay) fsyncDelayMs = atol(delay);
    const char* holdText = getenv("KELVARRO_HOLD");
    if (holdText) {
        char text[1024];
        snprintf(text, sizeof text, "%s", holdText);
        char* f[3] = {0};
        const int call = Fields(text, f, 3) == 3 ? CallNamed(f[0]) : -1;
        if (call >= 0) {
            hold.set = 1;
            hold.call = (enum Call)call;
            snprintf(hold.match, sizeof hold.match, "%s", f[1]);
            snprintf(hold.gate, sizeof hold.gate, "%s", f[2]);
            wanted[call] = 1;
        }
    }
    const char* log = getenv("KELVARRO_FAULTS_LOG");
    if (log) snprintf(logPath, sizeof logPath, "%s", log);
}

static void* Next(const char* name) {
    void* f = dlsym(RTLD_NEXT, name);
    if (!f) {
        fprintf(stderr, "FaultPreload: no %s\n", name);
        abort();
    }
    return f;
}

static void PathOf(int fd, char* path, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, size - 1);
    path[n > 0 ? n : 0] = 0;
}

static void Note(enum Call call, const char* path) {
    if (!logPath[0]) return;
    static int (*realOpen)(const char*, int, ...);
    if (!realOpen) realOpen = (int (*)(const char*, int, ...))Next("open");
    static ssize_t (*realWrite)(int, const void*, size_t);
    if (!realWrite) realWrite = (ssize_t(*)(int, const void*, size_t))Next("write");
    const int fd = realOpen(logPath, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[600];
    const int n = snprintf(line, sizeof line, "%s %s\n", CallNames[call], path ? path : "");
    if (n > 0) (void)!realWrite(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    close(fd);
}

// The errno of the rule that fails this call, or 0.
static int Fault(enum Call call, const char* path, size_t size) {
    for (int i = 0; i < ruleCount; ++i) {
        struct Rule* r = &rules[i];
        if (r->call != call) continue;
        if (call == Malloc ? size < r->minSize : (r->match[0] && !strstr(path, r->match))) continue;
        const long n = atomic_fetch_add(&r->seen, 1);
        if (n < r->skip || (r->count >= 0 && n >= r->skip + r->count)) continue;
        if (call != Malloc) Note(call, path);
        return r->error;
    }
    return 0;
}

static void Pause(long ms) {
    struct timespec t = {ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

static void Hold(enum Call call, const char* path) {
    if (!hold.set || hold.call != call || (hold.match[0] && !strstr(path, hold.match))) return;
    if (atomic_exchange(&hold.taken, 1)) return;
    char reached[600];
    snprintf(reached, sizeof reached, "%s.reached", hold.gate);
    static int (*realOpen)(const char*, int, ...);
    if (!realOpen) realOpen = (int (*)(const char*, int, ...))Next("open");
    const int fd = realOpen(reached, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) close(fd);
    while (access(hold.gate, F_OK) != 0) Pause(1);
}

// Calls on a descriptor: the rules and the hold look at the path it names.
static int FaultOnDescriptor(enum Call call, int fd) {
    if (!wanted[call]) return 0;
    char path[512];
    PathOf(fd, path, sizeof path);
    Hold(call, path);
    return Fault(call, path, 0);
}

#define FAIL_WITH(e) \
    do {             \
        errno = (e); \
        return -1;   \
    } while (0)

static int OpenCommon(const char* name, int at, int dirfd, const char* path, int flags,
                      mode_t mode) {
    if (wanted[Open]) {
        Hold(Open, path);
        const int e = Fault(Open, path, 0);
        if (e) FAIL_WITH(e);
    }
    if (!at) {
        int (*real)(const char*, int, ...) = (int (*)(const char*, int, ...))Next(name);
        return real(path, flags, mode);
    }
    int (*real)(int, const char*, int, ...) = (int (*)(int, const char*, int, ...))Next(name);
    return real(dirfd, path, flags, mode);
}

#define MODE_ARG(flags)                    \
    mode_t mode = 0;                       \
    if ((flags) & (O_CREAT | O_TMPFILE)) { \
        va_list args;                      \
        va_start(args, flags);             \
        mode = (mode_t)va_arg(args, int);  \
        va_end(args);                      \
    }

int open(const char* path, int flags, ...) {
    MODE_ARG(flags);
    return OpenCommon("open", 0, -1, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    MODE_ARG(flags);
    return OpenCommon("open64", 0, -1, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    MODE_ARG(flags);
    return OpenCommon("openat", 1, dirfd, path, flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    MODE_ARG(flags);
    return OpenCommon("openat64", 1, dirfd, path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t size) {
    const int e = FaultOnDescriptor(Read, fd);
    if (e) FAIL_WITH(e);
    static ssize_t (*real)(int, void*, size_t);
    if (!real) real = (ssize_t(*)(int, void*, size_t))Next("read");
    return real(fd, buffer, size);
}

ssize_t write(int fd, const void* buffer, size_t size) {
    const int e = FaultOnDescriptor(Write, fd);
    if (e) FAIL_WITH(e);
    static ssize_t (*real)(int, const void*, size_t);
    if (!real) real = (ssize_t(*)(int, const void*, size_t))Next("write");
    return real(fd, buffer, size);
}

int fstat(int fd, struct stat* info) {
    const int e = FaultOnDescriptor(Fstat, fd);
    if (e) FAIL_WITH(e);
    static int (*real)(int, struct stat*);
    if (!real) real = (int (*)(int, struct stat*))Next("fstat");
    return real(fd, info);
}

int fstat64(int fd, struct stat64* info) {
    const int e = FaultOnDescriptor(Fstat, fd);
    if (e) FAIL_WITH(e);
    static int (*real)(int, struct stat64*);
    if (!real) real = (int (*)(int, struct stat64*))Next("fstat64");
    return real(fd, info);
}

static int SyncCommon(const char* name, int fd) {
    const int e = FaultOnDescriptor(Fsync, fd);
    if (fsyncDelayMs > 0) Pause(fsyncDelayMs);
    if (e) FAIL_WITH(e);
    int (*real)(int) = (int (*)(int))Next(name);
    return real(fd);
}

int fsync(int fd) {
    return SyncCommon("fsync", fd);
}

int fdatasync(int fd) {
    return SyncCommon("fdatasync", fd);
}

int flock(int fd, int operation) {
    const int e = FaultOnDescriptor(Flock, fd);
    if (e) FAIL_WITH(e);
    static int (*real)(int, int);
    if (!real) real = (int (*)(int, int))Next("flock");
    return real(fd, operation);
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*),
                   void* arg) {
    if (wanted[ThreadCreate]) {
        const int e = Fault(ThreadCreate, "", 0);
        if (e) return e;  // pthread_create returns its error instead of setting errno
    }
    static int (*real)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    if (!real)
        real = (int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*))Next(
            "pthread_create");
    return real(thread, attr, start, arg);
}

// malloc goes to the sanitizer's allocator when one is loaded (its own free takes the block
// back), else to the C library's; no dlsym, which itself allocates.
extern void* __interceptor_malloc(size_t size) __attribute__((weak));
extern void* __interceptor_calloc(size_t count, size_t size) __attribute__((weak));
extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);

void* malloc(size_t size) {
    if (wanted[Malloc]) {
        const int e = Fault(Malloc, "", size);
        if (e) {
            errno = e;
            return NULL;
        }
    }
    return __interceptor_malloc ? __interceptor_malloc(size) : __libc_malloc(size);
}

// calloc counts as malloc: compilers turn a malloc and a memset of it into one calloc.
void* calloc(size_t count, size_t size) {
    if (wanted[Malloc]) {
        const int e = Fault(Malloc, "", count * size);
        if (e) {
            errno = e;
            return NULL;
        }
    }
    return __interceptor_calloc ? __interceptor_calloc(count, size) : __libc_calloc(count, size);
}
