#pragma once
// The frame of the emulated control core: entry points, the single error
// exit, the callback slots, the run counters and the time estimate.
//
// The core keeps its state at namespace level, as the machine does; it is
// single-threaded and not reentrant. Every failure inside the core raises a
// FirmwareError that only the emulator entry points catch.
#include "machine/emulator/Types.h"
#include <QByteArray>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

namespace emu {

// The error exit: a firmware error code with the location number it was
// raised at. Thrown only by exthrow, caught only by the entry points.
struct FirmwareError
{
    int code;
    int line;
};

enum em_callback {
    EM_CB_ERROR = 0,
    EM_CB_INPOINT = 1,
    EM_CB_OUTPOINT = 2,
    EM_CB_DISPLAY = 3,
    EM_CB_COUNT = 4
};

using em_fn = void (*)();
using em_error_fn = void (*)(int code, int line);
using em_inpoint_fn = void (*)(int x, int y, int z, float velocity);
using em_outpoint_fn = void (*)(int x, int y, int z);
using em_display_fn = void (*)(int row, int column, const char* text);

struct em_status
{
    int points = 0;
    int moves = 0;
    int sqrts = 0;
    float seconds = 0.0f;
    int errorCode = 0;
    int errorLine = 0;
};

// The run counters, zeroed together by emulator_init.
struct Counters
{
    i32 sqrts = 0;
    i32 totMoves = 0;
    i32 totPointsVector = 0;
    i32 totPointsRaster = 0;
    i32 bitChanges = 0;
};
extern Counters counters;
inline void bump(i32& counter)
{
    counter = wadd(counter, 1);
}

extern int ex_last;
extern int ex_line;
extern int codelen;
extern const u8* codeptr;
extern i16 userQuality;
extern i16 currQuality;
extern i8 DUZCommand;
extern bool allowServoingFlag;
extern bool missDetectionFlag;
extern bool dryrun;
extern bool measureOnly;
extern int (*rel_printf)(const char* format, ...);
int emu_printf(const char* format, ...);

// The part of the core that reads and executes a cut program. The frame
// calls reset() from emulator_init, so that nothing of a previous run (board
// origin and scales, project state) leaks into the next, and run() from
// emulator_run. Without an installed runner a run executes nothing and
// succeeds.
class ProjectRunner
{
public:
    virtual ~ProjectRunner() = default;
    virtual void reset() = 0;
    // Interprets and executes the program; returns 0 or a result code.
    // image is null when the caller's byte array has no data.
    virtual int run(const u8* image, int length) = 0;
};
// Installs the runner (not owned); returns the previous one.
ProjectRunner* setProjectRunner(ProjectRunner* runner);
ProjectRunner* projectRunner();

// Entry points: each returns 0 or the code of an error raised inside it.
int emulator_init();
int emulator_run(const void* image, int length);
void emulator_status(em_status* status);
em_fn emulator_callback(em_callback slot, em_fn fn);
int emulator_enable();
int emulator_flush();
int emulator_halt();
int emulator_movep(int x, int y, int z, float velocity);

// A bound on the trajectory segments one run may plan, for a caller that must
// not wait on a program of any length (the fuzz harness); 0, the default, is
// none. A run that reaches it ends with segmentBudgetSpent.
constexpr int segmentBudgetSpent = 0x7F00;
void setSegmentBudget(i64 segments);
// Counts one planned segment against the bound.
void spendSegment();
// Forgets the frame's part of a run: the segments planned and the warnings.
void resetFrame();

// Typed access to the callback slots (empty slots are skipped).
void callError(int code, int line);
void callInPoint(int x, int y, int z, float velocity);
void callOutPoint(int x, int y, int z);
void callDisplay(int row, int column, const char* text);

// Error machinery.
[[noreturn]] void exthrow(int code, int line);
enum errorCode_enum : int {};
void duzError(int code, int detail);
void duzError(errorCode_enum code, int detail);
[[noreturn]] void ui_getSelect(
    const char* prompt, int first, int count, const char* const* choices = nullptr);
[[noreturn]] void ui_error(const char* a, const char* b);
[[noreturn]] void AbortRetry(const char* text);
[[noreturn]] void choice_prompt(const char* prompt, const char* choice1, const char* choice2);
[[noreturn]] void abort_project();
struct _exbuf
{
};
void expush(_exbuf* buf);
void expop(_exbuf* buf);
void _trace(i16 level, i16 channel, const char* format, ...);
int checkpointCB();
int caller(i16 value);

// Warnings of the current run ("EMULATOR: ..."), oldest first; cleared by
// emulator_init. Each is also written to the program's debug log.
const std::vector<std::string>& warnings();
void warn(const std::string& text);

// Diagnostic capture of the program bytes read and the ticks emitted.
class LogCapture
{
public:
    explicit LogCapture(int n);
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    bool isOpen() const { return in_ && out_; }
    void logData(const void* data, int length, bool output = false);
    void logInt(int value, bool output = true);
    void logPoint(int x, int y, int z);
    static LogCapture* instance;
    static int nextLogId;

private:
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

// The estimate from the counters, in float, exactly as the machine's
// formula: raster ticks with the quality factor, vector ticks with 1.08,
// 45 s per bit change.
float estimateSeconds(i32 rasterPoints, i32 vectorPoints, i32 bitChanges, i16 quality);

} // namespace emu

// The designer's two entry points.
void duz_setQuality(short quality);
int duz_emulate(const QByteArray& program, double* seconds);
// The same for a program given as a pointer and a size (null data: no
// program), read in place.
int duz_emulateBytes(const uint8_t* data, size_t size, double* seconds);
