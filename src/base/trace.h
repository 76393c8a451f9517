// The test trace: when the environment variable QUORBEL_TRACE names a file (or a test
// calls setTraceFile), one line is appended to it for every event worth checking from
// outside: each engine command posted, each engine notification handled. Without either
// nothing is written and each call costs one test of a flag.
//
// Threads: any; lines are written whole, in the order the calls take the lock.
#pragma once

namespace quorbel {

inline constexpr char kTraceVariable[] = "QUORBEL_TRACE";

// 1 when lines are being written.
int traceOn();
// printf-style; the line end is added. Each call takes a lock: fine for the handful of
// events a second it serves.
void traceLine(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
// Starts (path) or stops (nullptr) the trace, whatever the environment said.
void setTraceFile(const char* path);

}  // namespace quorbel
