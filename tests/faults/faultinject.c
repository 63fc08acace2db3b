/* A preload library that makes chosen calls of a program fail, to hold the program's error paths
 * to what it promises: LD_PRELOAD=libfaultinject.so with
 *
 *   FAULT_CALL   malloc (malloc, calloc, realloc), read, write or open (open, openat and their
 *                64-bit and checked forms, and opendir, whose own open the C library makes inside)
 *   FAULT_MODE   null (allocations: no memory; every mode fails an allocation so), eintr, short
 *                (a read or write of half the bytes asked for), zero (a write that takes nothing;
 *                for a read, which would give the end of the file, it is short), eio, enospc,
 *                epipe, emfile, eacces
 *   FAULT_AT     the first call to fail, counting the program's calls of that kind from 1
 *   FAULT_TIMES  how many calls fail from there on (default 1)
 *   FAULT_RATE   instead of FAULT_AT: each call fails with this probability, drawn from a
 *                generator seeded by FAULT_SEED, so that a run can be repeated
 *   FAULT_FD     reads and writes count only on this descriptor (-1 or unset: on any)
 *   FAULT_REPORT a file that gets, when the program exits (not when a signal ends it), the number
 *                of calls of each kind it made and of faults made, as the lines "malloc N",
 *                "read N", "write N", "open N", "faults N"
 *
 * Calls are counted from the moment main starts: __libc_start_main is wrapped and hands over a
 * main of its own that arms the counting, so that what the loader, the C library and static
 * constructors do before main neither counts nor fails, however that changes between systems.
 *
 * Finding the next malloc with dlsym may itself allocate; allocations made while the next
 * functions are being found come from a small static arena that free and realloc recognise.
 *
 * Built with _GNU_SOURCE (for RTLD_NEXT). The C library's own names (__libc_start_main and the
 * checked forms of read and open) are what it must define; each is marked for clang-tidy. */
#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum Kind { KIND_MALLOC, KIND_READ, KIND_WRITE, KIND_OPEN, KIND_COUNT, KIND_NONE = -1 };
static const char* const kindNames[KIND_COUNT] = {"malloc", "read", "write", "open"};

enum Mode { MODE_NULL, MODE_EINTR, MODE_SHORT, MODE_ZERO, MODE_ERRNO };

/* The configuration, read once when main starts, and the counts. */
static int armed;
static int faultKind = KIND_NONE;
static int faultMode = MODE_ERRNO;
static int faultErrno = EIO;
static unsigned long faultAt;
static unsigned long faultTimes = 1;
static double faultRate = -1.0;
static uint64_t randomState = 0x9E3779B97F4A7C15u;
static int faultFd = -1;
static const char* reportPath;
static unsigned long calls[KIND_COUNT];
static unsigned long faults;

/* The functions that this library stands in front of. */
static void* (*nextMalloc)(size_t);
static void* (*nextCalloc)(size_t, size_t);
static void* (*nextRealloc)(void*, size_t);
static void (*nextFree)(void*);
static ssize_t (*nextRead)(int, void*, size_t);
static ssize_t (*nextReadChk)(int, void*, size_t, size_t);
static ssize_t (*nextWrite)(int, const void*, size_t);
static int (*nextOpen)(const char*, int, ...);
static int (*nextOpen64)(const char*, int, ...);
static int (*nextOpenat)(int, const char*, int, ...);
static int (*nextOpenat64)(int, const char*, int, ...);
static int (*nextOpen2)(const char*, int);
static int (*nextOpen64_2)(const char*, int);
static DIR* (*nextOpendir)(const char*);
static int (*nextStartMain)(int (*)(int, char**, char**), int, char**, void (*)(void),
                            void (*)(void), void (*)(void), void*);

/* Allocations made while dlsym runs. */
static _Alignas(max_align_t) char arena[16384];
static size_t arenaUsed;
static int resolving;

static int inArena(const void* p) {
  return (const char*)p >= arena && (const char*)p < arena + sizeof arena;
}

static void* arenaAlloc(size_t size) {
  size_t start = (arenaUsed + _Alignof(max_align_t) - 1) & ~(_Alignof(max_align_t) - 1);
  if (size > sizeof arena - start) return NULL;
  arenaUsed = start + size;
  return arena + start;
}

static void resolve(void) {
  if (nextFree != NULL || resolving) return;
  resolving = 1;
  *(void**)&nextMalloc = dlsym(RTLD_NEXT, "malloc");
  *(void**)&nextCalloc = dlsym(RTLD_NEXT, "calloc");
  *(void**)&nextRealloc = dlsym(RTLD_NEXT, "realloc");
  *(void**)&nextRead = dlsym(RTLD_NEXT, "read");
  *(void**)&nextReadChk = dlsym(RTLD_NEXT, "__read_chk");
  *(void**)&nextWrite = dlsym(RTLD_NEXT, "write");
  *(void**)&nextOpen = dlsym(RTLD_NEXT, "open");
  *(void**)&nextOpen64 = dlsym(RTLD_NEXT, "open64");
  *(void**)&nextOpenat = dlsym(RTLD_NEXT, "openat");
  *(void**)&nextOpenat64 = dlsym(RTLD_NEXT, "openat64");
  *(void**)&nextOpen2 = dlsym(RTLD_NEXT, "__open_2");
  *(void**)&nextOpen64_2 = dlsym(RTLD_NEXT, "__open64_2");
  *(void**)&nextOpendir = dlsym(RTLD_NEXT, "opendir");
  *(void**)&nextStartMain = dlsym(RTLD_NEXT, "__libc_start_main");
  *(void**)&nextFree = dlsym(RTLD_NEXT, "free");
  resolving = 0;
}

static uint64_t nextRandom(void) {
  /* xorshift64* */
  randomState ^= randomState >> 12;
  randomState ^= randomState << 25;
  randomState ^= randomState >> 27;
  return randomState * 0x2545F4914F6CDD1Du;
}

/* Counts a call of the kind and tells whether it is to fail. */
static int shouldFail(int kind, int fd) {
  if (!armed) return 0;
  if ((kind == KIND_READ || kind == KIND_WRITE) && faultFd >= 0 && fd != faultFd) return 0;
  unsigned long n = ++calls[kind];
  if (kind != faultKind) return 0;
  if (faultRate >= 0.0) return (double)(nextRandom() >> 11) / 9007199254740992.0 < faultRate;
  return n >= faultAt && n - faultAt < faultTimes;
}

/* The failure of a read, write or open that fails with an error; sets errno, gives -1. */
static int failWithErrno(void) {
  ++faults;
  errno = faultMode == MODE_EINTR ? EINTR : faultErrno;
  return -1;
}

static void writeReport(void) {
  if (reportPath == NULL || nextOpen == NULL) return;
  armed = 0;
  int fd = nextOpen(reportPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char text[256];
  const char* format = "malloc %lu\nread %lu\nwrite %lu\nopen %lu\nfaults %lu\n";
  /* NOLINTNEXTLINE(clang-analyzer-security.insecureAPI.DeprecatedOrUnsafeBufferHandling) */
  int length = snprintf(text, sizeof text, format, calls[KIND_MALLOC], calls[KIND_READ],
                        calls[KIND_WRITE], calls[KIND_OPEN], faults);
  if (length > 0) (void)!nextWrite(fd, text, (size_t)length);
  close(fd);
}

static void configure(void) {
  const char* call = getenv("FAULT_CALL");
  for (int kind = 0; call != NULL && kind < KIND_COUNT; ++kind) {
    if (strcmp(call, kindNames[kind]) == 0) faultKind = kind;
  }
  static const struct {
    const char* name;
    int mode;
    int error;
  } modes[] = {
      {"null", MODE_NULL, ENOMEM},  {"eintr", MODE_EINTR, EINTR},   {"short", MODE_SHORT, 0},
      {"zero", MODE_ZERO, 0},       {"eio", MODE_ERRNO, EIO},       {"enospc", MODE_ERRNO, ENOSPC},
      {"epipe", MODE_ERRNO, EPIPE}, {"emfile", MODE_ERRNO, EMFILE}, {"eacces", MODE_ERRNO, EACCES}};
  const char* mode = getenv("FAULT_MODE");
  for (size_t i = 0; mode != NULL && i < sizeof modes / sizeof modes[0]; ++i) {
    if (strcmp(mode, modes[i].name) == 0) {
      faultMode = modes[i].mode;
      faultErrno = modes[i].error;
    }
  }
  const char* value;
  if ((value = getenv("FAULT_AT")) != NULL) faultAt = strtoul(value, NULL, 10);
  if ((value = getenv("FAULT_TIMES")) != NULL) faultTimes = strtoul(value, NULL, 10);
  if ((value = getenv("FAULT_RATE")) != NULL) faultRate = strtod(value, NULL);
  if ((value = getenv("FAULT_SEED")) != NULL)
    randomState ^= strtoull(value, NULL, 10) * 0xD6E8FEB86659FD93u;
  if ((value = getenv("FAULT_FD")) != NULL) faultFd = (int)strtol(value, NULL, 10);
  reportPath = getenv("FAULT_REPORT");
  if (faultAt == 0 && faultRate < 0.0) faultKind = KIND_NONE; /* counting only */
}

/* main starts here: the configuration is read and the counting begins. */
static int (*programMain)(int, char**, char**);

static int armedMain(int argc, char** argv, char** envp) {
  configure();
  atexit(writeReport);
  armed = 1;
  return programMain(argc, argv, envp);
}

/* NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming) */
int __libc_start_main(int (*main)(int, char**, char**), int argc, char** argv, void (*init)(void),
                      void (*fini)(void), void (*rtldFini)(void), void* stackEnd) {
  resolve();
  programMain = main;
  return nextStartMain(armedMain, argc, argv, init, fini, rtldFini, stackEnd);
}

/* Allocation. */

void* malloc(size_t size) {
  if (resolving) return arenaAlloc(size);
  resolve();
  if (shouldFail(KIND_MALLOC, -1)) {
    ++faults;
    errno = ENOMEM;
    return NULL;
  }
  return nextMalloc(size);
}

void* calloc(size_t count, size_t size) {
  if (resolving) {
    if (size != 0 && count > (size_t)-1 / size) return NULL;
    return arenaAlloc(count * size); /* static storage starts as zeros and is never reused */
  }
  resolve();
  if (shouldFail(KIND_MALLOC, -1)) {
    ++faults;
    errno = ENOMEM;
    return NULL;
  }
  return nextCalloc(count, size);
}

void* realloc(void* old, size_t size) {
  if (resolving) return arenaAlloc(size);
  resolve();
  if (shouldFail(KIND_MALLOC, -1)) {
    ++faults;
    errno = ENOMEM;
    return NULL;
  }
  if (old != NULL && inArena(old)) {
    /* Moved out of the arena: the old block's size is unknown, but nothing in the arena lies
     * past its end, so copying up to the arena's end reads only the arena. */
    void* moved = nextMalloc(size);
    if (moved == NULL) return NULL;
    size_t available = (size_t)(arena + sizeof arena - (char*)old);
    /* NOLINTNEXTLINE(clang-analyzer-security.insecureAPI.DeprecatedOrUnsafeBufferHandling) */
    memcpy(moved, old, size < available ? size : available);
    return moved;
  }
  return nextRealloc(old, size);
}

void free(void* p) {
  if (p == NULL || inArena(p)) return;
  resolve();
  if (nextFree != NULL) nextFree(p); /* NULL only while dlsym runs: the block is left */
}

/* Reads and writes. */

static ssize_t faultyRead(int fd, void* buffer, size_t count, size_t bufferLength, int checked) {
  resolve();
  if (shouldFail(KIND_READ, fd)) {
    if (faultMode == MODE_SHORT || faultMode == MODE_ZERO || faultMode == MODE_NULL) {
      if (count >= 2) {
        ++faults;
        count /= 2;
      }
    } else {
      return failWithErrno();
    }
  }
  return checked ? nextReadChk(fd, buffer, count, bufferLength) : nextRead(fd, buffer, count);
}

ssize_t read(int fd, void* buffer, size_t count) {
  return faultyRead(fd, buffer, count, 0, 0);
}

/* NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming) */
ssize_t __read_chk(int fd, void* buffer, size_t count, size_t bufferLength) {
  return faultyRead(fd, buffer, count, bufferLength, 1);
}

ssize_t write(int fd, const void* buffer, size_t count) {
  resolve();
  if (shouldFail(KIND_WRITE, fd)) {
    if (faultMode == MODE_ZERO) {
      ++faults;
      return 0;
    }
    if (faultMode == MODE_SHORT || faultMode == MODE_NULL) {
      if (count >= 2) {
        ++faults;
        count /= 2;
      }
    } else {
      return failWithErrno();
    }
  }
  return nextWrite(fd, buffer, count);
}

/* Opens. The mode argument is there only when the flags ask for one. */

static int wantsMode(int flags) {
#ifdef O_TMPFILE
  if ((flags & O_TMPFILE) == O_TMPFILE) return 1;
#endif
  return (flags & O_CREAT) != 0;
}

#define FAULTY_OPEN(name, next)                            \
  int name(const char* path, int flags, ...) {             \
    mode_t mode = 0;                                       \
    if (wantsMode(flags)) {                                \
      va_list args;                                        \
      va_start(args, flags);                               \
      mode = (mode_t)va_arg(args, int);                    \
      va_end(args);                                        \
    }                                                      \
    resolve();                                             \
    if (shouldFail(KIND_OPEN, -1)) return failWithErrno(); \
    return next(path, flags, mode);                        \
  }

#define FAULTY_OPENAT(name, next)                          \
  int name(int dir, const char* path, int flags, ...) {    \
    mode_t mode = 0;                                       \
    if (wantsMode(flags)) {                                \
      va_list args;                                        \
      va_start(args, flags);                               \
      mode = (mode_t)va_arg(args, int);                    \
      va_end(args);                                        \
    }                                                      \
    resolve();                                             \
    if (shouldFail(KIND_OPEN, -1)) return failWithErrno(); \
    return next(dir, path, flags, mode);                   \
  }

FAULTY_OPEN(open, nextOpen)
FAULTY_OPEN(open64, nextOpen64)
FAULTY_OPENAT(openat, nextOpenat)
FAULTY_OPENAT(openat64, nextOpenat64)

/* NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming) */
int __open_2(const char* path, int flags) {
  resolve();
  if (shouldFail(KIND_OPEN, -1)) return failWithErrno();
  return nextOpen2(path, flags);
}

/* NOLINTNEXTLINE(bugprone-reserved-identifier,readability-identifier-naming) */
int __open64_2(const char* path, int flags) {
  resolve();
  if (shouldFail(KIND_OPEN, -1)) return failWithErrno();
  return nextOpen64_2(path, flags);
}

DIR* opendir(const char* path) {
  resolve();
  if (shouldFail(KIND_OPEN, -1)) {
    failWithErrno();
    return NULL;
  }
  return nextOpendir(path);
}
