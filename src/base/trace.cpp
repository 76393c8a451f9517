// The trace writer: a file opened for appending at the first line, flushed after each so
// a test reading it while the program runs sees every line so far.
#include "base/trace.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace quorbel {
namespace {

struct Trace {
    std::mutex lock;
    std::FILE* file = nullptr;
    bool decided = false;  // the environment was looked at
};

Trace& trace() {
    static Trace t;
    return t;
}

// Under the lock.
void decide(Trace& t) {
    if (t.decided) return;
    t.decided = true;
    const char* path = std::getenv(kTraceVariable);
    if (path && *path) t.file = std::fopen(path, "ab");
}

}  // namespace

int traceOn() {
    Trace& t = trace();
    std::lock_guard<std::mutex> hold(t.lock);
    decide(t);
    return t.file ? 1 : 0;
}

void traceLine(const char* format, ...) {
    Trace& t = trace();
    std::lock_guard<std::mutex> hold(t.lock);
    decide(t);
    if (!t.file) return;
    std::va_list args;
    va_start(args, format);
    std::vfprintf(t.file, format, args);
    va_end(args);
    std::fputc('\n', t.file);
    std::fflush(t.file);
}

void setTraceFile(const char* path) {
    Trace& t = trace();
    std::lock_guard<std::mutex> hold(t.lock);
    t.decided = true;
    if (t.file) std::fclose(t.file);
    t.file = path && *path ? std::fopen(path, "ab") : nullptr;
}

}  // namespace quorbel
