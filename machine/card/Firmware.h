#pragma once
// The machine's control firmware: image files of our own format (".duz":
// "QELE" and the image as it lies on the card) and Motorola S-records
// (".s19"), the image header with its versions and check word, the firmware
// on the card, and burning an image into the card's firmware area.
#include <QString>

#include <cstdint>
#include <cstdio>
#include <functional>

inline constexpr int DUZ_IMAGE_AREA = 0x40000;
inline constexpr int DUZ_HEADER_OFFSET = 1024;
inline constexpr int DUZ_MIN_IMAGE = 1068;
inline constexpr int DUZ_MIN_CARD_LENGTH = 51200;
inline constexpr int DUZ_MAX_CARD_LENGTH = 0x37000;
inline constexpr std::uint16_t DUZ_DEV_WORD1 = 0xA5A5;
inline constexpr std::uint16_t DUZ_DEV_WORD2 = 0x5A5A;
inline constexpr std::uint32_t DUZ_DEV_CHECK = 0xC3C33C3Cu;

struct duz_info
{
    std::uint16_t major = 0; // the first version word
    std::uint16_t minor = 0; // the second version word
    std::uint32_t length = 0;
    std::uint32_t cksum = 0;
};

int duz_read(FILE* file, unsigned char* buffer, int capacity);
int duz_buf_info(const unsigned char* buffer, int length, duz_info* info);
std::uint32_t duz_buf_cksum(const unsigned char* buffer, int length);
int duz_flash_info(duz_info* info);
std::uint32_t duz_flash_cksum(const duz_info* info);

int srec_read(FILE* file, char* buffer, int capacity, int base);
int srec_mode(int mode);
int srec_state();

// A version decoded from the two header words: a first word above 255 holds
// major and minor in its bytes and the second word is the build.
struct FirmwareVersion
{
    int major = 0, minor = 0, build = 0;
    bool longForm = false;
    static FirmwareVersion fromWords(std::uint16_t first, std::uint16_t second);
    bool isDevelopment(std::uint16_t first, std::uint16_t second) const;
    // "%d.%03d.%05d" for the long form, "%d.%03d" otherwise (or always long).
    QString text(bool alwaysLong = false) const;
    bool newerThan(const FirmwareVersion& o) const;
};

bool duz_isDevelopment(const duz_info& info);
// The label of an image: "DEV", "BAD" (not readable or failing its checks) or
// its version text.
QString duz_versionLabel(const duz_info* info);

// Reads an image file into a buffer of DUZ_IMAGE_AREA bytes: our own image
// format, else S-records placed from address 0. The image length, or 0 or a
// negative S-record code when the file is neither.
int firmware_readImage(FILE* file, unsigned char* buffer);

// Burns an image into the firmware area in 4096-byte chunks, erasing every
// sector a chunk touches before writing it (and no sector twice). `progress`
// gets the bytes written so far. 0, or the programmer's error code; a write
// that reports no bytes, or whose bytes the card does not hold when read
// back, is an error (4).
int firmware_burn(const unsigned char* image, int length,
                  const std::function<void(int done, int total)>& progress = {});

// What to do with the installed default image when the card is mounted.
enum class FirmwareAction { Nothing, Ask, Burn };
// cardHeaderOk: the card's header could be read; cardCheck: the check word
// the programmer computed over the card's image.
FirmwareAction firmware_decide(const duz_info& defaultInfo, bool cardHeaderOk, const duz_info& cardInfo,
                               std::uint32_t cardCheck);
