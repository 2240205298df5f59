/*
 * Turns a stored configuration record and the user's adjustments into the machine_config in force,
 * and back into a record. Stored2Config checks a record, decodes it, adds the adjustments of a
 * valid Settings block and ends with CalcConfig, which works out the reciprocals and ratios.
 * LoadConfig applies the defaults first, so that a failed read still leaves a complete
 * configuration. Settings keeps two copies of its bytes: load brings stored into data, adjustments
 * are made in data, and update writes them back. The console menu edits config directly and calls
 * CalcConfig after a value is entered.
 */
#include "machine/emulator/Config.h"
#include "machine/emulator/Frame.h"
#include <bit>
#include <cstdlib>
#include <cstring>

namespace emu {

machine_config config;
i32 front_enc_per_in = 0;
i32 back_enc_per_in = 0;

// Size of one step of an X adjustment in encoder counts, chosen by bit 4 of a flag byte: the small
// step is finer, the large one reaches further.
const i32 XFactTable[2] = {8, 32};
// Steps per unit of an aux adjustment, chosen by bit 5 of a flag byte. These divide, so index 0 is
// the finer one here too.
const i32 AuxFactTable[2] = {64, 8};

namespace {
constexpr float kTick = std::bit_cast<float>(0x3a7fda40u); // 0.000976 s
constexpr float kAuxDefault = std::bit_cast<float>(0x445e9b85u); // 890.43

// Edges are stored as a 16-bit distance from -45000, because the values themselves don't fit 16
// bits. 0xbfe9 is -16407 as a signed number, which gives -45000 + 16407 = -28593.
i32 decodeXEdge(i16 coded)
{
    return -45000 - static_cast<i32>(coded);
}
// The inverse of decodeXEdge in the low 16 bits: 20536 is -45000 + 65536. -28593 gives 49129,
// again 0xbfe9. Values outside -77767 to -12232 don't survive the round trip.
u16 encodeXEdge(i32 value)
{
    return static_cast<u16>(static_cast<u32>(wsub(20536, value)));
}
} // namespace

// ---- stored record -------------------------------------------------------

u16 stored_config::u16At(int offset) const
{
    return static_cast<u16>(raw[offset] | (raw[offset + 1] << 8));
}

// Each byte is widened to unsigned before its shift, as a top byte of 0x80 or more would not fit a
// signed int when shifted by 24.
u32 stored_config::u32At(int offset) const
{
    return static_cast<u32>(raw[offset]) | (static_cast<u32>(raw[offset + 1]) << 8)
        | (static_cast<u32>(raw[offset + 2]) << 16) | (static_cast<u32>(raw[offset + 3]) << 24);
}

void stored_config::setU16(int offset, u16 v)
{
    raw[offset] = static_cast<u8>(v);
    raw[offset + 1] = static_cast<u8>(v >> 8);
}

void stored_config::setU32(int offset, u32 v)
{
    for (int i = 0; i < 4; ++i)
        raw[offset + i] = static_cast<u8>(v >> (8 * i));
}

QByteArray stored_config::bytes() const
{
    return QByteArray(reinterpret_cast<const char*>(raw), Size);
}

// Takes a block of exactly Size bytes; with another length the record keeps its contents.
bool stored_config::setBytes(const QByteArray& bytes)
{
    if (bytes.size() != Size)
        return false;
    std::memcpy(raw, bytes.constData(), Size);
    return true;
}

// Gives both the number of bytes the check word covers and the offset where it is stored, since it
// follows them directly. Version 0x1009 gives 108; 0 means an unknown version.
int storedConfigCheckLength(u16 version)
{
    static const int lengths[10] = {82, 84, 86, 92, 96, 98, 102, 104, 104, 108};
    if (version < 0x1000 || version > 0x1009)
        return 0;
    return lengths[version - 0x1000];
}

// Builds two sums at once: the low byte is rotated right before each XOR, so it depends on the
// order of the bytes, while the high byte is a plain XOR. With seed 0 and bytes 1, 2 the low byte
// goes 0x01, then 0x80 ^ 0x02 = 0x82, the high byte is 3, and the result is 0x0382. Length 0
// returns the seed.
u16 CalcChecksum8(const u8* data, u16 seed, int length)
{
    u8 hash = static_cast<u8>(seed);
    u8 parity = static_cast<u8>(seed >> 8);
    for (int i = 0; i < length; ++i) {
        hash = static_cast<u8>(((hash >> 1) | (hash << 7)) ^ data[i]);
        parity = static_cast<u8>(parity ^ data[i]);
    }
    return static_cast<u16>((parity << 8) | hash);
}

float GetTimerPeriodSeconds()
{
    return kTick;
}
// Ticks per second in 256ths: 1 / 0.000976 is about 1024.59, and times 256 that is 262295. It must
// change together with kTick.
i32 GetTimerTicksPerSecondFixed()
{
    return 262295;
}

// Builds the defaults as a stored record, so they pass through the same checks and decoding as a
// record that was read.
stored_config DefaultConfig()
{
    stored_config s;
    s.setU16(0, 0x1009);
    s.setU16(4, 38450);
    s.setU16(6, 6580);
    s.setU16(8, 6580);
    s.setU16(10, 30867);
    s.setU16(12, 30867);
    // Three groups of three: servoA, servoB and servoC, each for X, Y and Z. Stored2Config puts
    // fixed values in place of the X ones.
    const u32 servo[9] = {640, 768, 768, 25, 38, 38, 6400, 5120, 5120};
    for (int i = 0; i < 9; ++i)
        s.setU32(24 + 4 * i, servo[i]);
    s.setU16(60, 0xbfe9);
    s.setU16(62, 0xc1cc);
    s.setU16(64, static_cast<u16>(-74));
    s.setU16(66, 86);
    s.setU16(70, static_cast<u16>(-85));
    s.setU32(76, 0x445e9b85u);
    s.setU16(80, 20);
    s.setU16(82, 4339);
    s.setU16(84, 1104);
    s.setU16(92, 0xc09d);
    s.setU16(94, 0xc265);
    s.setU16(102, 1);
    // Must stay last, because the word covers all the fields before offset 108.
    s.setU16(108, CalcChecksum8(s.raw, kConfigSeed, 108));
    return s;
}

// Applies a record of any version from 0x1000 to 0x1009 and returns false for one it refuses.
// Later versions only add fields, so the common part is read first and each version test then adds
// its own.
bool Stored2Config(const stored_config* stored)
{
    machine_config& c = config;
    c.size = 180;
    const u16 version = stored->version();
    if (version < 0x1000 || version > 0x1009) {
        rel_printf("Stored2Config: Invalid version (ver=%#04x)\n", version);
        return false;
    }
    // The check word is tested before anything is applied, so that a
    // refused record leaves the configuration in force untouched.
    const int length = storedConfigCheckLength(version);
    const u16 expected = stored->u16At(length);
    const u16 got = CalcChecksum8(stored->raw, kConfigSeed, length);
    if (expected != got) {
        rel_printf("Stored2Config: Checksum failed (e:%04x g:%04x, sz:%d, v1008:%d, v1009:%d)\n", expected,
            got, length, 104, 108);
        return false;
    }
    for (int a = 0; a < 3; ++a) {
        c.encPerInch[a] = stored->u16At(4 + 2 * a);
        c.backlash[a] = stored->u16At(14 + 2 * a);
        c.servoA[a] = static_cast<i32>(stored->u32At(24 + 4 * a));
        c.servoB[a] = static_cast<i32>(stored->u32At(36 + 4 * a));
        c.servoC[a] = static_cast<i32>(stored->u32At(48 + 4 * a));
        // Not part of the record, so a stop distance entered in the menu is lost when a record is
        // applied.
        c.stopDistance[a] = 0;
    }
    c.xNearEdgeOffset = decodeXEdge(stored->i16At(62));
    c.xFarEdgeOffset = decodeXEdge(stored->i16At(60));
    // Records before 0x1004 have one pair of X edges, which then serves for both; later ones
    // replace the copies below.
    c.xNearEdgeOffsetNeg = c.xNearEdgeOffset;
    c.xFarEdgeOffsetNeg = c.xFarEdgeOffset;
    c.yNearEdgeOffset = stored->i16At(64);
    c.yFarEdgeOffset = stored->i16At(66);
    c.altYBacklash = c.backlash[AXIS_Y];
    c.surfaceOffset = stored->i16At(70);
    // Stands for records of version 0x1000, which have no surface distance. zPlateOffset,
    // serialNumber and the two bit offsets have no such default: an older record leaves them as
    // they were.
    c.surfaceDist = 4450;
    c.backlashComp = 1;
    c.zDepthFlagOffset = stored->i16At(72);
    c.auxFrequency = stored->u16At(80);
    c.auxEncPerInch = std::bit_cast<float>(stored->u32At(76));
    c.hardwareRevision = 0;
    // Set afresh here because applyAdjustments adds to it; otherwise each applied record would add
    // the adjustment again.
    c.rotaryAuxEncPerInch = 914.0f;
    if (version >= 0x1001)
        c.surfaceDist = stored->i16At(82);
    if (version >= 0x1002)
        c.zPlateOffset = stored->i16At(84);
    if (version >= 0x1003)
        c.serialNumber = stored->u32At(88);
    if (version >= 0x1004) {
        c.xNearEdgeOffsetNeg = decodeXEdge(stored->i16At(94));
        c.xFarEdgeOffsetNeg = decodeXEdge(stored->i16At(92));
    }
    if (version >= 0x1005)
        c.altYBacklash = stored->i16At(96);
    if (version >= 0x1006) {
        c.carvingBitOffset = stored->i16At(98);
        c.cuttingBitOffset = stored->i16At(100);
    }
    if (version >= 0x1008)
        c.hardwareRevision = stored->u16At(102);
    // The X servo values are fixed whatever the record holds: the default record's 640, 25 and
    // 6400 become 256, 25 and 2560.
    c.servoA[AXIS_X] = 256;
    c.servoB[AXIS_X] = 25;
    c.servoC[AXIS_X] = 2560;
    // Adjustments are added only from a valid block. They come before CalcConfig because they
    // change the encoder counts it takes reciprocals of.
    if (Settings::load())
        Settings::applyAdjustments(c);
    CalcConfig(false);
    return true;
}

// Takes a record from a raw buffer, which must be exactly Size bytes; null or another size is
// refused before config is touched. The bytes are copied, so the buffer needs no alignment and may
// go away afterwards.
bool applyStoredConfigBytes(const uint8_t* data, size_t size)
{
    if (!data || size != static_cast<size_t>(stored_config::Size))
        return false;
    stored_config s;
    std::memcpy(s.raw, data, stored_config::Size);
    return Stored2Config(&s);
}

// Writes the values in force, with any adjustments already added, at version 0x1009 whatever
// version they came from. Stop distances and rotaryAuxEncPerInch have no place in the record and
// are left out.
stored_config Config2Stored()
{
    const machine_config& c = config;
    stored_config s;
    s.setU16(0, 0x1009);
    for (int a = 0; a < 3; ++a) {
        // The 16-bit fields keep the low half of a value. Counts per inch are read back unsigned,
        // so 38450 survives; an offset is read back signed and must lie within -32768 to 32767.
        s.setU16(4 + 2 * a, static_cast<u16>(c.encPerInch[a]));
        s.setU16(14 + 2 * a, static_cast<u16>(c.backlash[a]));
        s.setU32(24 + 4 * a, static_cast<u32>(c.servoA[a]));
        s.setU32(36 + 4 * a, static_cast<u32>(c.servoB[a]));
        s.setU32(48 + 4 * a, static_cast<u32>(c.servoC[a]));
    }
    s.setU16(60, encodeXEdge(c.xFarEdgeOffset));
    s.setU16(62, encodeXEdge(c.xNearEdgeOffset));
    s.setU16(64, static_cast<u16>(c.yNearEdgeOffset));
    s.setU16(66, static_cast<u16>(c.yFarEdgeOffset));
    s.setU16(70, static_cast<u16>(c.surfaceOffset));
    s.setU16(72, static_cast<u16>(c.zDepthFlagOffset));
    s.setU32(76, std::bit_cast<u32>(c.auxEncPerInch));
    s.setU16(80, static_cast<u16>(c.auxFrequency));
    s.setU16(82, static_cast<u16>(c.surfaceDist));
    s.setU16(84, static_cast<u16>(c.zPlateOffset));
    s.setU32(88, c.serialNumber);
    s.setU16(92, encodeXEdge(c.xFarEdgeOffsetNeg));
    s.setU16(94, encodeXEdge(c.xNearEdgeOffsetNeg));
    s.setU16(96, static_cast<u16>(c.altYBacklash));
    s.setU16(98, static_cast<u16>(c.carvingBitOffset));
    s.setU16(100, static_cast<u16>(c.cuttingBitOffset));
    s.setU16(102, static_cast<u16>(c.hardwareRevision));
    s.setU16(108, CalcChecksum8(s.raw, kConfigSeed, 108));
    return s;
}

// Recomputes what depends on the encoder counts and the aux frequency, so it must run after any
// change to them. The counts per inch and the aux value chosen must not be 0, as they are
// divisors. rotary selects which aux value is used.
void CalcConfig(bool rotary)
{
    machine_config& c = config;
    // Keeps the division for auxTickFactor away from 0. At 20 the factor is 1 / (20 * 0.000976),
    // about 51.2.
    if (c.auxFrequency < 1)
        c.auxFrequency = 20;
    for (int a = 0; a < 3; ++a)
        c.inchPerEnc[a] = 1.0f / static_cast<float>(c.encPerInch[a]);
    c.auxTickFactor = 1.0f / (static_cast<float>(c.auxFrequency) * kTick);
    const float aux = rotary ? c.rotaryAuxEncPerInch : c.auxEncPerInch;
    c.auxInchPerEnc = 1.0f / aux;
    // The ratio is kept in 256ths, and 1/512 adds half of such a step for rounding. With the
    // defaults 38450 / 890.43 is about 43.18, which is stored as roughly 11054.
    c.xToAuxRatio = ftoi((static_cast<float>(c.encPerInch[AXIS_X]) / aux + 1.0f / 512.0f) * 256.0f);
}

// Puts the defaults in force and, unless useDefault is set, tries to replace them by the record
// that is read.
void LoadConfig(bool useDefault)
{
    const stored_config def = DefaultConfig();
    Stored2Config(&def);
    if (useDefault)
        return;
    bool applied = false;
    for (int attempt = 0; attempt < 3 && !applied; ++attempt) {
        stored_config s;
        // A failed read ends the attempts at once; the three tries are for records that were read
        // but refused by Stored2Config.
        if (ReadConfig(&s) != 0)
            break;
        applied = Stored2Config(&s);
    }
    if (!applied) {
        callDisplay(0, 0, "Default Configuration");
        callDisplay(1, 0, "           Press Any Key");
        return;
    }
    // Reached only with a record that was applied: one with neither a hardware revision nor a
    // serial number is reported, but stays in force.
    if (config.hardwareRevision == 0 && config.serialNumber == 0)
        duzError(81, 0);
}

// Leaves the record untouched and reports failure, so LoadConfig keeps the defaults and shows its
// message.
int ReadConfig(stored_config*)
{
    // Blank non-volatile memory: four read attempts, all failing.
    int tries = 4;
    while (tries > 0)
        --tries;
    return 1;
}

void SaveConfig() { }
int AVR_readConfig()
{
    return 0;
}
int AVR_readEeprom()
{
    return 0;
}
void AVR_writeEeprom() { }

// ---- console menu ----------------------------------------------------------

namespace {
// The first number after the pointer is the kind, which tells how the untyped pointer is read: 0 a
// 32-bit integer, 1 a float, 2 an integer in 256ths. It must agree with the field's type. An
// item's number in the menu is its place here plus one.
configItem g_items[] = {
    {"X Enc Per Inch", &config.encPerInch[0], 0, -1},
    {"Y Enc Per Inch", &config.encPerInch[1], 0, -1},
    {"Z Enc Per Inch", &config.encPerInch[2], 0, -1},
    {"X Front Enc Per Inch", &front_enc_per_in, 0, -1},
    {"X Back Enc Per Inch", &back_enc_per_in, 0, -1},
    {"X Backlash", &config.backlash[0], 0, 0},
    {"Y Backlash", &config.backlash[1], 0, 1},
    {"Z Backlash", &config.backlash[2], 0, 2},
    {"Surface Dist", &config.surfaceDist, 0, 2},
    {"Surface Offset", &config.surfaceOffset, 0, 2},
    {"X Near Edge Offset", &config.xNearEdgeOffset, 0, 0},
    {"X Far Edge Offset", &config.xFarEdgeOffset, 0, 0},
    {"X Near Edge Offset Neg", &config.xNearEdgeOffsetNeg, 0, 0},
    {"X Far Edge Offset Neg", &config.xFarEdgeOffsetNeg, 0, 0},
    {"Y Near Edge Offset", &config.yNearEdgeOffset, 0, 1},
    {"Y Far Edge Offset", &config.yFarEdgeOffset, 0, 1},
    {"Z Depth Flag Offset", &config.zDepthFlagOffset, 0, 2},
    {"Z Plate Offset", &config.zPlateOffset, 0, 2},
    {"X Stop Distance", &config.stopDistance[0], 0, 0},
    {"Y Stop Distance", &config.stopDistance[1], 0, 1},
    {"Z Stop Distance", &config.stopDistance[2], 0, 2},
    {"AUX Frequency", &config.auxFrequency, 0, -1},
    {"AUX Enc Per Inch", &config.auxEncPerInch, 1, -1},
    {"Carving bit offset", &config.carvingBitOffset, 0, -1},
    {"Cutting bit offset", &config.cuttingBitOffset, 0, -1},
    {"Hardware Revision", &config.hardwareRevision, 0, -1},
    {"Serial Number", &config.serialNumber, 0, -1},
    {nullptr, nullptr, 0, -1},
};
char g_cfgText[32];
} // namespace

const configItem* configItems()
{
    return g_items;
}
// Leaves out the closing null entry. The count must stay below 96, where the menu's own commands
// begin.
int configItemCount()
{
    return static_cast<int>(sizeof(g_items) / sizeof(g_items[0])) - 1;
}

const char* CfgGet(int item)
{
    if (item < 0 || item >= configItemCount()) {
        std::snprintf(g_cfgText, sizeof g_cfgText, "???");
        return g_cfgText;
    }
    const configItem& it = g_items[item];
    switch (it.kind) {
    case 0:
        std::snprintf(g_cfgText, sizeof g_cfgText, "%d", *static_cast<const i32*>(it.value));
        break;
    case 1:
        std::snprintf(
            g_cfgText, sizeof g_cfgText, "%.3f", static_cast<double>(*static_cast<const float*>(it.value)));
        break;
    case 2:
        // Shown as a fraction of 256ths: 384 appears as 1.500.
        std::snprintf(g_cfgText, sizeof g_cfgText, "%.3f", *static_cast<const i32*>(it.value) / 256.0);
        break;
    default:
        std::snprintf(g_cfgText, sizeof g_cfgText, "???");
    }
    return g_cfgText;
}

// Runs until choice 99 or the end of the input. A new value goes straight into config, so it takes
// effect without a save and is overwritten when a record is applied.
void ConfigUI(FILE* in, FILE* out)
{
    char line[128];
    for (;;) {
        std::fprintf(out, "\n============== Config Menu ============\n");
        for (int i = 0; i < configItemCount(); ++i)
            std::fprintf(out, "%2d) Change %s (%s)\n", i + 1, g_items[i].text, CfgGet(i));
        std::fprintf(out, "96) Use Default Config\n97) Load Config\n98) Save Config\n99) Exit Menu\n");
        std::fprintf(out, "----------------------------------\nYour selection? ");
        if (!std::fgets(line, sizeof line, in))
            return;
        // Text without a number reads as 0, which is no choice, so the menu is shown again.
        const int choice = std::atoi(line);
        if (choice == 99)
            return;
        if (choice == 98)
            continue;
        if (choice == 97 || choice == 96) {
            LoadConfig(choice == 96);
            continue;
        }
        if (choice < 1 || choice > configItemCount())
            continue;
        configItem& it = g_items[choice - 1];
        std::fprintf(out, "\nEnter New %s Value [%s]: ", it.text, CfgGet(choice - 1));
        if (!std::fgets(line, sizeof line, in))
            return;
        const char* p = line;
        while (*p == ' ' || *p == '\t')
            ++p;
        if (it.kind == 0) {
            const long v = std::strtol(p, nullptr, 10);
            // strtol returns 0 for text that is no number, so a 0 counts only if the input starts
            // with that digit. An empty line or "abc" keeps the old value.
            if (v != 0 || *p == '0')
                *static_cast<i32*>(it.value) = static_cast<i32>(v);
        } else {
            const double v = std::strtod(p, nullptr);
            if (v != 0.0 || *p == '0' || *p == '.') {
                if (it.kind == 1)
                    *static_cast<float*>(it.value) = static_cast<float>(v);
                else
                    *static_cast<i32*>(it.value) = ftoi(v * 256.0);
            }
        }
        // Refreshes the derived values after an edit, even if the value was kept. The rotary aux
        // value is not used here.
        CalcConfig(false);
    }
}

// ---- user adjustments ------------------------------------------------------

Settings::SettingsData Settings::stored;
// The working copy, always at the newest version after load; changes to it reach stored only
// through update.
Settings::SettingsData Settings::data;

namespace {
// Bytes covered by the check word of a settings version (0: invalid).
int settingsCheckLength(u8 version)
{
    if (version == 1)
        return 10;
    if (version == 2)
        return 12;
    if (version >= 3 && version <= 5)
        return 20;
    return 0;
}
// The byte is read as signed, so the range is -0.128 to 0.127: 0xFB is -5 and gives -0.005.
float signedThousandths(u8 b)
{
    return static_cast<float>(static_cast<i8>(b)) / 1000.0f;
}
} // namespace

u16 Settings::calcChecksum(const SettingsData& d)
{
    const int length = settingsCheckLength(d.raw[1]);
    return CalcChecksum8(d.raw, checkSeed, length ? length : 20);
}

// The version byte must be set first, as it decides where the word goes. An unknown version is
// treated like the newest, with the word at 20.
void Settings::setChecksum(SettingsData& d)
{
    int length = settingsCheckLength(d.raw[1]);
    if (!length)
        length = 20;
    const u16 sum = CalcChecksum8(d.raw, checkSeed, length);
    d.raw[length] = static_cast<u8>(sum);
    d.raw[length + 1] = static_cast<u8>(sum >> 8);
}

// Accepts a block with the first mark, a known version, the second mark at that version's place
// and a matching check word. The version is tested before the marker because both the marker's
// place and the length depend on it.
bool Settings::validate(const SettingsData& d)
{
    if (d.raw[0] != magic1)
        return false;
    const int length = settingsCheckLength(d.raw[1]);
    if (!length)
        return false;
    const int marker = d.raw[1] == 1 ? 9 : (d.raw[1] == 2 ? 11 : 18);
    if (d.raw[marker] != magic2)
        return false;
    const u16 sum = static_cast<u16>(d.raw[length] | (d.raw[length + 1] << 8));
    return sum == CalcChecksum8(d.raw, checkSeed, length);
}

void Settings::setDefaults(SettingsData& d)
{
    d = SettingsData {};
    d.raw[0] = magic1;
    d.raw[1] = 5;
    d.raw[7] = 2;
    d.raw[13] = 128;
    d.raw[18] = magic2;
    // Has to follow the other bytes, the version above all.
    setChecksum(d);
}

void Settings::reset()
{
    stored = SettingsData {};
    data = SettingsData {};
}

// Copies stored into data, bringing older versions up to 5 on the way. If stored is not valid,
// data gets the defaults and false is returned. stored itself is not changed in either case.
bool Settings::load()
{
    SettingsData d = stored;
    if (!validate(d)) {
        setDefaults(data);
        return false;
    }
    // Holds the version as read while d.raw[1] is raised below, so an old block passes through
    // every later step in turn.
    const u8 version = d.raw[1];
    // In version 1 these bytes held the marker and the low half of the check word; they are
    // adjustments now and must not start with those values.
    if (version < 2) {
        d.raw[9] = 0;
        d.raw[10] = 0;
    }
    // Version 2 had its marker at 11 and its check word at 12 and 13, which would otherwise be
    // read as adjustments and flags.
    if (version <= 2) {
        for (int i = 11; i <= 17; ++i)
            d.raw[i] = 0;
    }
    if (version <= 3) {
        d.raw[1] = 4;
        d.raw[7] &= static_cast<u8>(~0x40);
        d.raw[13] &= static_cast<u8>(~0x40);
        d.raw[18] = magic2;
        setChecksum(d);
    }
    if (version <= 4) {
        d.raw[1] = 5;
        d.raw[13] |= 0x80;
        setChecksum(d);
    }
    data = d;
    return true;
}

// Seals data with its check word and brings stored in line, writing just the bytes that differ.
void Settings::update()
{
    setChecksum(data);
    for (int i = 0; i < Size; ++i) {
        if (stored.raw[i] != data.raw[i])
            stored.raw[i] = data.raw[i];
    }
}

// Starts from what is stored, so unsaved changes in data are dropped. The flag bytes 7, 13 and 15
// are not in the list and keep their values.
void Settings::clearAdjustments()
{
    load();
    for (int i : {2, 3, 4, 5, 6, 9, 10, 11, 12, 14, 16})
        data.raw[i] = 0;
    update();
}

// Adds the adjustments in data to c, so c must hold freshly decoded values: a second call would
// add them again. Offsets are in thousandths of an inch; a byte of 20 at 38450 counts per inch
// moves an X edge by about 769 counts.
void Settings::applyAdjustments(machine_config& c)
{
    const u8* b = data.raw;
    // Taken before encPerInch is adjusted below, so the offsets are scaled by the unadjusted
    // counts.
    const float x = static_cast<float>(c.encPerInch[AXIS_X]);
    const float y = static_cast<float>(c.encPerInch[AXIS_Y]);
    const float z = static_cast<float>(c.encPerInch[AXIS_Z]);
    c.xNearEdgeOffset = wadd(c.xNearEdgeOffset, ftoi(signedThousandths(b[5]) * x));
    c.xFarEdgeOffset = wadd(c.xFarEdgeOffset, ftoi(signedThousandths(b[4]) * x));
    c.xNearEdgeOffsetNeg = wadd(c.xNearEdgeOffsetNeg, ftoi(signedThousandths(b[10]) * x));
    c.xFarEdgeOffsetNeg = wadd(c.xFarEdgeOffsetNeg, ftoi(signedThousandths(b[9]) * x));
    c.yNearEdgeOffset = wadd(c.yNearEdgeOffset, ftoi(signedThousandths(b[3]) * y));
    c.yFarEdgeOffset = wadd(c.yFarEdgeOffset, ftoi(signedThousandths(b[2]) * y));
    c.zPlateOffset = wadd(c.zPlateOffset, ftoi(signedThousandths(b[6]) * z));
    c.auxEncPerInch
        += static_cast<float>(static_cast<i8>(b[12])) / static_cast<float>(AuxFactTable[(b[13] >> 5) & 1]);
    // A byte of -3 with bit 4 of byte 13 set takes away 3 * 32 = 96 counts per inch.
    c.encPerInch[AXIS_X] = wadd(c.encPerInch[AXIS_X], static_cast<i8>(b[11]) * XFactTable[(b[13] >> 4) & 1]);
    c.rotaryAuxEncPerInch
        += static_cast<float>(static_cast<i8>(b[16])) / static_cast<float>(AuxFactTable[(b[15] >> 5) & 1]);
}

namespace {
bool fitsI8(i32 v)
{
    return v >= -128 && v <= 127;
}
} // namespace

// Converts counts to thousandths of an inch with the reciprocals from CalcConfig, which must be up
// to date. At 6580 counts per inch, 658 counts give about 100; beyond a signed byte, some 835
// counts there, it raises an error.
i32 Settings::encToAdjust8(int axis, i32 counts)
{
    const i32 adj = ftoi(static_cast<float>(counts) * config.inchPerEnc[axis] * 1000.0f);
    if (!fitsI8(adj))
        exthrow(45, 630);
    return adj;
}

i32 Settings::adjust8ToEnc(int axis, i8 adj)
{
    return ftoi(static_cast<float>(adj) / 1000.0f * static_cast<float>(config.encPerInch[axis]));
}

// Adds counts to an adjustment already held in thousandths and saves it. adj should point into
// data, since that is what update writes. If the sum doesn't fit a byte, the error comes before
// anything is changed.
void Settings::applyAdjust8(int axis, i8* adj, i32 counts)
{
    const float enc = static_cast<float>(counts)
        + static_cast<float>(*adj) / 1000.0f * static_cast<float>(config.encPerInch[axis]);
    const i32 v = ftoi(enc * config.inchPerEnc[axis] * 1000.0f);
    if (!fitsI8(v))
        exthrow(45, 630);
    *adj = static_cast<i8>(v);
    update();
}

i32 Settings::adjustToXEnc(i8 adj, u8 flags)
{
    return adj * XFactTable[(flags >> 4) & 1];
}

float Settings::adjustToAux(i8 adj, u8 flags)
{
    return static_cast<float>(adj) / static_cast<float>(AuxFactTable[(flags >> 5) & 1]);
}

// Tries the finer step first: 1000 / 8 = 125 fits and gives index 0, while 2000 / 8 = 250 does not
// and 2000 / 32 = 62 gives index 1.
int Settings::calcXFactor(i32 value)
{
    for (int i = 0; i < 2; ++i) {
        if (fitsI8(value / XFactTable[i]))
            return i;
    }
    // Fits neither factor: the search on the machine never ends; stop here.
    exthrow(45, 556);
}

// Same search for the aux steps: 3.0 is 192 in 64ths, too large, and 24 in 8ths, so index 1. If
// neither fits it returns 0 and leaves the error to the range check in auxToAdjust.
int Settings::calcAuxFactor(float value)
{
    for (int i = 0; i < 2; ++i) {
        if (fitsI8(ftoi(value * static_cast<float>(AuxFactTable[i]) + 0.5f)))
            return i;
    }
    return 0;
}

// Writes the byte and its step bit together, because the byte means nothing without the step. The
// other flag bits are kept. Integer division drops what is less than a step: 2000 becomes 62 steps
// of 32, or 1984 counts.
void Settings::xEncToAdjust(i32 value, i8* adj, u8* flags)
{
    const int index = calcXFactor(value);
    const i32 v = value / XFactTable[index];
    if (!fitsI8(v))
        exthrow(45, 556);
    *adj = static_cast<i8>(v);
    *flags = static_cast<u8>((*flags & ~0x10) | (index << 4));
}

// Works like xEncToAdjust, with bit 5 for the step and half a step added for rounding. Both
// outputs are untouched when the error is raised.
void Settings::auxToAdjust(float value, i8* adj, u8* flags)
{
    const int index = calcAuxFactor(value);
    const i32 v = ftoi(value * static_cast<float>(AuxFactTable[index]) + 0.5f);
    if (!fitsI8(v))
        exthrow(45, 598);
    *adj = static_cast<i8>(v);
    *flags = static_cast<u8>((*flags & ~0x20) | (index << 5));
}

// Decodes the present value, adds delta in counts and encodes the sum again, which may change the
// step. 125 steps of 8 are 1000 counts; with a delta of 200 the sum needs steps of 32 and is kept
// as 37, or 1184 counts.
void Settings::_applyXEncAdjust(i8* adj, u8* flags, i32 delta)
{
    xEncToAdjust(wadd(delta, *adj * XFactTable[(*flags >> 4) & 1]), adj, flags);
    update();
}

void Settings::_applyAuxAdjust(i8* adj, u8* flags, float delta)
{
    // The old step bit is used to decode before auxToAdjust replaces it. The result is saved only
    // if the new value fits, as the error skips update.
    auxToAdjust(
        static_cast<float>(*adj) / static_cast<float>(AuxFactTable[(*flags >> 5) & 1]) + delta, adj, flags);
    update();
}

} // namespace emu
