/*
 * Holds the state shared by the emulated core and the services its other parts call to report,
 * fail, log and count. Prompts and fatal errors all end in exthrow, which records the error, tells
 * the callback and throws to the entry point, while duzError and warn only add to the warning list
 * and return. Callbacks, runner and segment budget stay until replaced; resetFrame clears only the
 * warnings and the segment count.
 */
#include "machine/emulator/Frame.h"
#include <QtGlobal>
#include <bit>
#include <cstdarg>

namespace emu {

Counters counters;
int ex_last = 0;
int ex_line = 0;
int codelen = 0;
const u8* codeptr = nullptr;
i16 userQuality = 0;
i16 currQuality = 2;
i8 DUZCommand = 0;
bool allowServoingFlag = true;
bool missDetectionFlag = false;
bool dryrun = false;
bool measureOnly = false;

int emu_printf(const char*, ...)
{
    return 0;
}
int (*rel_printf)(const char* format, ...) = emu_printf;

namespace {
// Each slot stores its function under one generic pointer type, and the call helpers cast it back.
// A function must therefore have exactly the signature of its slot, since calling it through
// another type is undefined.
em_fn g_cb[EM_CB_COUNT] = {};
ProjectRunner* g_runner = nullptr;
std::vector<std::string> g_warnings;

constexpr float kTick = std::bit_cast<float>(0x3a7fda40u); // 0.000976
constexpr float kQ1 = std::bit_cast<float>(0x3f895810u); // 1.073
constexpr float kQ2 = std::bit_cast<float>(0x3f8c49bau); // 1.096
constexpr float kQ3 = std::bit_cast<float>(0x3f89ba5eu); // 1.076
constexpr float kQ4 = std::bit_cast<float>(0x3f818937u); // 1.012
constexpr float kVector = std::bit_cast<float>(0x3f8a3d71u); // 1.08
} // namespace

ProjectRunner* setProjectRunner(ProjectRunner* runner)
{
    ProjectRunner* old = g_runner;
    g_runner = runner;
    return old;
}

ProjectRunner* projectRunner()
{
    return g_runner;
}

// ---- callbacks ---------------------------------------------------------------

em_fn emulator_callback(em_callback slot, em_fn fn)
{
    // The null returned for a bad slot looks the same as the null returned for a slot that was
    // empty.
    if (slot < 0 || slot >= EM_CB_COUNT)
        return nullptr;
    em_fn old = g_cb[slot];
    g_cb[slot] = fn;
    return old;
}

void callError(int code, int line)
{
    if (g_cb[EM_CB_ERROR])
        reinterpret_cast<em_error_fn>(g_cb[EM_CB_ERROR])(code, line);
}

void callInPoint(int x, int y, int z, float velocity)
{
    if (g_cb[EM_CB_INPOINT])
        reinterpret_cast<em_inpoint_fn>(g_cb[EM_CB_INPOINT])(x, y, z, velocity);
}

void callOutPoint(int x, int y, int z)
{
    if (g_cb[EM_CB_OUTPOINT])
        reinterpret_cast<em_outpoint_fn>(g_cb[EM_CB_OUTPOINT])(x, y, z);
}

void callDisplay(int row, int column, const char* text)
{
    if (g_cb[EM_CB_DISPLAY])
        reinterpret_cast<em_display_fn>(g_cb[EM_CB_DISPLAY])(row, column, text);
}

// ---- warnings and errors -------------------------------------------------------

const std::vector<std::string>& warnings()
{
    return g_warnings;
}

void warn(const std::string& text)
{
    g_warnings.push_back(text);
    qWarning("%s", text.c_str());
}

void exthrow(int code, int line)
{
    // Recorded before the callback runs, so the callback can already read ex_last and ex_line. It
    // runs before the stack unwinds and receives the code as given, even when 0 is stored and
    // thrown as 1.
    ex_last = code == 0 ? 1 : code;
    ex_line = line;
    callError(code, line);
    throw FirmwareError {code == 0 ? 1 : code, line};
}

void duzError(int code, int detail)
{
    char text[64];
    std::snprintf(text, sizeof text, "EMULATOR: duzError(%d,%d)", code, detail);
    warn(text);
}

void duzError(errorCode_enum code, int detail)
{
    // The cast selects the int overload; without it this function would call itself forever.
    duzError(static_cast<int>(code), detail);
}

// Nobody can answer a prompt here, so it is logged as a warning and ends the run with code 0x3000.
// Callers rely on it not returning: AbortRetry has no return after its null case.
void ui_getSelect(const char* prompt, int first, int count, const char* const*)
{
    const std::string p = prompt ? prompt : "";
    std::string text = "EMULATOR: called to ui_getSelect(\"" + p + "\"," + std::to_string(first) + ","
        + std::to_string(count) + ")";
    warn(text);
    exthrow(0x3000, 388);
}

void ui_error(const char*, const char*)
{
    exthrow(0x2000, 395);
}

void AbortRetry(const char* text)
{
    static const char* const choices[2] = {"Retry", "Abort"};
    if (!text) {
        ui_getSelect("^Abort, Retry", 0, 2, choices);
    }
    char prompt[64];
    // Pads short text on the left to 24 characters, so a 3-letter text gets 21 spaces. Longer text
    // is not cut by the width, only by the buffer, at 63 characters in all.
    std::snprintf(prompt, sizeof prompt, "^%24s", text);
    ui_getSelect(prompt, 0, 2, choices);
}

void choice_prompt(const char* prompt, const char* choice1, const char* choice2)
{
    const char* const choices[2] = {choice1, choice2};
    ui_getSelect(prompt, 0, 2, choices);
}

void abort_project()
{
    static const char* const choices[2] = {"Yes", "No"};
    ui_getSelect("^Abort Project?", 0, 2, choices);
}

void expush(_exbuf*) { }
void expop(_exbuf*) { }

void _trace(i16 level, i16, const char* format, ...)
{
    // Only level 1 prints; other levels and a null format are dropped before the arguments are
    // touched.
    if (level != 1 || !format)
        return;
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::printf("\n");
}

int checkpointCB()
{
    return 0;
}
int caller(i16)
{
    return 0;
}

// ---- log capture -----------------------------------------------------------------

LogCapture* LogCapture::instance = nullptr;
int LogCapture::nextLogId = 1;

// Opening with "wb" empties existing files of the same number. Either open may fail and leave a
// null handle, which logData and the destructor skip.
LogCapture::LogCapture(int n)
{
    char name[32];
    std::snprintf(name, sizeof name, "input%d.dat", n);
    in_ = std::fopen(name, "wb");
    std::snprintf(name, sizeof name, "output%d.dat", n);
    out_ = std::fopen(name, "wb");
}

LogCapture::~LogCapture()
{
    // Keeps the shared pointer from dangling when the registered capture is destroyed.
    if (instance == this)
        instance = nullptr;
    if (in_)
        std::fclose(in_);
    if (out_)
        std::fclose(out_);
}

void LogCapture::logData(const void* data, int length, bool output)
{
    FILE* f = output ? out_ : in_;
    // The length test also keeps a negative value from turning into a huge size_t.
    if (f && data && length > 0)
        std::fwrite(data, 1, static_cast<size_t>(length), f);
}

void LogCapture::logInt(int value, bool output)
{
    // Written high byte first whatever the host's byte order: 258 becomes 00 00 01 02. Going
    // through u32 gives negative values their two's complement bytes, so -2 becomes FF FF FF FE.
    const u32 v = static_cast<u32>(value);
    const u8 b[4]
        = {static_cast<u8>(v >> 24), static_cast<u8>(v >> 16), static_cast<u8>(v >> 8), static_cast<u8>(v)};
    logData(b, 4, output);
}

void LogCapture::logPoint(int x, int y, int z)
{
    logInt(x, true);
    logInt(y, true);
    logInt(z, true);
}

// ---- the bound on a run and its estimate ---------------------------------------

namespace {
i64 g_segmentBudget = 0;
i64 g_segmentsPlanned = 0;
} // namespace

void setSegmentBudget(i64 segments)
{
    g_segmentBudget = segments;
}

void spendSegment()
{
    // Counts first and compares after, so a budget of 3 lets three segments pass and the fourth
    // throws. With no budget the counter does not move.
    if (g_segmentBudget > 0 && ++g_segmentsPlanned > g_segmentBudget)
        exthrow(segmentBudgetSpent, 0);
}

void resetFrame()
{
    g_segmentsPlanned = 0;
    g_warnings.clear();
}

float estimateSeconds(i32 rasterPoints, i32 vectorPoints, i32 bitChanges, i16 quality)
{
    // For 1000 raster points, 1000 vector points, one bit change and quality 2: 0.976 x 1.096 +
    // 0.976 x 1.08 + 45 gives about 47.12 seconds. Keep the order of operations, because
    // regrouping float arithmetic can change the last digits.
    float t = static_cast<float>(rasterPoints) * kTick;
    switch (quality) {
    case 1:
        t = t * kQ1;
        break;
    case 2:
        t = t * kQ2;
        break;
    case 3:
        t = t * kQ3;
        break;
    case 4:
        t = t * kQ4;
        break;
    // Any quality outside 1 to 4, including the initial 0, leaves the raster time unscaled.
    default:
        break;
    }
    const float v = static_cast<float>(vectorPoints) * kTick;
    t = v * kVector + t;
    return static_cast<float>(wmul(45, bitChanges)) + t;
}

} // namespace emu
