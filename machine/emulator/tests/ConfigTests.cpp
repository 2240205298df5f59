/*
 * Checks how machine settings travel between storage and use. A stored record is verified by its
 * version and check word, then Stored2Config copies it into the global working configuration, and
 * Config2Stored encodes that again. A second, smaller block of settings holds fine adjustments in
 * single bytes, which are added when a record is applied, so Settings::load has to run before
 * Stored2Config. The tests share these globals and start from what the base fixture's
 * initialisation leaves there; several clear the configuration first to see what a record really
 * writes.
 */
#include "machine/emulator/Config.h"
#include "machine/emulator/tests/EmuTestUtil.h"
#include "tests/common/Fixture.h"
#include <bit>
#include <cstring>

using namespace emu;

namespace {

class Configuration : public emutest::Machine
{
};

stored_config fromFixture(const char* name)
{
    stored_config s;
    // EXPECT is used because ASSERT can't return from a function with a result; after a failure
    // the record is still returned.
    EXPECT_TRUE(s.setBytes(fixture::read("emulator-config", name)));
    return s;
}

TEST_F(Configuration, DefaultRecordMatchesFixture)
{
    EXPECT_TRUE(
        fixture::sameBytes(fixture::read("emulator-config", "default-1009.bin"), DefaultConfig().bytes()));
}

TEST_F(Configuration, BlankStorageGivesTheDefaults)
{
    const machine_config& c = config;
    EXPECT_EQ(c.size, 180);
    EXPECT_EQ(c.encPerInch[0], 38450);
    EXPECT_EQ(c.encPerInch[1], 6580);
    EXPECT_EQ(c.encPerInch[2], 6580);
    EXPECT_EQ(c.inchPerEnc[0], 1.0f / 38450);
    EXPECT_EQ((std::array {c.servoA[0], c.servoB[0], c.servoC[0]}), (std::array {256, 25, 2560}));
    EXPECT_EQ((std::array {c.servoA[1], c.servoB[1], c.servoC[1]}), (std::array {768, 38, 5120}));
    EXPECT_EQ((std::array {c.backlash[0], c.backlash[1], c.backlash[2], c.altYBacklash}),
        (std::array {0, 0, 0, 0}));
    EXPECT_EQ(c.backlashComp, 1);
    EXPECT_EQ(c.surfaceDist, 4339);
    EXPECT_EQ(c.surfaceOffset, -85);
    EXPECT_EQ((std::array {c.xNearEdgeOffset, c.xFarEdgeOffset, c.xNearEdgeOffsetNeg, c.xFarEdgeOffsetNeg}),
        (std::array {-29076, -28593, -29229, -28773}));
    EXPECT_EQ(c.yNearEdgeOffset, -74);
    EXPECT_EQ(c.yFarEdgeOffset, 86);
    EXPECT_EQ(c.zPlateOffset, 1104);
    EXPECT_EQ(c.auxFrequency, 20);
    EXPECT_EQ(std::bit_cast<u32>(c.auxEncPerInch), 0x445e9b85u);
    EXPECT_EQ(c.xToAuxRatio, 11054);
    EXPECT_EQ(c.hardwareRevision, 1);
    EXPECT_EQ(c.serialNumber, 0u);
    EXPECT_EQ(c.rotaryAuxEncPerInch, 914.0f);
    EXPECT_EQ(std::bit_cast<u32>(GetTimerPeriodSeconds()), 0x3a7fda40u);
    // This is 256 / 0.000976, the ticks per second with eight fraction bits, cut to an integer.
    EXPECT_EQ(GetTimerTicksPerSecondFixed(), 262295);
    // Passing true switches the ratio to the rotary counts per inch: 38450 * 256 / 914 gives
    // 10769, where 38450 * 256 / 890.43 gave 11054.
    CalcConfig(true);
    EXPECT_EQ(c.xToAuxRatio, 10769);
}

TEST_F(Configuration, WorkingConfigurationEncodesAndReadsBack)
{
    const stored_config encoded = Config2Stored();
    EXPECT_TRUE(fixture::sameBytes(fixture::read("emulator-config", "encoded-1009.bin"), encoded.bytes()));
    // The round trip goes through the global configuration. A refused record yields an empty
    // array, which can't equal the input, so the refusal shows as a failure.
    EXPECT_TRUE(fixture::roundTrips(encoded.bytes(), [](const QByteArray& bytes) {
        stored_config s;
        if (!s.setBytes(bytes) || !Stored2Config(&s))
            return QByteArray();
        return Config2Stored().bytes();
    }));
    EXPECT_EQ(config.xToAuxRatio, 11054);
}

TEST_F(Configuration, RecordsOfEveryVersionAreCheckedOverTheirOwnLength)
{
    // Bytes covered by the check word for versions 0x1000 to 0x1009. The word follows directly:
    // version 0x1003 covers bytes 0 to 91 and keeps its word at 92 and 93.
    const int lengths[10] = {82, 84, 86, 92, 96, 98, 102, 104, 104, 108};
    for (u16 v = 0x1000; v <= 0x1009; ++v) {
        ASSERT_EQ(storedConfigCheckLength(v), lengths[v - 0x1000]);
        stored_config s = DefaultConfig();
        // The version lies inside the checked range, so it has to be set before the sum is taken.
        s.setU16(0, v);
        const int n = lengths[v - 0x1000];
        s.setU16(n, CalcChecksum8(s.raw, kConfigSeed, n));
        config = machine_config {};
        EXPECT_TRUE(Stored2Config(&s)) << std::hex << v;
        // One wrong byte inside the checked range is refused.
        s.raw[n - 1] ^= 0x01;
        EXPECT_FALSE(Stored2Config(&s)) << std::hex << v;
    }
    EXPECT_EQ(storedConfigCheckLength(0x100a), 0);
}

TEST_F(Configuration, VersionDecidesWhichFieldsApply)
{
    stored_config s = fromFixture("version-1000.bin");
    // Clearing first makes a field that the old record lacks show up as 0 instead of the default
    // left by the setup.
    config = machine_config {};
    ASSERT_TRUE(Stored2Config(&s));
    EXPECT_EQ(config.surfaceDist, 4450);
    EXPECT_EQ(config.zPlateOffset, 0); // from 0x1002 on
    EXPECT_EQ(config.hardwareRevision, 0); // from 0x1008 on
    EXPECT_EQ(config.xNearEdgeOffsetNeg, config.xNearEdgeOffset);
    // Invalid versions are refused before anything is applied.
    s.setU16(0, 0x100a);
    // The 1 is a marker: it survives only if the refused records write nothing.
    config.surfaceDist = 1;
    EXPECT_FALSE(Stored2Config(&s));
    s.setU16(0, 0x0fff);
    EXPECT_FALSE(Stored2Config(&s));
    EXPECT_EQ(config.surfaceDist, 1);
}

TEST_F(Configuration, CheckWordIsRotatingHashAndParity)
{
    const u8 data[2] = {0x01, 0x02};
    EXPECT_EQ(CalcChecksum8(data, kConfigSeed, 2), 0x4b9f);
    // With length 0 no byte is mixed in and the seed comes back unchanged.
    EXPECT_EQ(CalcChecksum8(data, 0x4874, 0), 0x4874);
}

TEST_F(Configuration, CalcConfigRepairsAuxFrequency)
{
    // A frequency of 0 would end up as a divisor in the tick factor, so it must be replaced before
    // the factor is worked out.
    config.auxFrequency = 0;
    CalcConfig(false);
    EXPECT_EQ(config.auxFrequency, 20);
    EXPECT_FLOAT_EQ(config.auxTickFactor, 1.0f / (20 * 0.000976f));
}

TEST_F(Configuration, MenuItemsAndTheirTexts)
{
    ASSERT_EQ(configItemCount(), 27);
    // The list has one entry beyond the count, whose null text marks its end.
    EXPECT_EQ(configItems()[27].text, nullptr);
    EXPECT_STREQ(configItems()[22].text, "AUX Enc Per Inch");
    EXPECT_STREQ(CfgGet(22), "890.430");
    EXPECT_STREQ(CfgGet(0), "38450");
    EXPECT_STREQ(CfgGet(10), "-29076");
    int axes[3] = {};
    for (int i = 0; i < configItemCount(); ++i) {
        // Items that belong to no axis have a negative one and must not index the array; that is
        // 11 of the 27.
        if (configItems()[i].axis >= 0)
            ++axes[configItems()[i].axis];
        EXPECT_EQ(configItems()[i].kind, i == 22 ? 1 : 0) << configItems()[i].text;
    }
    EXPECT_EQ((std::array {axes[0], axes[1], axes[2]}), (std::array {6, 4, 6}));
}

TEST_F(Configuration, ConsoleMenuChangesAnItem)
{
    FILE* in = std::tmpfile();
    FILE* out = std::tmpfile();
    ASSERT_TRUE(in && out);
    // Menu numbers start at 1 while item indexes start at 0, so 6 picks index 5 and 23 picks index
    // 22. After 99 the menu returns.
    std::fputs("6\n120\n23\n0.5\n99\n", in);
    std::rewind(in);
    ConfigUI(in, out);
    EXPECT_EQ(config.backlash[0], 120);
    EXPECT_EQ(config.auxEncPerInch, 0.5f);
    std::rewind(out);
    char line[128];
    bool seen = false;
    while (std::fgets(line, sizeof line, out))
        seen = seen || std::strstr(line, " 6) Change X Backlash (0)");
    EXPECT_TRUE(seen);
    std::fclose(in);
    std::fclose(out);
}

TEST_F(Configuration, BlankSettingsAreReplacedByDefaults)
{
    // False means that nothing valid was stored, yet the data is then a complete default block
    // that passes validation.
    EXPECT_FALSE(Settings::load());
    const u8* d = Settings::data.raw;
    EXPECT_EQ(d[0], 195);
    EXPECT_EQ(d[1], 5);
    EXPECT_EQ(d[7], 2);
    EXPECT_EQ(d[13], 128);
    EXPECT_EQ(d[18], 60);
    EXPECT_TRUE(Settings::validate(Settings::data));
}

TEST_F(Configuration, ValidSettingsAreUpgradedAndApplied)
{
    Settings::SettingsData v3 {};
    v3.raw[0] = 195;
    v3.raw[1] = 3;
    v3.raw[5] = 10; // X near edge +0.010 in
    v3.raw[3] = static_cast<u8>(-20); // Y near edge -0.020 in
    v3.raw[7] = 0x42;
    v3.raw[11] = 2; // X scale +2 steps of 8
    v3.raw[18] = 60;
    // The checksum comes last, since changing a byte after it would make the block invalid.
    Settings::setChecksum(v3);
    ASSERT_TRUE(Settings::validate(v3));
    Settings::stored = v3;
    ASSERT_TRUE(Settings::load());
    EXPECT_EQ(Settings::data.raw[1], 5);
    EXPECT_EQ(Settings::data.raw[7], 0x02);
    EXPECT_EQ(Settings::data.raw[13], 0x80);
    EXPECT_TRUE(Settings::validate(Settings::data));

    config = machine_config {};
    const stored_config def = DefaultConfig();
    ASSERT_TRUE(Stored2Config(&def));
    // Products are cut toward zero, not rounded: 384.5 becomes 384 here and -131.6 becomes -131
    // below.
    EXPECT_EQ(config.xNearEdgeOffset, -29076 + 384); // 0.010 x 38450
    EXPECT_EQ(config.yNearEdgeOffset, -74 - 131); // -0.020 x 6580
    EXPECT_EQ(config.encPerInch[0], 38450 + 16);
}

TEST_F(Configuration, AdjustmentsOutsideASignedByteRaise45)
{
    struct Case
    {
        std::function<void()> call;
        int line;
    };
    i8 adj = 0;
    u8 flags = 0;
    const Case cases[] = {
        {[] { Settings::encToAdjust8(AXIS_X, 10000); }, 630},
        {[&] { Settings::applyAdjust8(AXIS_Y, &adj, 6580); }, 630},
        {[] { Settings::calcXFactor(5000); }, 556},
        {[&] { Settings::xEncToAdjust(-5000, &adj, &flags); }, 556},
        {[&] { Settings::auxToAdjust(100.0f, &adj, &flags); }, 598},
    };
    for (const Case& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << "no error raised, line " << c.line;
        } catch (const FirmwareError& e) {
            EXPECT_EQ(e.code, 45);
            EXPECT_EQ(e.line, c.line);
        }
    }
    EXPECT_EQ(Settings::calcXFactor(1000), 0);
    EXPECT_EQ(Settings::calcXFactor(2000), 1);
    EXPECT_EQ(Settings::calcAuxFactor(1.5f), 0);
    EXPECT_EQ(Settings::calcAuxFactor(10.0f), 1);
    // Factor 0 counts in steps of 8 and factor 1, flagged by 0x10, in steps of 32. 2000 / 8 = 250
    // is too big for the byte, so 2000 / 32 is stored as 62 and reads back as 1984.
    Settings::xEncToAdjust(2000, &adj, &flags);
    EXPECT_EQ(adj, 62);
    EXPECT_EQ(flags & 0x10, 0x10);
    EXPECT_EQ(Settings::adjustToXEnc(adj, flags), 1984);
    EXPECT_EQ(Settings::encToAdjust8(AXIS_X, 3845), 100);
    EXPECT_EQ(Settings::encToAdjust8(AXIS_X, 3800), 98);
}

} // namespace

namespace {

TEST_F(Configuration, RefusedRecordLeavesTheConfigurationInForce)
{
    stored_config s = DefaultConfig();
    s.setU16(4, 1000); // X counts per inch, without a new check word
    EXPECT_FALSE(Stored2Config(&s));
    // A copied value and a derived one are both checked, so a half-applied record would show.
    EXPECT_EQ(config.encPerInch[0], 38450);
    EXPECT_EQ(config.xToAuxRatio, 11054);
}

TEST_F(Configuration, CorruptRecordsFromBytesAreRefusedOrApplied)
{
    const QByteArray good = DefaultConfig().bytes();
    const auto* data = reinterpret_cast<const uint8_t*>(good.constData());
    EXPECT_TRUE(applyStoredConfigBytes(data, 112));
    EXPECT_FALSE(applyStoredConfigBytes(data, 111));
    EXPECT_FALSE(applyStoredConfigBytes(nullptr, 112));
    // Every single-bit change inside the checked bytes is caught.
    for (int i = 0; i < 110; ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            QByteArray bad = good;
            bad[i] = static_cast<char>(bad[i] ^ (1 << bit));
            const bool applied
                = applyStoredConfigBytes(reinterpret_cast<const uint8_t*>(bad.constData()), 112);
            EXPECT_FALSE(applied) << "byte " << i << " bit " << bit;
        }
    }
    // Whatever a record holds, applying it never fails hard.
    u32 seed = 12345;
    for (int n = 0; n < 2000; ++n) {
        uint8_t rec[112];
        for (uint8_t& b : rec) {
            seed = seed * 1103515245u + 12345u;
            // The low bits of this kind of generator repeat quickly, so a higher byte is taken.
            b = static_cast<uint8_t>(seed >> 16);
        }
        rec[1] = 0x10;
        // Versions run from 0x1000 to 0x100b; the last two are unknown and have length 0.
        rec[0] = static_cast<uint8_t>(n % 12);
        const int length = storedConfigCheckLength(static_cast<u16>(0x1000 + n % 12));
        if (length && n % 2) {
            const u16 sum = CalcChecksum8(rec, kConfigSeed, length);
            // Odd rounds get a matching word, low byte first, right after the covered bytes; even
            // rounds keep random bytes there and must be refused.
            rec[length] = static_cast<uint8_t>(sum);
            rec[length + 1] = static_cast<uint8_t>(sum >> 8);
        }
        const bool applied = applyStoredConfigBytes(rec, sizeof rec);
        EXPECT_EQ(applied, length != 0 && n % 2 == 1) << n;
    }
}

} // namespace
