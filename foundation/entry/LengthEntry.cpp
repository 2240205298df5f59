/*
 * Runs a small state machine over a record that holds both a text and the number it spells.
 * len_process writes each key provisionally at text[length]; the digit step of the current mode or
 * a separator takes it by advancing length, and the closing NUL erases a key that was not taken.
 * Separators can move digits between whole, numerator and denominator, and backspace undoes those
 * moves. len_init must come first, and the record must then stay in place, because current points
 * into the record itself.
 */
#include "foundation/entry/LengthEntry.h"

namespace {

constexpr char kBackspace = 8;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

void setFlag(lenEntry_t* e, uint32_t flag, bool on)
{
    if (on)
        e->flags |= flag;
    else
        e->flags &= ~flag;
}

bool fieldEmpty(const lenEntry_t* e)
{
    return (e->flags & LEN_FIELD_EMPTY) != 0;
}

// The current number's new value when a digit is appended, or -1 when that
// would pass its limit. The product is formed in 64 bits, so a limit near
// the top of the 32-bit range cannot wrap.
int64_t appendDigit(int64_t number, int digit, int64_t limit)
{
    const int64_t n = number * 10 + digit;
    return n > limit ? -1 : n;
}

// A separator that opens the next number.
void takeSeparator(lenEntry_t* e, uint8_t newMode, int32_t* current)
{
    e->length++;
    setFlag(e, LEN_FIELD_EMPTY, true);
    e->prevMode = e->mode;
    e->mode = newMode;
    e->current = current;
}

// Replaces the first `from` in the text by `to`.
void replaceFirst(lenEntry_t* e, char from, char to)
{
    for (int i = 0; i < e->length; ++i) {
        if (e->text[i] == from) {
            e->text[i] = to;
            return;
        }
    }
}

// The start state: text "0", worth 0, limits and the negatives switch kept.
void reset(lenEntry_t* e)
{
    e->text[0] = '0';
    e->text[1] = 0;
    e->length = 1;
    e->mode = 0;
    e->prevMode = 0;
    e->current = &e->whole;
    e->whole = 0;
    e->numerator = 0;
    e->denominator = 0;
    // Drops the sign and the empty mark, so that after "-" and a backspace a 5 is worth 5, not -5.
    e->flags &= LEN_NEG_ALLOWED;
}

int digitStep(lenEntry_t* e)
{
    return e->mode == 3 ? get_decimal(e) : get_wholeNum(e);
}

int backspace(lenEntry_t* e)
{
    if (e->length == 1) {
        // Back to the start state, so that what the record holds matches
        // the text again after a lone "-", "." or "/" is taken back.
        reset(e);
        return 0;
    }
    if (!fieldEmpty(e)) {
        if (e->length == 0)
            return 0; // nothing left to take back
        // The digit steps find their key at text[length], so the backspace is put there; it
        // overwrites the NUL, which is restored at the shorter length.
        e->text[e->length] = kBackspace;
        digitStep(e);
        e->text[e->length] = 0;
        return 0;
    }
    if (e->length == 0) {
        setFlag(e, LEN_FIELD_EMPTY, false);
        return 0;
    }
    // Take back the separator that opened the current number.
    e->length--;
    e->text[e->length] = 0;
    switch (e->prevMode) {
    case 2:
        // Undoes a second bar: "3/4/" held whole 3 and numerator 4, and becomes "3/4" with
        // numerator 3 and denominator 4.
        if (e->mode == 2) {
            replaceFirst(e, ' ', '/');
            e->denominator = e->numerator;
            e->numerator = e->whole;
            e->whole = 0;
        }
        e->current = &e->denominator;
        e->mode = 2;
        break;
    case 3: {
        int point = -1;
        for (int i = 0; i < e->length; ++i) {
            if (e->text[i] == ' ') {
                e->text[i] = '.';
                point = i;
                break;
            }
        }
        // The bar cleared the decimal scale, so it is rebuilt from the digits after the restored
        // point: "1.125" gives 1000. The numerator was left alone by the bar and needs no repair.
        int32_t d = 1;
        for (int i = point + 1; point >= 0 && i < e->length; ++i)
            d = d < 1000000000 ? d * 10 : d;
        e->denominator = d;
        e->current = &e->numerator;
        e->mode = 3;
        break;
    }
    case 1:
        e->current = &e->numerator;
        e->mode = 1;
        break;
    default:
        if (e->mode == 2) {
            e->whole = e->numerator;
            e->numerator = 0;
        }
        e->current = &e->whole;
        e->mode = 0;
        break;
    }
    e->prevMode = 0;
    setFlag(e, LEN_FIELD_EMPTY, false);
    return 0;
}

} // namespace

void len_init(lenEntry_t* e, int maxWhole, int maxFraction, int decimalDigits, unsigned allowNegative)
{
    // Set before reset(), which keeps this one flag and would otherwise read an unset field.
    e->flags = (allowNegative & 1u) ? LEN_NEG_ALLOWED : 0u;
    reset(e);
    e->maxWhole = maxWhole;
    e->maxFraction = maxFraction;
    // Capped at the largest power of ten a 32-bit field holds.
    int32_t limit = 1;
    for (int i = 0; i < decimalDigits && limit < 1000000000; ++i)
        limit *= 10;
    e->decimalLimit = limit;
}

void len_newMode(lenEntry_t* e, char mode)
{
    setFlag(e, LEN_FIELD_EMPTY, true);
    e->prevMode = e->mode;
    e->mode = uint8_t(mode);
    e->current = mode == 2 ? &e->denominator : (mode == 1 || mode == 3) ? &e->numerator : &e->whole;
}

int get_wholeNum(lenEntry_t* e)
{
    const char key = e->text[e->length];
    if (key == kBackspace) {
        if (e->length > 0)
            e->length--;
        *e->current /= 10;
        // A fraction part takes no leading zero, so 0 there means its last digit is gone and the
        // next backspace takes the separator.
        setFlag(e, LEN_FIELD_EMPTY, *e->current == 0);
        return 0;
    }
    if (!isDigit(key) || (key == '0' && fieldEmpty(e)))
        return 1;
    const int64_t limit = (e->mode == 1 || e->mode == 2) ? e->maxFraction : e->maxWhole;
    const int64_t n = appendDigit(*e->current, key - '0', limit);
    // A digit over the limit leaves length alone yet counts as consumed: with a limit of 99, the
    // last key of "1 100" would make 100, so the text stays "1 10".
    if (n >= 0) {
        *e->current = int32_t(n);
        e->length++;
    }
    setFlag(e, LEN_FIELD_EMPTY, false);
    return 0;
}

int get_decimal(lenEntry_t* e)
{
    const char key = e->text[e->length];
    if (key == kBackspace) {
        if (e->length > 0)
            e->length--;
        e->numerator /= 10;
        e->denominator /= 10;
        // Emptiness is judged by the scale, not the numerator, since "2.0" has numerator 0 yet
        // holds a digit. A scale of 1 means no decimals remain.
        if (e->denominator == 1) {
            e->denominator = 0;
            setFlag(e, LEN_FIELD_EMPTY, true);
        } else {
            setFlag(e, LEN_FIELD_EMPTY, false);
        }
        return 0;
    }
    if (!isDigit(key))
        return 1;
    // An empty field has scale 0, so the first digit starts it at 10: "2.125" runs through 1/10,
    // 12/100 and 125/1000, and with a limit of 1000 a fourth digit is dropped.
    const int64_t den = fieldEmpty(e) ? 10 : int64_t(e->denominator) * 10;
    if (den <= e->decimalLimit) {
        e->numerator = int32_t(int64_t(e->numerator) * 10 + (key - '0'));
        e->denominator = int32_t(den);
        e->length++;
    }
    setFlag(e, LEN_FIELD_EMPTY, false);
    return 0;
}

int len_process(lenEntry_t* e, char key)
{
    if (key == kBackspace)
        return backspace(e);

    if (e->length == 1 && e->text[0] == '0')
        e->length = 0; // the key replaces the initial "0"
    if (e->length >= LEN_MAX_TEXT) {
        e->text[e->length] = 0;
        return 1;
    }
    e->text[e->length] = key;

    int result = 0;
    switch (e->mode) {
    case 0:
        if (key == '-' && e->length == 0 && (e->flags & LEN_NEG_ALLOWED)) {
            e->length++;
            setFlag(e, LEN_NEGATIVE, true);
            break;
        }
        if (get_wholeNum(e) == 0 || fieldEmpty(e))
            break;
        if (key == '-') {
            key = ' ';
            e->text[e->length] = ' ';
        }
        if (key == ' ') {
            takeSeparator(e, 1, &e->numerator);
        } else if (key == '.') {
            takeSeparator(e, 3, &e->numerator);
        } else if (key == '/') {
            // A bar shows that the number typed so far was the numerator, so "3/4" ends as whole 0
            // and 3 over 4.
            e->numerator = e->whole;
            e->whole = 0;
            takeSeparator(e, 2, &e->denominator);
        } else {
            result = 1;
        }
        break;
    case 1:
        // A key the digit step did not take is tried as a separator only once the numerator has a
        // digit; before that it is ignored with result 0, so "3 /" stays "3 ".
        if (get_wholeNum(e) == 0 || fieldEmpty(e))
            break;
        if (key == '/')
            takeSeparator(e, 2, &e->denominator);
        else
            result = 1;
        break;
    case 2:
        if (get_wholeNum(e) == 0 || fieldEmpty(e))
            break;
        // Only a fraction without a whole part can take another bar: "3/4/8" shifts to whole 3 and
        // 4 over 8, worth 3.5.
        if (key == '/' && e->whole == 0) {
            e->whole = e->numerator;
            e->numerator = e->denominator;
            e->denominator = 0;
            takeSeparator(e, 2, &e->denominator);
            e->prevMode = 2;
            replaceFirst(e, '/', ' ');
        } else {
            result = 1;
        }
        break;
    case 3:
        if (get_decimal(e) == 0 || fieldEmpty(e))
            break;
        if (key == '/') {
            // The decimal scale must go before new digits are appended, or "1.3/8" would get the
            // denominator 108 instead of 8.
            e->denominator = 0;
            takeSeparator(e, 2, &e->denominator);
            e->prevMode = 3;
            replaceFirst(e, '.', ' ');
        } else {
            result = 1;
        }
        break;
    default:
        result = 1;
        break;
    }
    e->text[e->length] = 0;
    return result;
}

float len_float(lenEntry_t* e)
{
    float value = float(e->whole);
    if (e->denominator >= 1)
        value += float(e->numerator) / float(e->denominator);
    // The sign covers whole and fraction together: "-2 1/2" is -(2 + 0.5).
    return (e->flags & LEN_NEGATIVE) ? -value : value;
}

int len_isValid(lenEntry_t* e)
{
    // "3/" and "3 5" have a numerator without a denominator and are incomplete; "3 " has neither
    // and passes.
    return (e->denominator != 0 || e->numerator == 0) ? 1 : 0;
}

const char* len_str(lenEntry_t* e)
{
    return e->text;
}
