#pragma once
// Stand-ins for the machine's sensors, display, keypad, prompts and
// hardware services: fixed answers that make the core believe the board is
// exactly as the program says and that nothing is ever pressed.
#include "machine/emulator/Types.h"
#include <QString>

namespace emu {

enum speakEnum : int { SPEAK_NONE = 0 };
enum KpdKey : int { KPD_NONE = 0 };
struct Co2CarJig;
struct charentry;

// Board and sensors.
int FindBoardSurface(bool flag, Point* point, u16 n);
int Board_FindDepth(bool a, bool b);
int Board_FindEdge(int a, int b, int c, long d);
void FindAxesHomePositions(bool flag);
void FindBoardWidth(bool flag);
void FindBoardLength(float length, bool flag);
void FindBoardEdgePositions(bool a, bool b, bool c, bool d);
void MeasureBacklash(bool flag);
void findCo2CarWidth(Co2CarJig* jig);
void findCo2CarLength(Co2CarJig* jig);
void SetRotaryWidth(int a, int b);
void SetRotaryLength(int a);
void InvBoardEdge(int edge);
void ForgetBoard();
void MoveBoardUnderRollers();
int IsHomeFound();
int FoundDepth();
int canCutBoard();
int prompt_rollers();
void prompt_autojig(bool flag, float value);
// Zero position (0, 0, 2500) and the board size in counts from the length a,
// width b and thickness c in inches.
void setBoardParams(float a, float b, float c);
bool isServoingAllowed();
bool allowServoing(bool allow);

class Board
{
public:
    static int workingOn() { return 1; }
    static void workingOff() { }
};

// Display and keypad.
constexpr int LCD_rows = 2;
constexpr int LCD_cols = 24;
void LCD_putstr(int row, int column, const char* text, speakEnum speak = SPEAK_NONE);
void LCD_clear();
// Copies at most n characters, pads to n with spaces, terminates; returns
// the position of the terminator.
char* LCD_stringLim(const char* source, char* destination, u8 n);
int KPD_yes_no();
class KPD
{
public:
    KPD(bool flag, int mode, int filter) { }
    int wait4Byte() { return 15; }
    int getbyte() { return 15; }
    int havebyte() { return 1; }
};
void ce_init(charentry* entry, const char* text, int n);
int ce_get(charentry* entry);
int STOP_promptContinue(KpdKey key);
void progressInit(const char* text);
void progressUpdate(u32 value);
void progressCleanup();

// Messages and questions.
int Prompt4Board(const char* text, bool a, bool b);
int PromptLoadBoard(const char* text, bool flip);
[[noreturn]] void PromptHomeError(int axis);
// The text PromptHomeError shows for an axis.
QString homeErrorText(int axis);
[[noreturn]] void PromptRotaryDiameter(float diameter);
// The choices PromptRotaryDiameter offers (at most 10).
int rotaryDiameterChoices(float diameter, char choices[10][16]);

// Hardware services.
u16 SetCutterMotorSpeed(u16 speed, bool flag);
void TurnOnCutterMotor(bool flag);
void TurnOffCutterMotor(bool flag);
int ArmCutterMotor(bool flag);
bool CutterMotorIsArmed();
bool CutterMotorIsOn();
void LetCutMotorSpinDown();
void resetCutMotorErrors();
int INTR_disable(int interrupt);
void INTR_enable(int interrupt);
void Sleep_enable();
void Sleep_disable();
void delay(u32 duration);
void ResetPDCycle();
int sendingbyte();
void AuxFlush(bool flag);
void aux_track_dump();
int AuxError();
bool Aux_isDisabled();
bool RangeCheck(const Point& point);
// Counts a private counter down by one per call (from 999 at the start of a
// run) and returns the new value.
i32 GetTime();
void resetTime();
void CutOutPattern(const Point& a, const Point& b, const void* data, bool flag, int n);
void rout(int a, int b);
void cut(float depth, bool flag);

} // namespace emu
