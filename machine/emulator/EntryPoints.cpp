// The entry points of the emulated core: each resets or drives the parts
// below the frame and turns a firmware error into its code.
#include "machine/emulator/Bits.h"
#include "machine/emulator/Config.h"
#include "machine/emulator/Frame.h"
#include "machine/emulator/Motion.h"
#include "machine/emulator/Substitutes.h"
#include "machine/emulator/Velocity.h"

namespace emu {

// The quality set through duz_setQuality, the callbacks, the installed runner and the segment
// budget are not reset here, so a caller may set them before the run. Only the two steps inside
// the try block can turn a firmware error into a return value.
int emulator_init()
{
    // Everything a run can change starts fresh, so that an estimate never
    // depends on the run before it.
    resetMotionState();
    resetTime();
    UpdateEncoders(0, 0, 0);
    ZeroPosition = Point {};
    SizeVector = Point {};
    counters = Counters {};
    // Cleared so that emulator_status does not report an error left by an earlier run.
    ex_line = 0;
    ex_last = 0;
    missDetectionFlag = false;
    allowServoingFlag = true;
    dryrun = false;
    measureOnly = false;
    DUZCommand = 0;
    resetFrame();
    currBit = Bit_t {};
    Bit_t::resetVolumeCache();
    Bit_t::_tempMaxPass = 0.0f;
    Bit_t::_zSurfaceDiff = 0;
    resetVelArray();
    Settings::reset();
    config = machine_config {};
    front_enc_per_in = 0;
    back_enc_per_in = 0;
    if (ProjectRunner* runner = projectRunner())
        runner->reset();
    try {
        // Has to stay after the blanking of config above, which would wipe whatever is loaded into
        // it.
        LoadConfig(true);
        MotionInit();
    } catch (const FirmwareError& e) {
        return e.code;
    }
    return 0;
}

int emulator_run(const void* image, int length)
{
    try {
        // The image is not copied, so the caller's bytes must stay alive and unchanged while the
        // core reads through codeptr.
        codeptr = static_cast<const u8*>(image);
        codelen = length;
        ProjectRunner* runner = projectRunner();
        if (!runner)
            return 0;
        return runner->run(codeptr, length);
    } catch (const FirmwareError& e) {
        // exthrow replaces code 0 with 1, so a caught error cannot be mistaken for success.
        return e.code;
    }
}

void emulator_status(em_status* status)
{
    if (!status)
        return;
    status->moves = counters.totMoves;
    status->sqrts = counters.sqrts;
    status->points = wadd(counters.totPointsRaster, counters.totPointsVector);
    // The quality is read at the moment of this call, so changing it after a run changes the
    // estimate for the same counters.
    status->seconds = estimateSeconds(
        counters.totPointsRaster, counters.totPointsVector, counters.bitChanges, userQuality);
    status->errorCode = ex_last;
    status->errorLine = ex_line;
}

int emulator_enable()
{
    try {
        if (traj->halted)
            traj->enable();
    } catch (const FirmwareError& e) {
        return e.code;
    }
    return 0;
}

int emulator_flush()
{
    try {
        MotionFlush(true);
    } catch (const FirmwareError& e) {
        return e.code;
    }
    return 0;
}

int emulator_halt()
{
    try {
        traj->halt(false);
    } catch (const FirmwareError& e) {
        return e.code;
    }
    return 0;
}

int emulator_movep(int x, int y, int z, float velocity)
{
    try {
        // The velocity is scaled by 256 with a half added before conversion: 1.5 reaches ftoi as
        // 384.5.
        MoveToPointP(Point {x, y, z}, ftoi(velocity * 256.0f + 0.5f));
    } catch (const FirmwareError& e) {
        return e.code;
    }
    return 0;
}

} // namespace emu

void duz_setQuality(short quality)
{
    emu::userQuality = quality;
}

int duz_emulate(const QByteArray& program, double* seconds)
{
    // A null array becomes a null pointer, while an empty but non-null one keeps its pointer with
    // size 0, so a runner can tell them apart.
    return duz_emulateBytes(
        program.isNull() ? nullptr : reinterpret_cast<const uint8_t*>(program.constData()),
        static_cast<size_t>(program.size()), seconds);
}

int duz_emulateBytes(const uint8_t* data, size_t size, double* seconds)
{
    emu::emulator_init();
    // The core counts lengths in an int: a larger program is cut there.
    const int length = size > static_cast<size_t>(INT32_MAX) ? INT32_MAX : static_cast<int>(size);
    const int r = emu::emulator_run(data, length);
    emu::em_status status;
    emu::emulator_status(&status);
    // On a nonzero result the caller's variable keeps its old value.
    if (r == 0 && seconds)
        *seconds = static_cast<double>(status.seconds);
    return r;
}
