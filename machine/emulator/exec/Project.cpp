/*
 * Executes a cut program command by command. executeProject reads through the shared project
 * object and dispatches on the command number. Header and bit entry commands fill the board fields
 * and the bit list; execLoadWood then steps through states that settle size, scale and origin. The
 * raster, vector, drill, keyhole and edge handlers turn program cells into encoder counts from
 * those values and call the carving routines. A handler returns 0 or an error code that ends the
 * run, while aborts and questions leave it directly. The runner at the end connects all this to
 * the emulator.
 */
#include "machine/emulator/exec/Project.h"
#include "machine/emulator/Config.h"
#include "machine/emulator/Frame.h"
#include "machine/emulator/Motion.h"
#include "machine/emulator/Substitutes.h"
#include "machine/emulator/Velocity.h"
#include "machine/emulator/exec/Carve.h"
#include <algorithm>
#include <cmath>
#include <cstdio>

namespace emu {

// Offsets in encoder counts from ZeroPosition to the project's origin. Program x is subtracted
// from it and program y is added.
i32 originX = 0, originY = 0;
i32 sizeX = 0, sizeY = 0;
float scaleX = 1.0f, scaleY = 1.0f;
// True until a bit with depthRef has fixed the cut depth; after that, later bits cannot replace it
// by this route.
bool CutDepthFlag = true;
bool forceAutojig = false;
u8 DUZMode = 0;
bool haveFullDepthRaster = false;
Bit_t carvingBit;
ProjectMenu pm;

i32 cpi(int axis)
{
    return config.encPerInch[axis];
}

float ipc(int axis)
{
    return config.inchPerEnc[axis];
}

i32 cpiTimes(int axis, float f)
{
    return ftoi(static_cast<float>(config.encPerInch[axis]) * f);
}

namespace {

// The sub-use table: the bit-type mask a bit entry's use asks for.
constexpr u32 sub2intent[13] = {0, 1, 0x10, 0x3C2E, 0x80003C2E, 0x20, 0x200, 0x90, 0x40, 8, 0x10, 0x4000, 0};

// A position across (Y) or along (X) from program cells.
i32 cellsToX(i32 cells, float scale, u16 resolution)
{
    // Cells over resolution are inches: 150 cells at resolution 300 and scale 1 are half an inch
    // of counts. The callers reject a resolution of 0 beforehand.
    return ftoi(
        static_cast<float>(cells) * scale / static_cast<float>(resolution) * static_cast<float>(cpi(AXIS_X)));
}
i32 cellsToY(i32 cells, float scale, u16 resolution)
{
    return ftoi(
        static_cast<float>(cells) * scale / static_cast<float>(resolution) * static_cast<float>(cpi(AXIS_Y)));
}

void show(const char* text)
{
    LCD_putstr(0, 0, text);
}

// The scaling question; conditions it does not know are a firmware error.
int promptScale(u32 condition, float projectSize, float boardSize)
{
    // The bits come from doWidth and doLength: 1 too short, 2 too long, 0x10 too narrow, 0x20 too
    // wide. A fitting board, or one with excess in a single direction, continues without a
    // question.
    switch (condition) {
    case 0:
    case 2:
    case 0x20:
        return 0;
    case 1:
    case 0x10:
    case 0x21:
    case 0x22: {
        char prompt[64];
        std::snprintf(prompt, sizeof prompt, "^%s %7.3f/%7.3f", "Size", static_cast<double>(projectSize),
            static_cast<double>(boardSize));
        static const char* const choices[4]
            = {"Scale To Board", "Keep Original Size", "Ignore Scaling", "Load New Board"};
        // The question ends the run, so control does not reach the default case below.
        ui_getSelect(prompt, 0, 4, choices);
    }
    default:
        exthrow(12, 157);
    }
}

} // namespace

// Scales, origin, bit list and reader live in globals that outlast a run. They go back to their
// start values here so that the next program does not inherit the last board.
void resetExecutionState()
{
    originX = originY = 0;
    sizeX = sizeY = 0;
    scaleX = scaleY = 1.0f;
    CutDepthFlag = true;
    forceAutojig = false;
    DUZMode = 0;
    haveFullDepthRaster = false;
    carvingBit = Bit_t {};
    pm = ProjectMenu {};
    ProjectNew::resetShared();
    project.initialize(nullptr);
    pattern = RasterRecord {};
    resetVectorState();
    Keyhole::_error = 0;
    Keyhole::_exit = Point {};
    Keyhole::_exitSet = false;
}

// Zero has a meaning in two of these fields: a cutDepth of 0 is filled in later by the handlers
// that need it, and a resolution of 0 lets an older load command define the board.
void ProjectMenu::initProject()
{
    for (float& m : margin)
        m = 0;
    cutDepth = 0;
    autojigAlong = autojigAcross = false;
    cutToSize = 0;
    smallAllowance = 0;
    resolution = 0;
    menuMode = 0;
}

void ProjectMenu::prepareRun()
{
    initProject();
    CutDepthFlag = true;
}

int ProjectMenu::executeProject(FileUtil& file)
{
    // A failed open returns before the servoing flag is touched, so there is nothing to restore.
    int r = project.open(file, false);
    if (r != 0) {
        duzError(r, 0);
        return r;
    }
    const bool servo = allowServoingFlag;
    allowServoingFlag = true;
    int result = 0;
    for (;;) {
        int c = 0;
        const int h = project.PeekCommand(c);
        if (h == 53) {
            // The end of the data without an end command: the program ran.
            duzError(9, 0);
            // result stays 0, so the caller sees success while the error record holds 9.
            break;
        }
        if (h != 0) {
            result = h;
            duzError(h, 0);
            break;
        }
        // Repeated before each command, so a quality chosen by the user outranks one set by the
        // program.
        if (userQuality != 0)
            currQuality = userQuality;
        command_type cmd;
        r = project.ParseCommand(cmd);
        if (r != 0) {
            result = r;
            duzError(r, 0);
            break;
        }
        // A rotary board takes no cut-out vectors, edge routs, drill holes or keyholes. The test
        // comes after ParseCommand so that the reader has already consumed the skipped command.
        if ((kind & 0x40) && (c == 6 || c == 9 || c == 10 || c == 14))
            continue;
        DUZCommand = c == 255 ? static_cast<i8>(-1) : static_cast<i8>(c);
        switch (c) {
        case 1:
            r = execLoadBit(cmd);
            break;
        case 2:
        case 15:
            // From version 5 on, the board header has described the board, and its values replace
            // those of the load command when the resolutions match. In older programs the first
            // load command describes the board itself.
            if (cmd.version >= 5) {
                if (cmd.loadWood.resolution == resolution) {
                    cmd.loadWood.thickness = thickness;
                    cmd.loadWood.across = across;
                    cmd.loadWood.along = along;
                    cmd.loadWood.kind = kind;
                    cmd.loadWood.flag6 = (flags & 0x40) != 0;
                }
            } else if (resolution == 0) {
                resolution = cmd.loadWood.resolution;
                thickness = cmd.loadWood.thickness;
                across = cmd.loadWood.across;
                along = cmd.loadWood.along;
                kind = cmd.loadWood.kind;
            }
            if (c == 15)
                cmd.loadWood.turned = false; // a carve-on-scan board loads as its first face
            r = execLoadWood(cmd.loadWood, false);
            break;
        case 3:
            r = execRaster(cmd);
            break;
        case 4:
            carvingVectors = static_cast<i16>(carvingVectors - 1);
            r = execVector(project, cmd, false);
            break;
        case 6:
            r = execVector(project, cmd, true);
            break;
        case 7:
            r = cmd.info.version >= 9 ? 25 : 0;
            break;
        case 8:
            // Only 1 to 4 are accepted, even when the user's quality will be used instead.
            if (cmd.quality.quality < 1 || cmd.quality.quality > 4)
                r = 26;
            else
                currQuality = userQuality != 0 ? userQuality : static_cast<i16>(cmd.quality.quality);
            break;
        case 9:
            r = execEdgeRout(cmd);
            break;
        case 10:
            r = execDrillhole(cmd);
            break;
        case 11:
            r = execBitHeader(cmd);
            break;
        case 12:
            r = execBitEntry(cmd);
            break;
        case 13:
            r = execBoardHeader(cmd);
            break;
        case 14:
            r = execKeyhole(cmd);
            break;
        case 255:
            r = 0;
            break;
        default:
            r = 27;
            break;
        }
        if (r != 0) {
            result = r;
            duzError(r, 0);
            break;
        }
        if (c == 255)
            break;
    }
    // Reached after errors as well as after a normal end. The move home runs with servoing
    // allowed, and only then does the caller's setting come back.
    project.close();
    allowServoingFlag = true;
    MoveToHome();
    allowServoingFlag = servo;
    return result;
}

// An index equal to bitCnt is accepted, since execBitHeader clears one entry beyond the count.
int ProjectMenu::execLoadBit(const command_type& c)
{
    const int i = c.loadBit.index;
    if (i > 18 || i > ProjectNew::bitCnt)
        return 22;
    if (!Prompt4Bit(ProjectNew::bitList[i]))
        abort_project();
    return 0;
}

int ProjectMenu::execBoardHeader(const command_type& c)
{
    const board_hdr_cmd_type& h = c.boardHeader;
    if (h.resolution == 0)
        return 23;
    resolution = h.resolution;
    thickness = h.thickness;
    across = h.across;
    along = h.along;
    kind = h.kind;
    flags = h.flags;
    // The face count sits in the bits from 13 up: flags of 0x4000 give 2.
    faces = static_cast<u16>(h.flags >> 13);
    deepTop = h.deepTop;
    deepBack = h.deepBack;
    if (kind == 0x40) {
        CalcConfig(true);
        DUZMode = 2;
    } else {
        CalcConfig(false);
        DUZMode = kind == 0x20 ? 1 : 0;
    }
    return 0;
}

// More than 18 bits also sets the count to 0, so later bit entries fail their index test.
// Otherwise entries 0 to n are cleared: a count of 3 clears four.
int ProjectMenu::execBitHeader(const command_type& c)
{
    const int n = c.bitHeader.count;
    if (n > 18) {
        ProjectNew::bitCnt = 0;
        return 66;
    }
    ProjectNew::bitCnt = n;
    for (int i = 0; i <= n; ++i)
        ProjectNew::bitList[i] = Bit_t {};
    return 0;
}

// Gets the bit for one list entry loaded and records its height. The last entry also completes the
// heights of the whole list and may settle the cut depth.
int ProjectMenu::execBitEntry(const command_type& c)
{
    const bit_entry_cmd_type& e = c.bitEntry;
    const int i = e.index;
    if (i >= ProjectNew::bitCnt)
        return 20;
    if (e.use > 12)
        return 21;
    u32 mask = sub2intent[e.use];
    u32 code = e.code;
    // Uses 2 and 10 map to the mask 0x10; an entry without a code of its own then asks for code
    // 0x10.
    if (mask == 0x10 && code == 0)
        code = 0x10;
    if (!(kind & 0x20) && !(kind & 0x40))
        ProjectNew::bitList[i].zSurfacePosition = 0;
    if (!Prompt4Bit(ProjectNew::bitList[i], i, code, e.radius, mask, e.minRadius, e.maxRadius, e.maxDepth))
        abort_project();
    if (currBit.zSurfacePosition == 0) {
        // The zero height moves by 1.43 inches less half the board's thickness. For a board 0.5
        // thick that is 1.18 inches of counts.
        if (kind & 0x20)
            ZeroPosition.z
                = wadd(ZeroPosition.z, wsub(cpiTimes(AXIS_Z, 1.43f), cpiTimes(AXIS_Z, 0.5f * thickness)));
        if (i <= 17)
            ProjectNew::bitList[i] = currBit;
    }
    // Surface heights are derived for the whole list in one go, from each bit's sensor position
    // and the shared difference.
    if (i == ProjectNew::bitCnt - 1) {
        for (Bit_t& b : ProjectNew::bitList)
            b.zSurfacePosition = static_cast<u16>(b.zSensorPosition + Bit_t::_zSurfaceDiff);
    }
    if ((kind & 0x20) || (kind & 0x40))
        return 0;
    const Bit_t& entry = ProjectNew::bitList[i];
    // The depth is settled here only if the program goes deep: flag 0x40, a full-depth raster, or
    // more than half an inch on either face.
    if ((entry.depthRef || i == ProjectNew::bitCnt - 1)
        && ((flags & 0x40) || haveFullDepthRaster || deepTop > 0.5f || deepBack > 0.5f)) {
        // The first bit with depthRef sets the depth even over an earlier value. Any other
        // qualifying entry fills it only while it is still 0.
        if (CutDepthFlag && entry.depthRef) {
            cutDepth = thickness;
            CutDepthFlag = false;
            SizeVector.z = cpiTimes(AXIS_Z, thickness);
        } else if (cutDepth == 0.0f) {
            cutDepth = thickness;
            SizeVector.z = cpiTimes(AXIS_Z, thickness);
        }
    }
    return 0;
}

// Converts the raster's position, size and base level into counts and passes them to
// CarveRasterPattern. Lines run along X and samples across Y.
int ProjectMenu::execRaster(const command_type& c)
{
    const raster_cmd_type& r = c.raster;
    const u16 R = r.resolution;
    if (R == 0)
        return 23;
    const float fr = static_cast<float>(R);
    Point start;
    start.x = wsub(wadd(ZeroPosition.x, originX), cellsToX(r.x, scaleX, R));
    start.y = wadd(wadd(ZeroPosition.y, originY), cellsToY(r.y, scaleY, R));
    // Z grows into the board, so a dry run at -0.5 inch keeps the base level above the surface.
    const float t = dryrun ? -0.5f : static_cast<float>(r.baseLevel) / fr;
    start.z = wadd(ftoi(t * static_cast<float>(cpi(AXIS_Z))), ZeroPosition.z);
    Point surface = ZeroPosition;
    i32 rotaryScale = 256;
    u16 rflags = r.flags;
    if (kind & 0x40) {
        // The circumference reference over the turned diameter: a depth of
        // 0 has no circumference, and the firmware would divide by it.
        if (!(cutDepth > 0.0f))
            return 23;
        surface.z = wadd(surface.z, wsub(cpiTimes(AXIS_Z, 2.125f), SizeVector.z));
        // A fixed-point factor where 256 means 1. A cutDepth of 1.0 gives 8.69 / 6.283 * 256, cut
        // to 354.
        rotaryScale = ftoi(8.69 / (static_cast<double>(cutDepth) * 2.0 * 3.14159265358979) * 256.0);
        start.z = wadd(start.z, cpiTimes(AXIS_Z, 2.125f - thickness));
        rflags |= 0x20;
    }
    Point size;
    size.x = ftoi(scaleX * static_cast<float>(r.lines) / fr * static_cast<float>(cpi(AXIS_X)));
    size.y = ftoi(scaleY * static_cast<float>(r.samples) / fr * static_cast<float>(cpi(AXIS_Y)));
    size.z = ftoi(static_cast<float>(r.depthRange) / fr * static_cast<float>(cpi(AXIS_Z)));
    if (size.z > cpiTimes(AXIS_Z, 2.2f))
        return 24;
    // With 0x20 set, a raster that covers the board also gets 0x40. It may fall short by one cell
    // along and by one inch plus one cell across: at resolution 100, 1199 lines cover a length of
    // 12.
    if ((rflags & 0x20) && ftoi(fr * along) - r.lines <= 1 && ftoi(fr * across) - r.samples - R <= 1)
        rflags |= 0x60;
    return CarveRasterPattern(
        *r.file, rflags, surface, start, size, cpiTimes(AXIS_Z, thickness), rotaryScale);
}

// Builds the list of pass depths, calls CarveVectorPattern once for the path lengths, then once
// per pass. Lead-ins and tab spacing depend on those lengths, so the first call has to come before
// the loop.
int ProjectMenu::execVector(ProjectNew& reader, const command_type& c, bool cutting)
{
    const vector_cmd_type& v = c.vector;
    const u16 F = v.flags;
    const u16 R = v.resolution;
    if (R == 0)
        return 23;
    const float fr = static_cast<float>(R);
    const u16 T = v.tabWord;
    const bool surfaceBytes = (F & 0x400) != 0;
    const bool closed = (F & 0x01) != 0;
    // A closed path counts here even when 0x04 is not set.
    const bool tabs = (F & 0x05) != 0;
    const float average = (F & 0x80) ? (scaleX + scaleY) * 0.5f : 1.0f;
    if (cutting && !(F & 0x08)) {
        if (!Prompt4Bit(BT_CUTTING, false, 0.0f, 99.9f, 0.0f))
            abort_project();
        // Up to version 4 the cut depth is set by the first cutting bit with depthRef.
        if (currBit.depthRef && CutDepthFlag && c.version <= 4) {
            cutDepth = thickness;
            CutDepthFlag = false;
            SizeVector.z = cpiTimes(AXIS_Z, thickness);
        }
    }
    // The program's limit is raised to the carving pass and then held to the cutting pass. With
    // passes of 0.125 and 0.25, a request of 0.5 becomes 0.25 and one of 0.05 becomes 0.125.
    if (F & 0x200)
        Bit_t::_tempMaxPass = std::min(currBit.cuttingPass, std::max(currBit.carvingPass, v.maxPass));
    const bool fast = currBit.id == 22;
    SetSlowMotion(true);

    Point start;
    start.x = wsub(wadd(originX, ZeroPosition.x), cellsToX(v.x, scaleX, R));
    start.y = wadd(wadd(originY, ZeroPosition.y), cellsToY(v.y, scaleY, R));
    start.z = ZeroPosition.z;
    if (dryrun)
        start.z = wsub(start.z, cpiTimes(AXIS_Z, 0.5f));
    if (kind & 0x40)
        start.z = wadd(start.z, ftoi((2.125f - thickness) * static_cast<float>(cpi(AXIS_Z))));

    int passBytes[256] = {};
    int n = 0;
    int first = 0;
    float D = v.depth;
    if (cutting) {
        // Depth still to cut below what pass1 and pass2 account for. Under 0.05 inch the command
        // succeeds without cutting.
        float g = cutDepth - (v.pass1 + v.pass2);
        if (g < 0.05f) {
            SetSlowMotion(false);
            return 0;
        }
        g = std::min(g, currBit.length);
        float p = Bit_t::_tempMaxPass != 0.0f ? Bit_t::_tempMaxPass : currBit.cuttingPass;
        // A pass limit that is zero, negative or NaN would break the division below.
        if (!(p > 0.0f))
            p = 0.06f;
        // Taking off 0.05 stops an exact multiple from adding a pass: 0.75 at 0.25 gives 2.95, so
        // 3 passes. The clamp keeps the count inside passBytes.
        n = std::clamp(ftoi(g / p - 0.05f) + 1, 1, 255);
        // The extra 0.07 inch carries the cut past the underside of the board.
        g += 0.07f;
        D = g;
        const float step = std::max(g / static_cast<float>(n), p);
        first = std::max(1, ftoi((g + v.pass1) * fr + 0.5f));
        for (int i = 0; i < n; ++i) {
            // Each byte is the height left above the final depth, in cells. For g = 0.82, 3 passes
            // and resolution 100 the bytes are 55, 27 and 0.
            g -= step;
            passBytes[i] = std::max(0, ftoi(fr * g + 0.5f));
        }
    } else if (v.passCount > 0 && v.passes) {
        n = v.passCount;
        for (int i = 0; i < n; ++i)
            passBytes[i] = v.passes[i];
    } else {
        float previous = 0.0f;
        while (n < 255) {
            const float d = currBit.getNextCut(previous, D, true);
            // getNextCut may stop advancing, for example at the end of a short bit; without this
            // test the same depth would be listed again and again.
            if (!(d > previous))
                break;
            passBytes[n++] = ftoi((D - d) * fr + 0.5f);
            // Within 0.005 inch of the target counts as reached, so rounding adds no sliver of a
            // pass.
            if (d >= D - 0.005f)
                break;
            previous = d;
        }
    }
    show("Routing Figure...");
    // Bits 6 and 7 of the tab word add sixteenths of an inch: a value of 2 adds 0.125.
    const float tabHeight = v.pass3 + static_cast<float>((T >> 6) & 3) * 0.0625f;
    u32 length = 0, adjusted = 0;
    int r = CarveVectorPattern(*v.file, start, scaleX, scaleY, average, R, 0, 255, true, first,
        static_cast<u16>(0x08 | (surfaceBytes ? 0x80 : 0)), 0, 0, tabHeight, &length, &adjusted);
    if (r != 0)
        return r;
    int N = n;
    // A closed path gets one extra pass at the last depth, or two when it is shorter than 0.6
    // inch.
    if (closed)
        N += length < static_cast<u32>(std::max(cpiTimes(AXIS_X, 0.6f), 0)) ? 2 : 1;
    int previousByte = ftoi(fr * D) & 0xFF;
    i32 tabDistance = 0;
    const i64 l = length;
    for (int j = 0; j < N; ++j) {
        if (j == 0 && cutting && tabs) {
            // Bits 3 to 5 divide 12 inches: a value of 3 puts tabs 3 inches apart. Set in the
            // first pass, the spacing holds for the rest.
            tabDistance = (cpi(AXIS_X) * 12) / (((T >> 3) & 7) + 1);
            const u32 m = T & 7;
            // The low three bits are the least number of tabs. With adjusted = 5000, a distance of
            // 3000 and m = 4, 5000 / 3001 = 1 is too few, so the distance becomes 1251.
            if (m > 0 && adjusted / static_cast<u32>(tabDistance + 1) < m)
                tabDistance = static_cast<i32>(adjusted / m + 1);
        }
        u16 f = 0;
        if (fast)
            f |= 0x300;
        if (cutting)
            f |= 0x40;
        if (closed) {
            f |= 0x02;
            if (j >= 1)
                f |= 0x01;
        }
        // Marks the final depth and the extra passes after it, but not a first pass.
        if (j >= n - 1 && j >= 1 && !(F & 0x80))
            f |= 0x04;
        if (j >= n + 1)
            f |= 0x10;
        if (surfaceBytes)
            f |= 0x80;
        if (kind & 0x40)
            f |= 0x400;
        i32 leadIn = 0;
        if (closed) {
            // Uses 64 bits because doubling the length could overflow 32.
            const i64 twoThirds = (2 * l) / 3;
            // A short path leads in over its whole length, backwards in the last pass. A longer
            // one uses up to 0.5 inch, or up to 0.6 inch negative in its extra pass, bounded by
            // about two thirds of the path.
            if (N == n + 2)
                leadIn = static_cast<i32>(j == N - 1 ? -l : l);
            else if (j == n)
                leadIn = static_cast<i32>(-std::min<i64>(cpiTimes(AXIS_X, 0.6f), twoThirds));
            else
                leadIn = static_cast<i32>(
                    std::min<i64>(cpiTimes(AXIS_X, 0.5f), twoThirds - cpiTimes(AXIS_X, 0.05f)));
        }
        // Each pass reads the same path data, so the reader has to go back to its start.
        r = reader.resetDataOffset();
        if (r != 0)
            return r;
        // The extra closing passes have no byte of their own and reuse the last depth.
        const int base = n > 0 ? passBytes[std::min(j, n - 1)] : 0;
        u32 passLength = 0;
        r = CarveVectorPattern(*v.file, start, scaleX, scaleY, average, R, base, previousByte, true, first, f,
            leadIn, tabDistance, tabHeight, &passLength, nullptr);
        if (r != 0)
            return r;
        // The final depth is not recorded, so the extra passes are still given the byte that the
        // last depth pass received.
        if (j < n - 1)
            previousByte = passBytes[j] & 0xFF;
    }
    SetSlowMotion(false);
    // Zero removes the temporary limit; left in place, it would override cuttingPass in getNextCut
    // for later commands.
    Bit_t::_tempMaxPass = 0.0f;
    return 0;
}

int ProjectMenu::execDrillhole(const command_type& c)
{
    const drill_hole_cmd_type& d = c.drill;
    const u16 R = d.resolution;
    if (R == 0)
        return 23;
    const i32 x = wsub(wadd(ZeroPosition.x, originX), cellsToX(d.x, scaleX, R));
    const i32 y = wadd(wadd(ZeroPosition.y, originY), cellsToY(d.y, scaleY, R));
    const bool through = (d.flags & 1) != 0;
    // A through hole goes 0.07 inch past the cut depth.
    float depth = through ? cutDepth + 0.07f : d.depth;
    const float H = d.diameter;
    if (!(kind & 0x20)) {
        if (!Prompt4Bit(0x90, false, 0.0f, H / 2.0f, depth))
            abort_project();
        // With no cut depth yet, the first prompt worked from 0. The depth is now taken from the
        // board's Z size, and the bit is asked for again with the corrected hole depth.
        if (cutDepth == 0.0f && (through || depth > 0.5f)) {
            cutDepth = static_cast<float>(SizeVector.z) * ipc(AXIS_Z);
            if (through)
                depth = cutDepth + 0.07f;
            else if (depth > cutDepth + 0.07f)
                exthrow(0x2000, 395);
            if (!Prompt4Bit(0x90, false, 0.0f, H / 2.0f, depth))
                abort_project();
        }
    }
    // The hole cannot go deeper than the bit is long.
    depth = std::min(depth, currBit.length);
    if (d.flags & 0x200)
        Bit_t::_tempMaxPass = std::min(currBit.cuttingPass, std::max(currBit.carvingPass, d.maxPass));
    show("Drilling Hole...");
    const int r = drill(x, y, wadd(cpiTimes(AXIS_Z, depth), ZeroPosition.z), H, 1.0f / static_cast<float>(R));
    Bit_t::_tempMaxPass = 0.0f;
    return r;
}

int ProjectMenu::execKeyhole(const command_type& c)
{
    const keyhole_cmd_type& k = c.keyhole;
    const u16 R = k.resolution;
    if (R == 0)
        return 23;
    Point p;
    p.x = wsub(wadd(ZeroPosition.x, originX), cellsToX(k.x, scaleX, R));
    p.y = wadd(wadd(ZeroPosition.y, originY), cellsToY(k.y, scaleY, R));
    p.z = ZeroPosition.z;
    // Consecutive keyholes keep the bit that is already in place.
    if (!(currBit.typeMask & BT_KEYHOLE)) {
        if (!Prompt4Bit(BT_KEYHOLE, false, 0.0f, 99.9f, 0.0f))
            abort_project();
    }
    show("Carving keyhole...");
    // The low two bits of the direction word are the direction, and bit 0x10 goes in as the kind.
    Keyhole hole(p, k.depth, k.direction & 3, k.length, k.direction & 0x10);
    return hole.run();
}

int ProjectMenu::execEdgeRout(const command_type& c)
{
    const edge_rout_cmd_type& e = c.edgeRout;
    const u16 R = e.resolution;
    if (R == 0)
        return 23;
    // X positions run down from the origin, so the corner with the smallest X lies sizeX below it.
    Point corner {wsub(wadd(ZeroPosition.x, originX), sizeX), wadd(ZeroPosition.y, originY), ZeroPosition.z};
    if (dryrun)
        corner.z = wadd(ZeroPosition.z, cpiTimes(AXIS_Z, -0.75f));
    Point size {sizeX, sizeY,
        std::min(ftoi(static_cast<float>(cpi(AXIS_Z)) * static_cast<float>(e.depth) / static_cast<float>(R)),
            cpiTimes(AXIS_Z, currBit.length))};
    if (e.flags & 0x200)
        Bit_t::_tempMaxPass = std::min(currBit.cuttingPass, std::max(currBit.carvingPass, e.maxPass));
    show("Routing Edge...");
    // cutToSize comes from doCut and names the edges where the board is larger than the project.
    const int r = CarveEdgeRout(e.flags, corner, size, e.inset, cutToSize, ProjectNew::cuttingBit);
    Bit_t::_tempMaxPass = 0.0f;
    return r;
}

// ---- wood loading ------------------------------------------------------------

int ProjectMenu::execLoadWood(load_wood_cmd_type& w, bool flag)
{
    BoardCondition b;
    // 2 is a rotary board, 1 the CO2 jig and 0 a flat board.
    b.type = ((kind & 0x40) ? 2u : 0u) + ((kind & 0x20) ? 1u : 0u);
    if (flags & 0x200)
        b.handling |= 0x80;
    if (((kind & 0x4000) || (kind & 0x10)) && !(kind & 0x1000))
        autojigAlong = true;
    else
        autojigAlong = forceAutojig;
    // 0x2000 is part of the mask but also switches this off, so it leaves the choice to
    // forceAutojig.
    if ((kind & 0xAF0F) && !(kind & 0x2000))
        autojigAcross = true;
    else
        autojigAcross = forceAutojig;
    if (!isCo2() && !isRotary()) {
        margin[0] = (b.handling & 0x400) ? 3.5f : 0.0f;
        margin[1] = autojigAlong ? 1.0f : 0.0f;
        margin[2] = margin[3] = autojigAcross ? 0.5f : 0.0f;
    }
    // Saved before doLoad overwrites SizeVector; the flipped-board steps compare against the first
    // face.
    previousSize = SizeVector;
    alongScale = acrossScale = 0;
    measuredAlong = measuredAcross = 0;
    scaleFactor = 1.0f;
    int state = 0;
    // Every state is visited at most a few times: a question ends the run.
    for (int guard = 0; state != 12 && guard < 64; ++guard) {
        // An unturned flat board with nothing to ask goes 0, 2, 3, 4, 5, 8, 9, 11, 12. An unturned
        // rotary board takes 10 in place of 9, and the CO2 jig goes from 3 straight to 8 and then
        // 11.
        switch (state) {
        case 0:
        case 1:
            Bit_t::_zSurfaceDiff = 0;
            doLoad(w, b);
            (void)flag;
            state = 2;
            break;
        case 2:
            state = w.turned ? doWidthFlipped(w, b) : doWidth(w, b);
            break;
        case 3:
            state = w.turned ? doLengthFlipped(w, b) : doLength(w, b);
            break;
        case 4:
            doScaling(w, b);
            state = 5;
            break;
        case 5:
            state = doPosition(w, b);
            break;
        case 6:
            measuredAlong = static_cast<float>(SizeVector.x) * ipc(AXIS_X);
            state = 8;
            break;
        case 7:
            if (!Prompt4Bit(BT_CARVING, false, 0.0f, 99.9f, 0.0f))
                abort_project();
            // Only the first carving bit is kept; later loads leave it alone.
            if (carvingBit.zSurfacePosition == 0)
                carvingBit = currBit;
            state = doJog(w, b);
            break;
        case 8:
            state = doCalc(w, b);
            break;
        case 9:
            state = doCut(w, b);
            break;
        case 10:
            state = doRotary(w, b);
            break;
        case 11:
            state = doRemeasure(w, b);
            break;
        default:
            state = 12;
            break;
        }
    }
    return 0;
}

// Sets the board's size from the program itself plus margins, where a machine would measure. Its
// return value is not used; execLoadWood moves to state 2 itself.
int ProjectMenu::doLoad(load_wood_cmd_type& w, BoardCondition& b)
{
    b.size = 0;
    if (w.turned && !isCo2() && !isRotary()) {
        for (int i = 0; i < ProjectNew::bitCnt && i < 19; ++i)
            ProjectNew::bitList[i].zSurfacePosition = 0;
    }
    if (isCo2()) {
        // Z goes to 0 before the sideways move so that the tool is clear of the jig.
        AxisMoveToPoint(AXIS_Z, 0, 3072);
        MoveToPoint(Point {wadd(cpiTimes(AXIS_X, 5.925f), ZeroPosition.x), 0, 0}, 3072);
    }
    ZeroPosition = Point {0, 0, 2500};
    if (isRotary()) {
        SizeVector = Point {ftoi(w.along * static_cast<float>(cpi(AXIS_X))),
            ftoi(w.across * static_cast<float>(cpi(AXIS_Y))),
            ftoi(deepBack * static_cast<float>(cpi(AXIS_Z)))};
    } else if (isCo2()) {
        SizeVector
            = Point {cpiTimes(AXIS_X, 12.0f), cpiTimes(AXIS_Y, 14.625f), cpiTimes(AXIS_Z, w.thickness)};
    } else {
        SizeVector = Point {ftoi((w.along + margin[0] + margin[1]) * static_cast<float>(cpi(AXIS_X))),
            ftoi((w.across + margin[2] + margin[3]) * static_cast<float>(cpi(AXIS_Y))),
            ftoi(w.thickness * static_cast<float>(cpi(AXIS_Z)))};
    }
    return 2;
}

// Compares the board's width with the project's and records the scale across. Differences up to
// 0.0234 inch count as a fit.
int ProjectMenu::doWidth(load_wood_cmd_type& w, BoardCondition& b)
{
    const float yMargins = margin[2] + margin[3];
    measuredAcross = static_cast<float>(SizeVector.y) * ipc(AXIS_Y);
    if (isRotary()) {
        if (w.across - 13.0f > 0.001f)
            exthrow(12, 637);
        b.handling |= 0x80;
        // A project 5.00 wide on 4.97 measured is 0.03 short: it gets 0x10, and the near-miss
        // flags because it is within 0.0468.
        if (w.across - measuredAcross > 0.0234f) {
            b.size |= 0x10;
            if (w.across - measuredAcross <= 0.0468f)
                b.handling |= 0x4080;
            promptScale(b.size, w.across, measuredAcross);
        }
        scaleFactor = 1.0f;
        acrossScale = 1.0f;
        return 3;
    }
    if (isCo2()) {
        scaleFactor = 1.0f;
        acrossScale = 1.0f;
        return 3;
    }
    // Usable width over wanted width: 4 inches for a 5 inch project give 0.8. A project without
    // width counts as scale 1.
    acrossScale = w.across != 0.0f ? (measuredAcross - yMargins) / w.across : 1.0f;
    // Negative when the board is too narrow, despite the name.
    const float shortBy = measuredAcross - yMargins - w.across;
    if (shortBy < -0.0234f) {
        b.size |= 0x10;
        b.handling |= (shortBy >= -0.0468f && faces == 1) ? 0xC000u : 0x8000u;
        promptScale(b.size, w.across, measuredAcross - yMargins);
    }
    return 3;
}

int ProjectMenu::doWidthFlipped(load_wood_cmd_type&, BoardCondition&)
{
    if (isCo2() || isRotary())
        return 3;
    // The turned board must match the first face within 0.0234 inch. The 64-bit difference cannot
    // overflow.
    if (std::abs(static_cast<i64>(SizeVector.y) - previousSize.y) > cpiTimes(AXIS_Y, 0.0234f)) {
        char prompt[64];
        std::snprintf(prompt, sizeof prompt, "^Wrong Size %6.3f/%6.3f",
            static_cast<double>(static_cast<float>(SizeVector.y) * ipc(AXIS_Y)),
            static_cast<double>(static_cast<float>(previousSize.y) * ipc(AXIS_Y)));
        ui_getSelect(prompt, 0, 2);
    }
    return 3;
}

int ProjectMenu::doLength(load_wood_cmd_type& w, BoardCondition& b)
{
    if (isRotary()) {
        // A rotary blank has a fixed length of 8.69 inches, and the project is scaled to it.
        measuredAlong = 8.69f;
        alongScale = w.along != 0.0f ? 8.69f / w.along : 1.0f;
        b.handling |= 0x100;
        return 4;
    }
    if (isCo2()) {
        measuredAlong = static_cast<float>(SizeVector.x) * ipc(AXIS_X);
        alongScale = 1.0f;
        return 8;
    }
    const float xMargins = margin[0] + margin[1];
    const float yMargins = margin[2] + margin[3];
    const float L = static_cast<float>(SizeVector.x) * ipc(AXIS_X);
    measuredAlong = L;
    alongScale = w.along != 0.0f ? (L - xMargins) / w.along : 1.0f;
    float projectSize = w.along;
    float boardSize = L - xMargins;
    if (!(b.handling & 0x100)) {
        const float t = L - w.along - xMargins;
        if (t > 0.0234f)
            b.size |= 2;
        else if (t < -0.0234f)
            b.size |= 1;
        if (measuredAcross - w.across - yMargins > 0.0234f)
            b.size |= 0x20;
        // When the width is the tighter side, the question shows the width's figures instead of
        // the length's.
        if (alongScale - acrossScale > 0.0001f) {
            b.handling |= 0x8000;
            projectSize = w.across;
            boardSize = measuredAcross - yMargins;
        }
        // Excess size alone asks nothing on a board with two or more faces unless menuMode is 1; a
        // board that is too small does ask.
        if (menuMode == 1 || faces < 2 || (b.size & 0x11))
            promptScale(b.size, projectSize, boardSize);
    }
    return 4;
}

int ProjectMenu::doLengthFlipped(load_wood_cmd_type&, BoardCondition&)
{
    return menuMode == 2 ? 7 : 8;
}

int ProjectMenu::doScaling(load_wood_cmd_type& w, BoardCondition& b)
{
    if (isRotary()) {
        scaleX = alongScale;
        scaleY = 1.0f;
        return 5;
    }
    // The second face keeps the scales found for the first, so both sides line up.
    if (w.turned)
        return 5;
    const float xMargins = margin[0] + margin[1];
    const float yMargins = margin[2] + margin[3];
    // One scale for both axes: the smaller of the two if 0x100 is set, otherwise the original
    // size.
    const float e = (b.handling & 0x100) ? std::min(alongScale, acrossScale) : 1.0f;
    // If that scale misses the board by no more than 0.0234 inch, the exact axis scale is taken to
    // fill it. A length of 12 on 12.02 becomes scale 1.00167.
    scaleX = (std::fabs(e * w.along - (measuredAlong - xMargins)) > 0.0234f ? e : alongScale) * scaleFactor;
    scaleY
        = (std::fabs(e * w.across - (measuredAcross - yMargins)) > 0.0234f ? e : acrossScale) * scaleFactor;
    // Dividing the sizes by the factor already in the scales keeps their products unchanged.
    w.along /= scaleFactor;
    w.across /= scaleFactor;
    return 5;
}

int ProjectMenu::doPosition(load_wood_cmd_type&, BoardCondition& b)
{
    b.question = 0;
    if (isRotary())
        return 8;
    // The numbers 128 to 130 minus 128 index the words below: excess both ways, length looser,
    // width looser.
    if ((b.size & 2) && (b.size & 0x20) && !(b.handling & 0x100))
        b.question = 128;
    else if (std::fabs(alongScale - acrossScale) > 0.0001f)
        b.question = alongScale > acrossScale ? 129 : 130;
    if (b.question == 0)
        return 8;
    if (menuMode == 2) {
        b.handling |= 0x800;
        return 7;
    }
    static const char* const what[3] = {"Board", "Length", "Width"};
    char prompt[64];
    std::snprintf(prompt, sizeof prompt, "^How To Place On %s", what[b.question - 128]);
    // The question does not come back, so no state is returned after it.
    ui_getSelect(prompt, 0, 3);
}

int ProjectMenu::doJog(load_wood_cmd_type&, BoardCondition&)
{
    if (menuMode != 2) {
        static const char* const choices[2] = {"Corner", "Center"};
        ui_getSelect("^Jog to project", 0, 2, choices);
    }
    return 8;
}

// Works out the project's origin and size in counts. A turned board reuses sizeX and sizeY from
// its first face and only mirrors the position.
int ProjectMenu::doCalc(load_wood_cmd_type& w, BoardCondition& b)
{
    if (w.turned) {
        if (isCo2()) {
            originY = wsub(wsub(SizeVector.y, cpiTimes(AXIS_Y, 0.925f)), cpiTimes(AXIS_Y, across));
            originX = wadd(cpiTimes(AXIS_X, 5.925f), ftoi(static_cast<float>(cpi(AXIS_X)) * 0.5f * along));
        } else if (menuMode != 2) {
            SizeVector = previousSize;
            // Flipping mirrors the project across Y. On a board 10 wide with origin 1 and a
            // project 6 wide, the new origin is 10 - (1 + 6) = 3.
            const i32 o = wsub(
                previousSize.y, wadd(originY, ftoi(w.across * scaleY * static_cast<float>(cpi(AXIS_Y)))));
            originY = o < 0 ? 0 : o;
        }
        // doCut clears cutToSize, so this flag makes it work the edges out again.
        if (cutToSize) {
            b.handling |= 0x200;
            return 9;
        }
        return 11;
    }
    if (isCo2())
        scaleX = scaleY = 1.0f;
    sizeX = ftoi(scaleX * w.along * static_cast<float>(cpi(AXIS_X)));
    sizeY = ftoi(scaleY * w.across * static_cast<float>(cpi(AXIS_Y)));
    if (b.handling & 0x2000) {
        // X is counted down from the origin, so the origin lies at the far end of the project's
        // length.
        originX = wadd(sizeX, cpiTimes(AXIS_X, margin[0]));
        originY = cpiTimes(AXIS_Y, margin[2]);
    } else if (b.handling & 0x1000) {
        // Centers the project: with equal margins, a length of 10 on a board of 12 starts at 11
        // and ends at 1.
        originX = wsub(wsub(SizeVector.x,
                           ftoi((measuredAlong - scaleX * w.along) * static_cast<float>(cpi(AXIS_X))) / 2),
            cpiTimes(AXIS_X, margin[1] - margin[0]));
        originY = wsub(ftoi((measuredAcross - scaleY * w.across) * static_cast<float>(cpi(AXIS_Y))) / 2,
            cpiTimes(AXIS_Y, margin[3] - margin[2]));
        if (margin[0] != margin[1] || margin[2] != margin[3])
            exthrow(0x2000, 395);
    } else if (isCo2()) {
        originY = cpiTimes(AXIS_Y, 0.925f);
        originX = wadd(cpiTimes(AXIS_X, 5.925f), ftoi(static_cast<float>(cpi(AXIS_X)) * 0.5f * along));
    } else if (isRotary()) {
        originX = originY = 0;
    }
    if (isRotary())
        return 10;
    if (isCo2())
        return 11;
    return 9;
}

// Without flag 0x200 no edge is marked. With it, 1 marks excess along X and 4 excess along Y, each
// beyond 0.0234 inch.
int ProjectMenu::doCut(load_wood_cmd_type&, BoardCondition& b)
{
    cutToSize = 0;
    if (b.handling & 0x200) {
        const i32 mx = cpiTimes(AXIS_X, 0.0234f);
        const i32 my = cpiTimes(AXIS_Y, 0.0234f);
        if (wsub(SizeVector.x, sizeX) > mx)
            cutToSize |= 1;
        if (wsub(SizeVector.y, sizeY) > my)
            cutToSize |= 4;
    }
    return 11;
}

int ProjectMenu::doRotary(load_wood_cmd_type&, BoardCondition&)
{
    // A depth that is already known stays; otherwise the rotary depth is deepBack.
    if (cutDepth == 0.0f) {
        cutDepth = deepBack;
        SizeVector.z = cpiTimes(AXIS_Z, deepBack);
    }
    return 11;
}

int ProjectMenu::doRemeasure(load_wood_cmd_type&, BoardCondition&)
{
    // Raises Z before moving to the project's origin, so that the tool does not cross the board
    // while down.
    AxisMoveToPoint(AXIS_Z, 0, 1536);
    if (!isRotary())
        MoveToPoint(Point {wadd(ZeroPosition.x, originX), wadd(ZeroPosition.y, originY), 0}, 1536);
    return 12;
}

// ---- the runner -----------------------------------------------------------------

namespace {
class ExecutorRunner : public ProjectRunner
{
public:
    void reset() override { resetExecutionState(); }
    int run(const u8* image, int length) override
    {
        (void)length;
        FileUtil file;
        file.mount();
        file.identity = image;
        flash_stat(image, &file.description);
        pm.prepareRun();
        // Aborts and questions arrive here as exceptions and are passed on after the clean-up. The
        // file object lives in this frame, while the shared reader outlives it.
        try {
            const int r = pm.executeProject(file);
            file.unmount();
            return r;
        } catch (...) {
            // The reader must not keep pointing at this frame's file.
            project.file = nullptr;
            throw;
        }
    }
};
// Static lifetime matters because setProjectRunner is given its address.
ExecutorRunner g_executor;
} // namespace

void installProjectExecutor()
{
    setProjectRunner(&g_executor);
}

} // namespace emu
