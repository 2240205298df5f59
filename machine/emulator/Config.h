#pragma once
// The emulated machine's configuration: the working record, its stored
// 112-byte little-endian form, the user adjustment record and the derived
// scales that the motion planner and the carving code read.
#include "machine/emulator/Types.h"
#include <QByteArray>
#include <cstddef>
#include <cstdio>

namespace emu {

enum Axis { AXIS_X = 0, AXIS_Y = 1, AXIS_Z = 2 };

struct machine_config
{
    u16 size = 0;
    i32 encPerInch[3] = {};
    float inchPerEnc[3] = {};
    i32 servoA[3] = {};
    i32 servoB[3] = {};
    i32 servoC[3] = {};
    i32 backlash[3] = {};
    i32 altYBacklash = 0;
    u8 backlashComp = 0;
    i32 surfaceDist = 0;
    i32 surfaceOffset = 0;
    i32 xNearEdgeOffset = 0;
    i32 xFarEdgeOffset = 0;
    i32 xNearEdgeOffsetNeg = 0;
    i32 xFarEdgeOffsetNeg = 0;
    i32 yNearEdgeOffset = 0;
    i32 yFarEdgeOffset = 0;
    i32 zDepthFlagOffset = 0;
    i32 zPlateOffset = 0;
    i32 stopDistance[3] = {};
    i32 auxFrequency = 0;
    float auxEncPerInch = 0.0f;
    float auxTickFactor = 0.0f;
    i32 xToAuxRatio = 0; // 8.8 fixed point
    float auxInchPerEnc = 0.0f;
    i32 carvingBitOffset = 0;
    i32 cuttingBitOffset = 0;
    i32 hardwareRevision = 0;
    u32 serialNumber = 0;
    float rotaryAuxEncPerInch = 0.0f;
};
extern machine_config config;
extern i32 front_enc_per_in;
extern i32 back_enc_per_in;

// The record as it lies in non-volatile memory (little-endian).
struct stored_config
{
    static constexpr int Size = 112;
    u8 raw[Size] = {};

    u16 u16At(int offset) const;
    i16 i16At(int offset) const { return static_cast<i16>(u16At(offset)); }
    u32 u32At(int offset) const;
    void setU16(int offset, u16 v);
    void setU32(int offset, u32 v);
    u16 version() const { return u16At(0); }
    QByteArray bytes() const;
    // False (and the record untouched) unless exactly Size bytes are given.
    bool setBytes(const QByteArray& bytes);
};

constexpr u16 kConfigSeed = 0x4874; // hash 0x74, parity 0x48
// Bytes covered by the check word of a stored version (0 when unknown); the
// check word lies right after them.
int storedConfigCheckLength(u16 version);

// The check word: a rotating hash seeded by the low byte and a parity byte
// seeded by the high byte; parity x 256 + hash.
u16 CalcChecksum8(const u8* data, u16 seed, int length);

float GetTimerPeriodSeconds();
i32 GetTimerTicksPerSecondFixed();

stored_config DefaultConfig();
// Validates and applies a stored record given as bytes (the one entry for
// records from outside, such as a fuzzer's); false when it is not exactly
// one record or is refused.
bool applyStoredConfigBytes(const uint8_t* data, size_t size);
bool Stored2Config(const stored_config* stored);
stored_config Config2Stored();
void CalcConfig(bool rotary);
void LoadConfig(bool useDefault);
int ReadConfig(stored_config* stored);
void SaveConfig();
int AVR_readConfig();
int AVR_readEeprom();
void AVR_writeEeprom();

struct configItem
{
    const char* text;
    void* value;
    i16 kind; // 0 integer, 1 float, 2 integer in 8.8 fixed point
    i16 axis; // 0 X, 1 Y, 2 Z, -1 none
};
// The console menu's items, ending with a row whose text is null.
const configItem* configItems();
int configItemCount();
const char* CfgGet(int item);
// The console menu, reading from in and writing to out.
void ConfigUI(FILE* in = stdin, FILE* out = stdout);

// The user adjustment record.
class Settings
{
public:
    static constexpr int eepromStart = 70;
    static constexpr u8 magic1 = 195;
    static constexpr u8 magic2 = 60;
    static constexpr u16 checkSeed = 0x13df; // hash 0xdf, parity 0x13
    static constexpr int Size = 22;

    struct SettingsData
    {
        u8 raw[Size] = {};
    };

    // The record in non-volatile memory (blank in the emulator) and the
    // working copy.
    static SettingsData stored;
    static SettingsData data;

    static bool load();
    static bool validate(const SettingsData& d);
    static u16 calcChecksum(const SettingsData& d);
    static void setChecksum(SettingsData& d);
    static void update();
    static void clearAdjustments();
    static void applyAdjustments(machine_config& cfg);
    static void setDefaults(SettingsData& d);
    static void reset(); // blank memory, zeroed working copy

    static i32 encToAdjust8(int axis, i32 counts);
    static i32 adjust8ToEnc(int axis, i8 adj);
    static void applyAdjust8(int axis, i8* adj, i32 counts);
    static i32 adjustToXEnc(i8 adj, u8 flags);
    static float adjustToAux(i8 adj, u8 flags);
    static int calcXFactor(i32 value);
    static int calcAuxFactor(float value);
    static void xEncToAdjust(i32 value, i8* adj, u8* flags);
    static void auxToAdjust(float value, i8* adj, u8* flags);
    static void _applyXEncAdjust(i8* adj, u8* flags, i32 delta);
    static void _applyAuxAdjust(i8* adj, u8* flags, float delta);
    static bool isMetricMeasSystem() { return false; }
};
extern const i32 XFactTable[2];
extern const i32 AuxFactTable[2];

} // namespace emu
