#pragma once
// Keystroke entry of a length as a woodworker writes it: a whole number, a
// mixed fraction ("1 3/8"), a plain fraction ("5/16") or a decimal
// ("2.125"), one key at a time. The module keeps the parts of the number,
// caps each one, rebuilds a canonical text of the keys it took and tells
// whether the entry is complete and what it is worth. All state lives in a
// record the caller owns; the module allocates nothing.
#include <cstdint>

struct lenEntry_t
{
    int32_t* current;     // the number digits go into: whole, numerator or denominator
    int32_t whole;
    int32_t maxWhole;
    int32_t numerator;    // while decimals are typed: the digits after the point
    int32_t decimalLimit; // 10 to the power of the decimals allowed
    int32_t denominator;  // while decimals are typed: 10 to the power typed; 0 while none
    int32_t maxFraction;
    char text[21];        // canonical text of the keys taken, NUL-terminated at length
    uint8_t length;
    uint8_t mode;         // 0 whole, 1 numerator, 2 denominator, 3 decimals
    uint8_t prevMode;     // the mode before the last separator
    uint32_t flags;       // LEN_NEGATIVE, LEN_NEG_ALLOWED, LEN_FIELD_EMPTY
};

enum : uint32_t {
    LEN_NEGATIVE = 2,
    LEN_NEG_ALLOWED = 4,
    LEN_FIELD_EMPTY = 8, // a separator opened a number that holds no digit yet
};

// The most characters the text holds; a key that would make it longer is refused.
inline constexpr int LEN_MAX_TEXT = 20;

void len_init(lenEntry_t* entry, int maxWhole, int maxFraction, int decimalDigits, unsigned allowNegative);
// 0 when the key was taken or quietly ignored (a digit over a limit, a zero
// that cannot start a number), 1 when it is refused. Key 8 is backspace.
int len_process(lenEntry_t* entry, char key);
float len_float(lenEntry_t* entry);
// 1 when complete: a denominator was given, or no numerator was started.
int len_isValid(lenEntry_t* entry);
const char* len_str(lenEntry_t* entry);
void len_newMode(lenEntry_t* entry, char mode);
// The digit steps: each works on the key written at text[length] and returns
// 0 when it consumed the key, 1 when not.
int get_wholeNum(lenEntry_t* entry);
int get_decimal(lenEntry_t* entry);
