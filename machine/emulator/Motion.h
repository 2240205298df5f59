#pragma once
// The motion planner: the backlash queue in front of it, the splitting of
// moves into short segments, the look-ahead velocity planning over a ring of
// pending ticks and the emission of one position per servo tick.
#include "machine/emulator/Types.h"

namespace emu {

class TrajBase
{
public:
    struct SETPOINT_T
    {
        SETPOINT_T* prev = nullptr;
        SETPOINT_T* next = nullptr;
        i32 x = 0, y = 0, z = 0;
        u16 flags = 0;
        i16 dx = 0, dy = 0, dz = 0;
        i16 steps = 0;
        i16 maxVelocity = 0;
        i16 cornerLimit = 0;
    };
    struct PENDING_T
    {
        i32 timestamp = 0;
        PENDING_T* prev = nullptr;
        PENDING_T* next = nullptr;
        SETPOINT_T* segment = nullptr;
        i16 stepOffset = 0;
        i32 x = 0, y = 0, z = 0;
        i16 dx = 0, dy = 0, dz = 0;
        i16 velocity = 999;
    };
    struct TRAJQ_ELEMENT_T
    {
        i32 x = 0, y = 0, z = 0;
        u16 flags = 0;
        i16 velocity = 0;
        TRAJQ_ELEMENT_T* next = nullptr;
    };

    Point offset;
    TRAJQ_ELEMENT_T* outRead = nullptr;
    TRAJQ_ELEMENT_T* outWrite = nullptr;
    bool halted = false;
    bool outFull = false;
    TRAJQ_ELEMENT_T* outBase = nullptr;
    i32 outSize = 0;
    SETPOINT_T* spBase = nullptr;
    SETPOINT_T* spCur = nullptr;
    i32 spSize = 0;
    PENDING_T* pendBase = nullptr;
    PENDING_T* pendRead = nullptr;
    PENDING_T* pendWrite = nullptr;
    i16 pendSize = 0;
    bool stopped = true;
    i32 timestamp = 0;
    TrajBase* prevTraj = nullptr;
    bool endMarkOutstanding = false;
    u16 prevKind = 0;

    // Links the rings and resets every field.
    void init(TRAJQ_ELEMENT_T* out, i32 nOut, SETPOINT_T* sp, i32 nSp, PENDING_T* pend, i16 nPend);
    void insert(const Point& from, const Point& to, i32 velocity, u16 kind);
    i32 rampPoint(PENDING_T* p);
    void flushPending(bool final);
    void transferPoint();
    void flush();
    void clear();
    void halt(bool controlled = false);
    void enable();
    bool isEmpty() const;
    bool ticksPending() const { return pendRead != pendWrite; }
    Point endingPosition() const;
    bool deQ(Point* point, u16* flags);
    bool peekQ(Point* point, u16* flags) const;
    int nQueued() const;
    int nPending() const;
    void newTimestamp();
};

class TrajMain : public TrajBase
{
public:
    TrajMain() { reset(); }
    void reset() { init(out_, 80, sp_, 80, pend_, 50); }

private:
    TRAJQ_ELEMENT_T out_[80];
    SETPOINT_T sp_[80];
    PENDING_T pend_[50];
};

extern TrajMain trajMain;
extern TrajBase* traj;

// Backlash queue.
struct BLQ_data_s
{
    i32 x = 0, y = 0, z = 0;
    i32 feed = 0;
    i16 marker = 0;
};
struct BacklashQueue
{
    BLQ_data_s q[16];
    int head = 0;
    int tail = 0;
    bool full = false;
    BLQ_data_s lastin;
    i32 XTravDir = 0;
    u16 XPend = 65535;
    i32 XPendDist = 0;
};
extern BacklashQueue blq;
bool BLQ_enQ(BLQ_data_s* entry);
bool BLQ_deQ(BLQ_data_s* out, bool drain);

// Planner and servo state.
extern bool slowMotionMode;
extern i32 motionDir[3];
extern bool xDoBacklash;
extern bool encodersOffFlag;
extern i32 currEncoder[3];
extern i32 currPosition[3];
extern i32 currBacklash[3];
extern i32 servoSetPoint[3];
extern i32 auxPosition;
extern u16 PIDSetFlags;
extern u16 PIDCurFlags;
extern u16 PIDLastFlags;
extern const u16 backlashMask[3];
extern i32 idles;
extern i32 globalTimestamp;
extern Point ZeroPosition;
extern Point SizeVector;
extern bool vectorPreview;

// Resets the whole planner (rings, queue, vectors, flags) to its state at
// program start.
void resetMotionState();

u32 approx_sqrt(u32 n);
i32 sin_f(u16 angle);
i32 cos_f(u16 angle);
extern const u16 sqrt_table[2048];
extern const i16 sintab[65];

bool MakeMove(const Point* point, const i32* feed);
void InsertMovePoint(Point from, Point to, i32 feed, u16 kind);
// The planner velocity of a whole move (counts per tick, at least 1); sets
// *none when the move is too short to insert anything.
i32 moveVelocity(const Point& from, const Point& to, i32 feed, bool* none);
void outpoint(const TrajBase::TRAJQ_ELEMENT_T& point);
// The planner velocity of the tick being handed out (read by tests from
// the out-point callback).
extern i32 lastOutVelocity;

void MoveToPoint(const Point& p, i32 feed);
void MoveToPointP(const Point& p, i32 feed);
void VecMoveToPointP(const Point& p, i32 feed);
void AxisMoveDist(int axis, i32 distance, i32 feed);
void AxisMoveToPoint(int axis, i32 coordinate, i32 feed);
void MoveToHome();
void RehomeHomedAxes();
void ReoriginX(i32 x);
Point JogToPoint();

void MotionInit();
void MotionEnable();
void MotionFlush(bool wait);
void MotionHalt(bool wait);
void MotionPause();
bool SetSlowMotion(bool on);
bool GetSlowMotion();
bool IsMotionEnabled();
bool IsVelSlowMotion(i32 feed);
TrajBase* TrajPush(TrajBase* t);
bool TrajPop();

Point MotionEndingPosition();
Point MotionSetPoint();
i32 CorrectedPosition(int axis);

void UpdateEncoder(int axis, i32 value);
void UpdateEncoders(i32 x, i32 y, i32 z);
void ResetEncoder(int axis, i32 value);
void UpdateEncoderX(i32 value);
void UpdateAux(i32 value);

} // namespace emu
