/*
 * Exercises the firmware and trace code from file bytes through to the emulated card: reading
 * image files and S-records, ordering versions, deciding on a burn, burning and reading back, and
 * building the text of a trace upload. Images come from makeImage, so a test breaks one thing in
 * an otherwise valid image. The card tests share one link, since the FLS functions take no handle.
 * Each therefore sets up an EmulatedCardScope first, then calls FLS_init, and calls FLS_close
 * before that scope ends.
 */
#include "machine/card/Firmware.h"
#include "machine/card/TraceFileHeader.h"
#include "machine/card/TraceUpload.h"
#include "machine/card/WebCode.h"
#include "machine/card/tests/CardTestUtil.h"
#include "machine/card/tests/FirmwareImages.h"

#include <QTemporaryFile>

#include <cstdio>

namespace {

// Puts the bytes in an unnamed temporary file and rewinds it, so the reader under test starts at
// offset 0. The caller owns the handle, and closing it also deletes the file.
FILE* fileWith(const QByteArray& bytes)
{
    FILE* f = std::tmpfile();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    std::rewind(f);
    return f;
}

TEST(Firmware, ImageFilesAreCheckedWhole)
{
    const auto img = makeImage(60000, 0x0366, 12440);
    std::vector<unsigned char> buf(DUZ_IMAGE_AREA);
    FILE* f = fileWith(duzFile(img));
    EXPECT_EQ(duz_read(f, buf.data(), DUZ_IMAGE_AREA), 60000);
    std::fclose(f);

    QByteArray bad = duzFile(img);
    bad[0] = 'X';
    f = fileWith(bad);
    EXPECT_EQ(duz_read(f, buf.data(), DUZ_IMAGE_AREA), 0);
    EXPECT_EQ(std::ftell(f), 4); // nothing read past the magic
    std::fclose(f);

    f = fileWith(duzFile(img) + 'x'); // one byte more than its header says
    EXPECT_EQ(duz_read(f, buf.data(), DUZ_IMAGE_AREA), 0);
    std::fclose(f);

    // Byte 5000 lies outside the header that starts at 1024, so length and version still read
    // correctly and only the checksum can give the change away.
    auto flipped = img;
    flipped[5000] ^= 1;
    f = fileWith(duzFile(flipped));
    EXPECT_EQ(duz_read(f, buf.data(), DUZ_IMAGE_AREA), 0);
    std::fclose(f);
}

TEST(Firmware, VersionsTextsAndOrder)
{
    // The first word holds two numbers, one in each byte: 0x0366 is 3 and 0x66 = 102. When the
    // high byte is 0 the text starts with the low byte instead, and the second word is padded to
    // three digits.
    EXPECT_EQ(FirmwareVersion::fromWords(0x0366, 12440).text(), "3.102.12440");
    EXPECT_EQ(FirmwareVersion::fromWords(0x0066, 3).text(), "102.003");
    EXPECT_EQ(FirmwareVersion::fromWords(0x0066, 3).text(true), "102.003.00000");
    EXPECT_TRUE(FirmwareVersion::fromWords(0x0366, 2).newerThan(FirmwareVersion::fromWords(0x0366, 1)));
    EXPECT_TRUE(FirmwareVersion::fromWords(0x0367, 0).newerThan(FirmwareVersion::fromWords(0x0366, 9)));
    EXPECT_FALSE(FirmwareVersion::fromWords(0x0366, 1).newerThan(FirmwareVersion::fromWords(0x0366, 1)));
    duz_info dev{DUZ_DEV_WORD1, DUZ_DEV_WORD2, 60000, 0};
    EXPECT_EQ(duz_versionLabel(&dev), "DEV");
    EXPECT_EQ(duz_versionLabel(nullptr), "BAD");
}

TEST(Firmware, DecisionOnMount)
{
    // The last field of a duz_info is the checksum stored in the header, and Case::check is the
    // one computed over the card. A mismatch means burn even where the version alone would only
    // ask. A development image is left alone despite a mismatch if its stored value is
    // DUZ_DEV_CHECK.
    const duz_info def{0x0366, 12440, 60000, 1};
    struct Case { bool headerOk; duz_info card; std::uint32_t check; FirmwareAction expected; };
    const Case cases[] = {
        {false, {}, 0, FirmwareAction::Burn},                                       // blank card
        {true, {0x0366, 12000, 60000, 77}, 77, FirmwareAction::Ask},                // older, intact
        {true, {0x0366, 12440, 60000, 77}, 77, FirmwareAction::Nothing},            // same
        {true, {0x0367, 1, 60000, 77}, 77, FirmwareAction::Nothing},                // newer
        {true, {0x0366, 12000, 60000, 77}, 78, FirmwareAction::Burn},               // damaged
        {true, {DUZ_DEV_WORD1, DUZ_DEV_WORD2, 60000, DUZ_DEV_CHECK}, 5, FirmwareAction::Nothing},
        {true, {DUZ_DEV_WORD1, DUZ_DEV_WORD2, 60000, 6}, 5, FirmwareAction::Burn},
    };
    for (const Case& c : cases)
        EXPECT_EQ(firmware_decide(def, c.headerOk, c.card, c.check), c.expected);
}

TEST(Firmware, SRecords)
{
    std::vector<char> buf(0x41, 0);
    // A good result is the address just past the last data byte: three bytes at 0x10 give 0x13.
    // Negative results tell the kinds of failure apart.
    struct Case { const char* text; int result; int state; };
    const Case cases[] = {
        // S1 at 0x0010: 01 02 03; check = ~(06+00+10+01+02+03) = E3
        {"junk S0030000FC\nS10600100102 03E3\n", -4, 0}, // a blank inside the data is a bad digit
        {"S106001001020 3E3", -4, 0},
        {"S1060010010203E3\nS9030000FC\n", 0x13, 0},
        {"s1060010010203e3\ns9030000fc\n", 0x13, 0},
        {"S1060010010203E3\n", -4, 0},                // no end record
        {"S1060010010203E4\nS9030000FC\n", -2, 0},    // check byte
        {"S4060010010203E3\n", -1, 0},                // record type
        {"S1060040010203B3\nS9030000FC\n", -3, 0},    // at 0x40..0x42: only 0x40 fits
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the look at buf[0x40] after the loop sees only what the last
        // case copied. That case must stay last.
        std::fill(buf.begin(), buf.end(), 0);
        FILE* f = fileWith(c.text);
        EXPECT_EQ(srec_read(f, buf.data(), 0x41, 0), c.result) << c.text;
        EXPECT_EQ(srec_state(), c.state);
        std::fclose(f);
    }
    // The part inside the buffer was copied.
    EXPECT_EQ(buf[0x40], 1);
    FILE* f = fileWith("S1060010010203E3\nS9030000FC\n");
    ASSERT_EQ(srec_read(f, buf.data(), 64, 0), 0x13);
    EXPECT_EQ(buf[0x10], 1);
    EXPECT_EQ(buf[0x12], 3);
    std::fclose(f);
}

// A 256 KB image on 64 KB sectors: 64 chunks, 4 erases, read back whole.
TEST(Firmware, BurnWritesEveryChunkAfterErasingItsSectors)
{
    for (const CardGeometry& g : kGeometries) {
        EmulatedCardScope scope(g.total, g.sector);
        // Starting from zeros makes a missing erase visible: a write can clear bits but not set
        // them, so the image and the 0xFF tail appear only in sectors that were really erased.
        std::fill(scope.card->bytes().begin(), scope.card->bytes().begin() + DUZ_IMAGE_AREA, 0x00);
        ASSERT_EQ(FLS_init(0), 0);
        // 100 bytes short of the full area, so the last of the 64 chunks of 4096 bytes is a
        // partial one and still has to be counted.
        const auto img = makeImage(DUZ_IMAGE_AREA - 100, 0x0366, 12440);
        int chunks = 0;
        ASSERT_EQ(firmware_burn(img.data(), int(img.size()), [&](int, int) { ++chunks; }), 0) << g.name;
        EXPECT_EQ(chunks, 64);
        EXPECT_EQ(scope.card->erases, DUZ_IMAGE_AREA / g.sector) << g.name;
        EXPECT_TRUE(std::equal(img.begin(), img.end(), scope.card->bytes().begin())) << g.name;
        // The rest of the last sector stays erased.
        EXPECT_EQ(scope.card->bytes()[DUZ_IMAGE_AREA - 50], 0xFF);
        FLS_close();
    }
}

TEST(Firmware, CardHeaderAndCheckReadBack)
{
    EmulatedCardScope scope(1 << 20, 64 << 10);
    ASSERT_EQ(FLS_init(0), 0);
    duz_info info;
    EXPECT_EQ(duz_flash_info(&info), -1); // blank card
    const auto img = makeImage(100000, 0x0366, 12440);
    ASSERT_EQ(firmware_burn(img.data(), int(img.size())), 0);
    ASSERT_EQ(duz_flash_info(&info), 0);
    EXPECT_EQ(info.length, 100000u);
    EXPECT_EQ(duz_flash_cksum(&info), info.cksum);
    EXPECT_EQ(firmware_decide(info, true, info, duz_flash_cksum(&info)), FirmwareAction::Nothing);

    // Both ends of the accepted length range, 51200 and 0x37000, are tried with the nearest length
    // outside. The burn itself succeeds for all four; it is reading the header back that refuses
    // the length.
    for (auto [length, ok] : {std::pair{51199, false}, {51200, true}, {0x37000, true}, {0x37001, false}}) {
        auto small = makeImage(length, 0x0366, 1);
        ASSERT_EQ(firmware_burn(small.data(), int(small.size())), 0);
        EXPECT_EQ(duz_flash_info(&info) == 0, ok) << length;
    }
    FLS_close();
}

TEST(Firmware, FailedEraseOrWriteStopsTheBurn)
{
    EmulatedCardScope scope(1 << 20, 64 << 10);
    ASSERT_EQ(FLS_init(0), 0);
    const auto img = makeImage(100000, 0x0366, 1);
    // Address 70000 is in the second 64 KB sector (65536 to 131071) and inside the 100000-byte
    // image, so the burn cannot finish without touching it.
    scope.card->badFrom = 70000;
    scope.card->badTo = 70001;
    EXPECT_EQ(firmware_burn(img.data(), int(img.size())), 4);
    FLS_close();
}

// Worn cells take a write without a word and keep their bits: the burn
// reads every chunk back from the card and fails where the card does not
// hold the image, wherever the cell lies; an image whose bytes there are
// already what the worn cell holds (0xFF) still burns.
TEST(Firmware, AWornCellFailsTheBurnInsteadOfLeavingADamagedImage)
{
    const auto img = makeImage(100000, 0x0366, 1);
    // The first and last bytes of the image, both sides of the first 4096-byte chunk boundary, and
    // one place in the middle. Image byte 4095 is (4095 * 13 + 5) mod 256 = 0xF8, which a cell
    // stuck at 0xFF cannot show, so 4 is expected there.
    for (const int at : {0, 4095, 4096, 50001, 99999}) {
        EmulatedCardScope scope(1 << 20, 64 << 10);
        ASSERT_EQ(FLS_init(0), 0);
        scope.card->wornFrom = at;
        scope.card->wornTo = at + 1;
        const int rc = firmware_burn(img.data(), int(img.size()));
        if (img[size_t(at)] == 0xFF)
            EXPECT_EQ(rc, 0) << at;
        else
            EXPECT_EQ(rc, 4) << at;
        FLS_close();
    }
    // The cells sound again: the same image burns and reads back whole.
    EmulatedCardScope scope(1 << 20, 64 << 10);
    ASSERT_EQ(FLS_init(0), 0);
    ASSERT_EQ(firmware_burn(img.data(), int(img.size())), 0);
    EXPECT_TRUE(std::equal(img.begin(), img.end(), scope.card->bytes().begin()));
    FLS_close();
}

TEST(TraceHeader, TextsAreCutAtTheirFields)
{
    char raw[176];
    std::memset(raw, 0, sizeof raw);
    // Fills all 64 bytes of the field with no terminator, and the next text follows directly at
    // 66. The getter has to stop at the field's end by itself.
    std::memset(raw + 2, 'D', 64);
    std::memcpy(raw + 66, "My Board", 8);
    std::memcpy(raw + 98, "3.102.12440.00000001", 20);
    std::memcpy(raw + 130, "SN-001", 6);
    raw[154] = 1;
    raw[155] = 2;
    const TraceFileHeader h(raw);
    char buf[80];
    EXPECT_EQ(std::string(h.getDescription(buf, 65)), std::string(64, 'D'));
    // The number is a count of characters: 10 gives ten of them, and the terminator comes on top.
    EXPECT_EQ(std::string(h.getVersion(buf, 10)), "3.102.1244");
    EXPECT_EQ(std::string(h.getProject(buf, 40)), "My Board");
    EXPECT_EQ(std::string(h.getSerial(buf, 24)), "SN-001");
    EXPECT_EQ(h.word154, 0x0102);
}

TEST(WebCode, EncodesDecodesAndChecks)
{
    // "abc": length 000003 -> AAAD; 0x616263 -> YWJj; checks = seeds ^ groups.
    const QByteArray text = WebCode::encode(QByteArray("abc"), 0);
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    // The alphabet positions of Y, W, J and j. XORed with the seeds they give 13, 60, 58 and 47,
    // so the whole text is AAADYWJjN86v. The length characters do not enter the checks.
    const int groups[4] = {24, 22, 9, 35};
    const int seeds[4] = {0x15, 0x2A, 0x33, 0x0C};
    QByteArray expected = "AAADYWJj";
    for (int k = 0; k < 4; ++k)
        expected += alphabet[seeds[k] ^ groups[k]];
    EXPECT_EQ(text, expected);
    EXPECT_EQ(WebCode::decode(text), QByteArray("abc"));

    // Covers each remainder of a division by 3, and sizes around a full line: 54 bytes make 4 + 72
    // + 4 = 80 characters, which must wrap at 72.
    for (int n : {0, 1, 2, 3, 53, 54, 55, 1000}) {
        QByteArray data;
        for (int i = 0; i < n; ++i)
            data += char(i * 31 + 7);
        const QByteArray lines = WebCode::encode(data, 72);
        EXPECT_EQ(lines.size() - lines.count('\n'), 4 + 4 * ((n + 2) / 3) + 4) << n;
        const QList<QByteArray> rows = lines.split('\n');
        ASSERT_EQ(rows.last(), QByteArray()); // ends with a newline
        // The split leaves an empty last row after the final newline, and the row before it may be
        // short, so only the rows ahead of those two must be full.
        for (int i = 0; i + 2 < rows.size(); ++i)
            EXPECT_EQ(rows[i].size(), 72) << n;
        EXPECT_GE(rows[rows.size() - 2].size(), 4);
        EXPECT_EQ(WebCode::decode(lines), data) << n;
        QByteArray broken = lines;
        // Counting back from the newline, this is the third of the four check characters, so the
        // data stays intact and the check alone must reject the text.
        broken[broken.size() - 3] = broken[broken.size() - 3] == 'A' ? 'B' : 'A';
        EXPECT_TRUE(WebCode::decode(broken).isEmpty()) << n;
    }
    EXPECT_TRUE(WebCode::decode(QByteArray("AAA")).isEmpty());
    EXPECT_TRUE(WebCode::decode(QByteArray("AAAJYWJj")).isEmpty()); // says 9 bytes
}

TEST(TraceUpload, BodyLinesCannotBeInjected)
{
    char raw[176];
    std::memset(raw, 0, sizeof raw);
    std::memcpy(raw + 2, "Spindle stall", 13);
    std::memcpy(raw + 98, "3.102", 5);
    std::memcpy(raw + 130, "K55", 3);
    const TraceFileHeader h(raw);
    const QByteArray trace("trace bytes");
    // The note tries to start a line of its own. Carriage return and newline each become a blank,
    // hence the two blanks in the expected text, and the outer blanks are trimmed.
    const QByteArray body = traceRequestBody(trace, &h, QStringLiteral("  it stopped\r\nSN=forged  "), 3, 102);
    const QByteArray code = WebCode::encode(qCompress(trace), 72);
    EXPECT_EQ(body, code + "--\nSN=K55\nFW=3.102\nDESC=Spindle stall\nGUI=3.102\nNOTE=it stopped  SN=forged\n");
    EXPECT_EQ(qUncompress(WebCode::decode(code)), trace);

    // Without a header the fields get fixed words, an empty note leaves out the NOTE line, and the
    // minor version 7 is padded to 007.
    const QByteArray plain = traceRequestBody(trace, nullptr, QString(), 3, 7);
    EXPECT_TRUE(plain.endsWith("--\nSN=Unknown\nFW=Unknown\nDESC=None\nGUI=3.007\n"));
    EXPECT_EQ(traceUploadUrl().scheme(), "https");
}

} // namespace
