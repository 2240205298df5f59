/*
 * Runs the emulator's frame with small test functions in place of a project and checks what each
 * run leaves behind: return code, status counters, ticks, warnings and display texts. A test wraps
 * its function in an FnRunner, installs it with setProjectRunner and calls duz_emulate, which
 * resets the runner and then runs it. Afterwards statusOf() and ticks() tell what happened. Calls
 * tested without a whole run go through emutest::guarded, which turns a raised error into a code.
 * The machine state is global, so the tests reset it with emulator_init or clear the recorded
 * lists where a check needs a fresh start.
 */
#include "machine/emulator/Bits.h"
#include "machine/emulator/Config.h"
#include "machine/emulator/Substitutes.h"
#include "machine/emulator/Velocity.h"
#include "machine/emulator/tests/EmuTestUtil.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <bit>
#include <functional>

using namespace emu;
using emutest::ticks;

namespace {

// A runner whose program is a test function; it records what the frame
// handed it.
class FnRunner : public ProjectRunner
{
public:
    explicit FnRunner(std::function<int()> fn) : fn_(std::move(fn)) { }
    // Counted so that a test can prove one reset for each duz_emulate call.
    void reset() override { ++resets; }
    int run(const u8* image, int length) override
    {
        seenImage = image;
        seenLength = length;
        return fn_();
    }
    const u8* seenImage = nullptr;
    // Starts at -1 because 0 is a valid length: an empty program can be told from a run that never
    // came here.
    int seenLength = -1;
    int resets = 0;

private:
    std::function<int()> fn_;
};

// Adds nothing to emutest::Machine; it gives these tests a suite name of their own.
class Frame : public emutest::Machine
{
};

// The test functions never look at these bytes, so only their address and the length of 18 matter.
const QByteArray kProgram("\xE3\x3E\x01\xFE program bytes", 18);

em_status statusOf()
{
    em_status s;
    emulator_status(&s);
    return s;
}

TEST_F(Frame, MinimalProgramTakesNoTimeAtAnyQuality)
{
    // Execution of a program without cuts ends with the home move from the
    // origin, which inserts nothing.
    FnRunner runner([] {
        MoveToHome();
        return 0;
    });
    setProjectRunner(&runner);
    // 0 and 5 lie outside the range 1 to 4 that carries a quality factor; they must be accepted
    // all the same.
    for (short q : {1, 2, 3, 4, 0, 5}) {
        duz_setQuality(q);
        // A negative start value shows that duz_emulate really wrote the 0.0.
        double seconds = -1;
        EXPECT_EQ(duz_emulate(kProgram, &seconds), 0) << q;
        EXPECT_EQ(seconds, 0.0) << q;
        const em_status s = statusOf();
        EXPECT_EQ(s.points, 0);
        EXPECT_EQ(s.moves, 0);
        EXPECT_EQ(s.sqrts, 0);
        EXPECT_EQ(s.errorCode, 0);
        EXPECT_EQ(s.errorLine, 0);
    }
    EXPECT_TRUE(warnings().empty());
    EXPECT_TRUE(ticks().empty());
}

TEST_F(Frame, ProgramIsReadInPlace)
{
    FnRunner runner([] { return 0; });
    setProjectRunner(&runner);
    double seconds = -1;
    EXPECT_EQ(duz_emulate(kProgram, &seconds), 0);
    // Equal addresses, not just equal bytes: the program is not copied, so the caller's array has
    // to outlive the run.
    EXPECT_EQ(runner.seenImage, reinterpret_cast<const u8*>(kProgram.constData()));
    EXPECT_EQ(runner.seenLength, kProgram.size());
    EXPECT_EQ(codeptr, runner.seenImage);
    EXPECT_EQ(codelen, kProgram.size());
    // An array without data reaches the runner as a null image.
    EXPECT_EQ(duz_emulate(QByteArray(), &seconds), 0);
    EXPECT_EQ(runner.seenImage, nullptr);
    EXPECT_EQ(runner.seenLength, 0);
    // The pointer for the seconds may be null; the run still returns its code.
    EXPECT_EQ(duz_emulate(QByteArray(""), nullptr), 0);
    EXPECT_NE(runner.seenImage, nullptr);
    EXPECT_EQ(runner.resets, 3);
}

int g_errorCode = -1, g_errorLine = -1;
// Registered through a cast to em_fn, so the compiler does not check the signature; it has to
// match what the frame calls for EM_CB_ERROR.
void onError(int code, int line)
{
    g_errorCode = code;
    g_errorLine = line;
}

TEST_F(Frame, RaisedErrorEndsTheRunAndKeepsTheCounters)
{
    emulator_callback(EM_CB_ERROR, reinterpret_cast<em_fn>(&onError));
    bool after = false;
    FnRunner runner([&after] {
        // Produces ticks before the error, so that there are counters to keep.
        MoveToPoint(Point {3000, 0, 0}, 3072);
        // Leaves the runner at once: the assignment below is not reached and the 0 is not
        // returned.
        exthrow(12, 637);
        after = true;
        return 0;
    });
    setProjectRunner(&runner);
    // A marker value: a run that ends with an error must leave the caller's seconds untouched.
    double seconds = 123.0;
    EXPECT_EQ(duz_emulate(kProgram, &seconds), 12);
    EXPECT_FALSE(after);
    EXPECT_EQ(seconds, 123.0);
    const em_status s = statusOf();
    EXPECT_EQ(s.errorCode, 12);
    EXPECT_EQ(s.errorLine, 637);
    EXPECT_GT(s.points, 0);
    EXPECT_EQ(s.points, static_cast<int>(ticks().size()));
    EXPECT_EQ(g_errorCode, 12);
    EXPECT_EQ(g_errorLine, 637);

    // A raise with code 0 reports 1; a returned code ends the run too.
    FnRunner zero([] {
        exthrow(0, 7);
        return 0;
    });
    setProjectRunner(&zero);
    EXPECT_EQ(duz_emulate(kProgram, &seconds), 1);
    EXPECT_EQ(statusOf().errorCode, 1);
    // The callback still gets the raw code 0, while the return value and the status report 1.
    EXPECT_EQ(g_errorCode, 0);
    FnRunner fails([] { return 50; });
    setProjectRunner(&fails);
    EXPECT_EQ(duz_emulate(QByteArray(), &seconds), 50);
    EXPECT_EQ(seconds, 123.0);
}

TEST(Estimate, SecondsInSinglePrecision)
{
    struct Case
    {
        i32 raster, vector, bits;
        i16 quality;
        // Example {500, 700, 2, 4}: two bit changes give 90 s, 700 vector points at 0.000976 s
        // times 1.08 give about 0.738 s, and 500 raster points with the factor of quality 4 about
        // 0.494 s, together about 91.23 s.
        u32 seconds; // float bits, computed by hand step by step in float
    };
    const Case cases[] = {
        {0, 0, 0, 2, 0x00000000u},
        {1000, 0, 0, 1, 0x3f860c38u},
        {1000, 0, 0, 0, 0x3f79db22u}, // no quality: no factor
        {1000, 0, 0, 5, 0x3f79db22u},
        {0, 1000, 0, 2, 0x3f86ec18u}, // vector time always carries 1.08
        {500, 700, 2, 4, 0x42b676a3u},
        {0, 0, 3, 3, 0x43070000u}, // 45 s per bit change
        {123457, 98765, 7, 3, 0x44093080u},
    };
    for (const Case& c : cases) {
        // Compared as bits, so a change in the order of the float operations that alters the last
        // digit already fails.
        EXPECT_EQ(std::bit_cast<u32>(estimateSeconds(c.raster, c.vector, c.bits, c.quality)), c.seconds)
            << c.raster << " " << c.vector << " " << c.bits << " q" << c.quality;
    }
}

TEST_F(Frame, StatusUsesTheCallersQuality)
{
    counters.totPointsRaster = 1000;
    duz_setQuality(1);
    // The quality a program sets must not enter the estimate: the result below is the one for 1000
    // raster points at quality 1 in the table above.
    currQuality = 4;
    EXPECT_EQ(std::bit_cast<u32>(statusOf().seconds), 0x3f860c38u);
    // The caller's quality survives the start of a run.
    emulator_init();
    EXPECT_EQ(userQuality, 1);
}

// A run that leaves as much state behind as it can.
int messyRun()
{
    loadBit(*getDefaultBit(20), 0);
    currBit.calcVolume(0.3f, true);
    calcVelArray(32, 25, 256);
    MotionEnable();
    MoveToPointP(Point {4000, 1000, -500}, 3072);
    // X turns back from 4000 to 3000 here, and this reversal is what brings in the backlash
    // offset.
    MoveToPointP(Point {3000, 1000, -500}, 3072);
    MotionFlush(true);
    SetSlowMotion(true);
    MoveToPointP(Point {100, 200, -300}, 1536);
    return 0;
}

// A short run of its own.
int plainRun()
{
    // The bit the messy run leaves loaded: a change only on a clean machine.
    Prompt4Bit(*getDefaultBit(20));
    MoveToPoint(Point {2000, 500, -100}, 2048);
    MoveToHome();
    return 0;
}

TEST_F(Frame, EveryRunStartsFromACleanMachine)
{
    FnRunner plain(plainRun);
    FnRunner messy(messyRun);
    auto run = [](FnRunner& r) {
        setProjectRunner(&r);
        double seconds = 0;
        EXPECT_EQ(duz_emulate(kProgram, &seconds), 0);
        // make_pair copies the ticks, so clearing the list later does not touch a result already
        // taken.
        return std::make_pair(statusOf(), ticks());
    };
    duz_setQuality(2);
    const auto first = run(plain);
    ticks().clear();
    run(messy);
    // The messy run left a loaded bit, a backlash offset, slow motion and
    // moves in the queue.
    EXPECT_EQ(currBit.id, 20);
    // The state is still there after the run has ended: cleaning up is the job of the next run's
    // start, not of the end of this one.
    EXPECT_TRUE(slowMotionMode);
    ticks().clear();
    const auto again = run(plain);
    EXPECT_EQ(again.first.points, first.first.points);
    EXPECT_EQ(again.first.moves, first.first.moves);
    EXPECT_EQ(again.first.sqrts, first.first.sqrts);
    EXPECT_EQ(std::bit_cast<u32>(again.first.seconds), std::bit_cast<u32>(first.first.seconds));
    ASSERT_EQ(again.second.size(), first.second.size());
    for (size_t i = 0; i < first.second.size(); ++i) {
        EXPECT_EQ(again.second[i].x, first.second[i].x);
        EXPECT_EQ(again.second[i].y, first.second[i].y);
        EXPECT_EQ(again.second[i].z, first.second[i].z);
    }
    // One bit change (45 s) plus the ticks.
    EXPECT_GT(first.first.seconds, 45.0f);
    // The upper limit also rules out a second bit change, which would give at least 90 s.
    EXPECT_LT(first.first.seconds, 46.0f);
}

TEST_F(Frame, PromptsEndTheRunWithTheirCodes)
{
    struct Case
    {
        std::function<void()> call;
        int code;
        int line;
        const char* warning; // null: none
    };
    const Case cases[] = {
        {abort_project, 12288, 388, "EMULATOR: called to ui_getSelect(\"^Abort Project?\",0,2)"},
        {[] { AbortRetry(nullptr); }, 12288, 388, "EMULATOR: called to ui_getSelect(\"^Abort, Retry\",0,2)"},
        {[] { AbortRetry("Check Bit"); }, 12288, 388,
            "EMULATOR: called to ui_getSelect(\"^               Check Bit\",0,2)"},
        {[] { choice_prompt("^Go on?", "Yes", "No"); }, 12288, 388,
            "EMULATOR: called to ui_getSelect(\"^Go on?\",0,2)"},
        {[] { PromptRotaryDiameter(3.1f); }, 12288, 388,
            "EMULATOR: called to ui_getSelect(\"^Select board diameter\",0,6)"},
        {[] { ui_error("a", "b"); }, 8192, 395, nullptr},
        {[] { PromptHomeError(1); }, 8192, 395, nullptr},
    };
    for (const Case& c : cases) {
        // Drops the warnings of the case before, otherwise the count of exactly one below would
        // fail from the second case on.
        emulator_init();
        EXPECT_EQ(emutest::guarded(c.call), c.code);
        EXPECT_EQ(ex_line, c.line);
        if (c.warning) {
            ASSERT_EQ(warnings().size(), 1u);
            EXPECT_EQ(warnings()[0], c.warning);
        } else {
            EXPECT_TRUE(warnings().empty());
        }
    }
    EXPECT_EQ(homeErrorText(0), "Homing Problem: X Axis");
    EXPECT_EQ(homeErrorText(2), "Homing Problem: Z Axis");
    EXPECT_EQ(homeErrorText(7), "Homing Problem: unknown");
    char choices[10][16];
    // The first entry is the measured diameter, then come quarter inches from the next one above
    // it: 3.10, 3.25, 3.50, 3.75, 4.00, 4.25. These are the 6 choices the prompt above reports.
    ASSERT_EQ(rotaryDiameterChoices(3.1f, choices), 6);
    EXPECT_STREQ(choices[0], " 3.10\" (round)");
    EXPECT_STREQ(choices[1], " 3.25\"");
    EXPECT_STREQ(choices[5], " 4.25\"");
    // A diameter of 0.2 is raised to 1.00; the steps from 1.00 to 3.00 add nine entries, which
    // fills all ten rows of the array.
    EXPECT_EQ(rotaryDiameterChoices(0.2f, choices), 10);
    EXPECT_STREQ(choices[0], " 1.00\" (round)");
    EXPECT_STREQ(choices[1], " 1.00\"");
    EXPECT_STREQ(choices[9], " 3.00\"");
}

TEST_F(Frame, WarningsAreKeptPerRun)
{
    duzError(9, 0);
    duzError(static_cast<errorCode_enum>(81), 2);
    ASSERT_EQ(warnings().size(), 2u);
    EXPECT_EQ(warnings()[0], "EMULATOR: duzError(9,0)");
    EXPECT_EQ(warnings()[1], "EMULATOR: duzError(81,2)");
    emulator_init();
    EXPECT_TRUE(warnings().empty());
}

std::vector<std::string>& displayed()
{
    // Lives until the program ends, so a test has to clear it before it counts on the contents.
    static std::vector<std::string> d;
    return d;
}
void onDisplay(int row, int column, const char* text)
{
    displayed().push_back(std::to_string(row) + ":" + std::to_string(column) + ":" + text);
}
std::vector<float>& feeds()
{
    static std::vector<float> f;
    return f;
}
void onInPoint(int, int, int, float velocity)
{
    feeds().push_back(velocity);
}

TEST_F(Frame, CallbacksAndDisplay)
{
    displayed().clear();
    feeds().clear();
    // The return value is the callback installed before: null at first, the same function when it
    // is set again.
    EXPECT_EQ(emulator_callback(EM_CB_DISPLAY, reinterpret_cast<em_fn>(&onDisplay)), nullptr);
    EXPECT_EQ(emulator_callback(EM_CB_INPOINT, reinterpret_cast<em_fn>(&onInPoint)), nullptr);
    EXPECT_EQ(emulator_callback(EM_CB_DISPLAY, reinterpret_cast<em_fn>(&onDisplay)),
        reinterpret_cast<em_fn>(&onDisplay));
    EXPECT_EQ(PromptLoadBoard("Load Board", true), 0);
    EXPECT_EQ(PromptLoadBoard("Load Board", false), 0);
    LCD_putstr(1, 3, "hello");
    LoadConfig(false);
    const std::vector<std::string> expected
        = {"1:0:Load Board", "0:0:Please Flip Piece:     ", "1:0:Load Board", "0:0:Press ENTER To Proceed",
            "1:3:hello", "0:0:Default Configuration", "1:0:           Press Any Key"};
    EXPECT_EQ(displayed(), expected);
    // The configuration stays the default one.
    EXPECT_EQ(config.xToAuxRatio, 11054);
    ASSERT_EQ(emutest::guarded([] { MoveToPointP(Point {100, 0, 0}, 3072); }), 0);
    ASSERT_EQ(feeds().size(), 1u);
    // The 3072 given to the move arrives at the callback as 12.0, which is 3072 / 256.
    EXPECT_EQ(feeds()[0], 12.0f);
}

TEST_F(Frame, DisplayTextsAreCutAndPadded)
{
    struct Case
    {
        const char* text;
        u8 n;
        const char* result;
    };
    for (const Case& c :
        {Case {"ABC", 5, "ABC  "}, Case {"ABCDEFG", 5, "ABCDE"}, Case {"", 2, "  "}, Case {"AB", 0, ""}}) {
        char out[32];
        // Filled with a visible character so that a missing terminator cannot go unnoticed.
        std::memset(out, 'x', sizeof out);
        // The result points at the terminator, so a next piece can be appended there. The buffer
        // needs n + 1 bytes: six for n = 5.
        EXPECT_EQ(LCD_stringLim(c.text, out, c.n), out + c.n);
        EXPECT_STREQ(out, c.result);
    }
}

TEST_F(Frame, StandInsGiveFixedAnswers)
{
    Point p {1, 2, 3};
    EXPECT_EQ(FindBoardSurface(true, &p, 0), 0);
    EXPECT_EQ(p, (Point {1, 2, 3}));
    EXPECT_EQ(IsHomeFound(), 1);
    EXPECT_EQ(canCutBoard(), 1);
    EXPECT_EQ(KPD_yes_no(), 1);
    KPD kpd(true, 0, 0);
    EXPECT_EQ(kpd.getbyte(), 15);
    EXPECT_EQ(SetCutterMotorSpeed(1000, true), 21000);
    EXPECT_FALSE(CutterMotorIsOn());
    EXPECT_TRUE(RangeCheck(Point {INT32_MAX, 0, 0}));
    // The clock counts down by one with each call and starts again at 998 after emulator_init.
    EXPECT_EQ(GetTime(), 998);
    EXPECT_EQ(GetTime(), 997);
    emulator_init();
    EXPECT_EQ(GetTime(), 998);
    // Returns the setting from before the call: true at first, then the false set here.
    EXPECT_TRUE(allowServoing(false));
    EXPECT_FALSE(isServoingAllowed());
    EXPECT_FALSE(allowServoing(true));
}

TEST_F(Frame, LogCaptureWritesTicksBigEndian)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString old = QDir::currentPath();
    // The capture writes into the current directory, so the test moves to a temporary one first.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    {
        LogCapture capture(LogCapture::nextLogId);
        ASSERT_TRUE(capture.isOpen());
        // The ticks of the move reach the capture through this pointer; the end of the block
        // destroys the capture and sets it back to null.
        LogCapture::instance = &capture;
        capture.logData("\xE3\x3E", 2);
        ASSERT_EQ(emutest::guarded([] { MoveToPoint(Point {300, 0, 0}, 3072); }), 0);
    }
    EXPECT_EQ(LogCapture::instance, nullptr);
    QFile in(dir.filePath("input1.dat"));
    QFile out(dir.filePath("output1.dat"));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("\xE3\x3E"));
    const QByteArray bytes = out.readAll();
    // Each tick takes 12 bytes, three 32-bit numbers with the high byte first. The move runs along
    // X only, so the first tick is 2, 0, 0.
    ASSERT_EQ(bytes.size(), static_cast<qsizetype>(12 * ticks().size()));
    EXPECT_EQ(bytes.left(12), QByteArray("\x00\x00\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00", 12));
    // Done before dir goes out of scope and removes the directory.
    QDir::setCurrent(old);
}

} // namespace
