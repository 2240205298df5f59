/*
 * Answers the carving core's calls for sensors, keypad, cutter motor and clock without hardware,
 * through empty bodies and constant results. The functions with state work on the shared
 * ZeroPosition, SizeVector and allowServoingFlag, or on a private clock. Text goes on to
 * callDisplay, while errors and questions go to ui_error and ui_getSelect, which are expected not
 * to return.
 */
#include "machine/emulator/Substitutes.h"
#include "machine/emulator/Config.h"
#include "machine/emulator/Frame.h"
#include "machine/emulator/Motion.h"
#include <algorithm>
#include <cstdio>

namespace emu {

int FindBoardSurface(bool, Point*, u16)
{
    return 0;
}
int Board_FindDepth(bool, bool)
{
    return 0;
}
int Board_FindEdge(int, int, int, long)
{
    return 0;
}
void FindAxesHomePositions(bool) { }
void FindBoardWidth(bool) { }
void FindBoardLength(float, bool) { }
void FindBoardEdgePositions(bool, bool, bool, bool) { }
void MeasureBacklash(bool) { }
void findCo2CarWidth(Co2CarJig*) { }
void findCo2CarLength(Co2CarJig*) { }
void SetRotaryWidth(int, int) { }
void SetRotaryLength(int) { }
void InvBoardEdge(int) { }
void ForgetBoard() { }
void MoveBoardUnderRollers() { }
int IsHomeFound()
{
    return 1;
}
int FoundDepth()
{
    return 1;
}
int canCutBoard()
{
    return 1;
}
int prompt_rollers()
{
    return 0;
}
void prompt_autojig(bool, float) { }

// The arguments are not in axis order: b scales X and a scales Y. Each product is made in float
// and cut to whole counts by ftoi.
void setBoardParams(float a, float b, float c)
{
    ZeroPosition = Point {0, 0, 2500};
    SizeVector = Point {ftoi(static_cast<float>(config.encPerInch[AXIS_X]) * b),
        ftoi(static_cast<float>(config.encPerInch[AXIS_Y]) * a),
        ftoi(static_cast<float>(config.encPerInch[AXIS_Z]) * c)};
}

bool isServoingAllowed()
{
    return allowServoingFlag;
}

// Returns the previous setting so that a caller can put it back later.
bool allowServoing(bool allow)
{
    const bool old = allowServoingFlag;
    allowServoingFlag = allow;
    return old;
}

void LCD_putstr(int row, int column, const char* text, speakEnum)
{
    callDisplay(row, column, text);
}
void LCD_clear() { }

// The destination needs n + 1 bytes, because the terminator goes to index n. A null source gives n
// spaces; "AB" with n = 4 gives "AB" and two spaces.
char* LCD_stringLim(const char* source, char* destination, u8 n)
{
    int i = 0;
    for (; i < n && source && source[i]; ++i)
        destination[i] = source[i];
    for (; i < n; ++i)
        destination[i] = ' ';
    destination[n] = '\0';
    return destination + n;
}

int KPD_yes_no()
{
    return 1;
}
void ce_init(charentry*, const char*, int) { }
int ce_get(charentry*)
{
    return 15;
}
int STOP_promptContinue(KpdKey)
{
    return 0;
}
void progressInit(const char*) { }
void progressUpdate(u32) { }
void progressCleanup() { }

int Prompt4Board(const char*, bool, bool)
{
    return 1;
}

int PromptLoadBoard(const char* text, bool flip)
{
    callDisplay(1, 0, text);
    callDisplay(0, 0, flip ? "Please Flip Piece:     " : "Press ENTER To Proceed");
    return 0;
}

// An axis outside 0..2 is worded as "unknown" instead of indexing past the names.
QString homeErrorText(int axis)
{
    static const char* const names[3] = {"X Axis", "Y Axis", "Z Axis"};
    return QStringLiteral("Homing Problem: %1")
        .arg(QString::fromLatin1(axis >= 0 && axis < 3 ? names[axis] : "unknown"));
}

void PromptHomeError(int axis)
{
    const QByteArray text = homeErrorText(axis).toLatin1();
    ui_error(text.constData(), nullptr);
}

// The first choice is the diameter itself, raised to at least 1 inch; then come the quarter-inch
// sizes more than 0.01 above it. A diameter of 3.5 gives 3.50 (round), 3.75, 4.00 and 4.25, so 4
// is returned.
int rotaryDiameterChoices(float diameter, char choices[10][16])
{
    int n = 0;
    std::snprintf(choices[n++], 16, "%5.2f%s (round)", static_cast<double>(std::max(diameter, 1.0f)), "\"");
    // Quarters are exact in float, so 4.25 is reached; the test on n keeps small diameters inside
    // the ten rows.
    for (float d = 1.0f; d <= 4.25f && n < 10; d += 0.25f) {
        if (d - diameter > 0.01f)
            std::snprintf(choices[n++], 16, "%5.2f%s", static_cast<double>(d), "\"");
    }
    return n;
}

void PromptRotaryDiameter(float diameter)
{
    char choices[10][16];
    const int n = rotaryDiameterChoices(diameter, choices);
    const char* list[10];
    for (int i = 0; i < n; ++i)
        list[i] = choices[i];
    ui_getSelect("^Select board diameter", 0, n, list);
}

u16 SetCutterMotorSpeed(u16, bool)
{
    return 21000;
}
void TurnOnCutterMotor(bool) { }
void TurnOffCutterMotor(bool) { }
int ArmCutterMotor(bool)
{
    return 0;
}
bool CutterMotorIsArmed()
{
    return false;
}
bool CutterMotorIsOn()
{
    return false;
}
void LetCutMotorSpinDown() { }
void resetCutMotorErrors() { }
int INTR_disable(int)
{
    return 0;
}
void INTR_enable(int) { }
void Sleep_enable() { }
void Sleep_disable() { }
void delay(u32) { }
void ResetPDCycle() { }
int sendingbyte()
{
    return 0;
}
void AuxFlush(bool) { }
void aux_track_dump() { }
int AuxError()
{
    return 0;
}
bool Aux_isDisabled()
{
    return false;
}
bool RangeCheck(const Point&)
{
    return true;
}

namespace {
i32 g_time = 999;
} // namespace

// Decrements before returning, so the first call after resetTime gives 998 and the second 997.
i32 GetTime()
{
    g_time = wsub(g_time, 1);
    return g_time;
}

void resetTime()
{
    g_time = 999;
}
void CutOutPattern(const Point&, const Point&, const void*, bool, int) { }
void rout(int, int) { }
void cut(float, bool) { }

} // namespace emu
