/*
 * Decodes short coded texts into numeric fields and builds records from plain values. A text
 * enters through create(), which picks the class by its first digit; the first field access then
 * runs decrypt(), which checks the text, undoes each packet with the subclass's key and hands the
 * joined number to unpack(). Subclasses supply the shape: packet count and size, field widths and
 * keys. m_status holds the latest outcome, while m_decoded and m_decodeFailed keep the accessors
 * from decoding a text twice.
 */
#include "foundation/io/EncryptedData.h"
#include "foundation/io/SystemConstants.h"

#include <cctype>
#include <cstdio>

namespace {

// Decimal text of a number, for the debugging helpers.
QString decimalText(const mp_int* value)
{
    int size = 0;
    // The size counts the terminating zero, so the buffer receives a complete C string and
    // fromLatin1 stops at its end.
    if (mp_radix_size(value, 10, &size) != MP_OKAY || size <= 0)
        return QString();
    QByteArray buffer(size, '\0');
    if (mp_to_radix(value, buffer.data(), size_t(size), nullptr, 10) != MP_OKAY)
        return QString();
    return QString::fromLatin1(buffer.constData());
}

} // namespace

// ---------------------------------------------------------------- Key

EncryptedData::Key::Key(const char* exponent, const char* modulus)
{
    // The pairs are compile-time constants; a typo is a programming error.
    if (mp_read_radix(m_exponent, exponent, 10) != MP_OKAY || mp_read_radix(m_modulus, modulus, 10) != MP_OKAY)
        qFatal("EncryptedData::Key: bad key constant");
}

int EncryptedData::Key::apply(const mp_int* x, mp_int* out) const
{
    // The result lies between 0 and modulus - 1, which decrypt() relies on when it treats packets
    // as digits of one large number.
    return mp_exptmod(x, m_exponent, m_modulus, out) == MP_OKAY ? Ok : BadDigit;
}

// ---------------------------------------------------------------- EncryptedData

EncryptedData::EncryptedData(int form, bool fromText, const QString& text)
    : m_form(form), m_fromText(fromText), m_decoded(!fromText), m_text(fromText ? text : QString())
{
}

EncryptedData::EncryptedData(const EncryptedData& other)
    : m_form(-1), m_fromText(false), m_decoded(false)
{
    copy(other);
}

EncryptedData::~EncryptedData() = default;

void EncryptedData::copy(const EncryptedData& other)
{
    if (&other == this)
        return;
    m_status = other.m_status;
    if (other.m_status != Ok)
        return;
    m_form = other.m_form;
    m_fromText = other.m_fromText;
    m_decoded = other.m_decoded;
    m_decodeFailed = other.m_decodeFailed;
    m_text = other.m_text;
    m_fields.clear();
    // Each field gets its own MpInt, so the two records share no number objects and can be
    // destroyed in either order.
    for (const auto& field : other.m_fields)
        m_fields.push_back(std::make_unique<MpInt>(field->get()));
}

QString EncryptedData::getFieldName(unsigned index) const
{
    return QStringLiteral("field[%1]").arg(index);
}

int EncryptedData::stripExtra(const QString& text, QString& stripped) const
{
    stripped = text;
    return Ok;
}

int EncryptedData::appendExtra(QString&) const
{
    return Ok;
}

std::unique_ptr<EncryptedData> EncryptedData::create(const QString& text)
{
    if (text.isEmpty() || text[0].unicode() > 0xFF)
        return nullptr;
    switch (Base32::convertChar2Val(char(text[0].unicode()))) {
    case FormChecksum:
        return std::make_unique<Checksum>(FormChecksum, text);
    case FormDetailKey:
        return std::make_unique<DetailKey>(FormDetailKey, text);
    default:
        return nullptr;
    }
}

void EncryptedData::doDecrypt()
{
    // A record built from values starts out decoded, so there is nothing to do for it; a text that
    // failed keeps its status instead of being tried again by the next accessor.
    if (m_fromText && !m_decoded && !m_decodeFailed)
        decrypt();
}

const mp_int* EncryptedData::getField(unsigned index)
{
    doDecrypt();
    // The record keeps ownership: the pointer is good only until the fields are replaced, as
    // unpack() does, or the record is destroyed.
    return index < m_fields.size() ? m_fields[index]->get() : nullptr;
}

unsigned EncryptedData::getFieldCount()
{
    doDecrypt();
    return unsigned(m_fields.size());
}

uint32_t EncryptedData::getFieldUint(unsigned index)
{
    const mp_int* field = getField(index);
    if (!field)
        return 0;
    MpInt low;
    if (mp_mod_2d(field, 32, low) != MP_OKAY)
        return 0;
    return mp_get_mag_u32(low);
}

Base32 EncryptedData::getField32(unsigned index)
{
    Base32 result;
    if (const mp_int* field = getField(index))
        result.fromMp(field);
    return result;
}

int EncryptedData::decrypt()
{
    auto finish = [this](int status) {
        m_status = status;
        m_decoded = status == Ok;
        m_decodeFailed = status != Ok;
        return status;
    };

    // The form stays -1 until the check characters match, so a mistyped text reports no form.
    m_form = -1;
    QString text;
    int status = stripExtra(m_text, text);
    if (status != Ok)
        return finish(status);
    status = verifyChecksum(text);
    if (status != Ok)
        return finish(status);
    // A match means the digit sum reached 32, so at least two digits precede the check characters
    // and text[0] is a valid digit.
    m_form = Base32::convertChar2Val(char(text[0].unicode()));

    const int count = getPacketCount();
    const int size = getPacketSize();
    if (count <= 0 || size <= 0)
        return finish(NoPackets);
    // One form digit and two check characters surround the packets: a DetailKey needs 1 * 7 + 3 =
    // 10 characters, a Checksum 2 * 13 + 3 = 29.
    if (text.size() != count * size + 3) {
        std::fprintf(stderr, "chunks=%d, chunkSz=%d, length=%d, form=%d\n", count, size, int(text.size()), m_form);
        return finish(BadLength);
    }
    const Key* key = getDecryptKey();
    // Checksum supplies only an encryption key, so a text of that form gets no further than this
    // and ends with NoKey.
    if (!key)
        return finish(NoKey);

    // The packets are digits of one number in base modulus - packetOffset, highest first, each
    // carried with the offset added. Taking a modulus of 103 and an offset of 3 for illustration,
    // the base is 100; decoded packets 15 and 10 become 12 and 7 and join to 12 * 100 + 7 = 1207.
    MpInt base, value, packet, plain;
    if (mp_sub_d(key->modulus(), mp_digit(SystemConstants::packetOffset), base) != MP_OKAY)
        return finish(BadDigit);
    for (int i = 0; i < count; ++i) {
        status = Base32(text.mid(1 + i * size, size)).toMp(packet);
        if (status != Ok)
            return finish(status);
        if (key->apply(packet, plain) != Ok
            || mp_sub_d(plain, mp_digit(SystemConstants::packetOffset), plain) != MP_OKAY
            || mp_mul(value, base, value) != MP_OKAY || mp_add(value, plain, value) != MP_OKAY)
            return finish(BadDigit);
    }
    return finish(unpack(value));
}

int EncryptedData::unpack(const mp_int* value)
{
    const unsigned count = fieldCount();
    if (count == 0)
        return m_status = NoPackets;
    // A packet below the offset leaves a negative value, which names no
    // field values.
    if (mp_isneg(value))
        return m_status = BadDigit;
    MpInt rest(value);
    m_fields.clear();
    for (unsigned i = 0; i < count; ++i)
        m_fields.push_back(std::make_unique<MpInt>());
    // Fields are cut from the low end, so the loop runs backwards and takes the remainder before
    // shifting. With widths 8 and 4, the value 0xABC gives 0xC to field 1 and 0xAB to field 0.
    for (unsigned i = count; i-- > 0;) {
        const int bits = fieldBits(i);
        if (mp_mod_2d(rest, bits, *m_fields[i]) != MP_OKAY || mp_div_2d(rest, bits, rest, nullptr) != MP_OKAY) {
            m_fields.clear();
            return m_status = BadDigit;
        }
    }
    return m_status = Ok;
}

MpInt& EncryptedData::addField(bool atFront)
{
    // The number has its own heap block, so the returned reference stays valid when the vector
    // grows or shifts its elements.
    auto field = std::make_unique<MpInt>();
    MpInt& ref = *field;
    if (atFront)
        m_fields.insert(m_fields.begin(), std::move(field));
    else
        m_fields.push_back(std::move(field));
    return ref;
}

void EncryptedData::appendField()
{
    addField(false);
}

void EncryptedData::prependField()
{
    addField(true);
}

int EncryptedData::appendFieldUint(unsigned value)
{
    mp_set_u32(addField(false), value);
    return m_status = Ok;
}

int EncryptedData::appendFieldRadix(const QString& text, int radix)
{
    // The field is added before parsing and stays as 0 after a failure, so later fields keep their
    // indexes. m_status tells of the latest append only.
    MpInt& field = addField(false);
    const QByteArray latin = text.toLatin1();
    if (text.isEmpty() || mp_read_radix(field, latin.constData(), radix) != MP_OKAY) {
        mp_zero(field);
        return m_status = BadDigit;
    }
    return m_status = Ok;
}

int EncryptedData::appendField32(const Base32& value)
{
    return m_status = value.toMp(addField(false));
}

QString EncryptedData::printDecrypted()
{
    doDecrypt();
    QString out = QStringLiteral("Encrypted Data {\n\tform=%1\n\terr=%2\n").arg(m_form).arg(m_status);
    for (unsigned i = 0; i < m_fields.size(); ++i)
        out += QStringLiteral("\t%1 (%2 bits)=%3\n").arg(getFieldName(i)).arg(fieldBits(i)).arg(decimalText(*m_fields[i]));
    out += QStringLiteral("}\n");
    return out;
}

QString EncryptedData::decryptDecimal(const QString& decimal)
{
    static const Key key(SystemConstants::debugExponent, SystemConstants::debugModulus);
    if (decimal.isEmpty())
        return QString();
    // mp_read_radix would accept a leading minus sign, so the characters are checked first.
    for (QChar ch : decimal) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return QString();
    }
    MpInt value, plain;
    if (mp_read_radix(value, decimal.toLatin1().constData(), 10) != MP_OKAY || key.apply(value, plain) != Ok)
        return QString();
    return decimalText(plain);
}

int EncryptedData::calcChecksum(const QString& text, QChar& first, QChar& second, int count)
{
    if (count < 0 || count > text.size())
        return BadDigit;
    unsigned sum = 0;
    for (int i = 0; i < count; ++i) {
        const int v = text[i].unicode() > 0xFF ? -1 : Base32::convertChar2Val(char(text[i].unicode()));
        if (v < 0)
            return BadDigit;
        sum += unsigned(v);
    }
    // The check characters are the two lowest digits of the sum. Values 6, 20 and 10 add up to 36,
    // which is 1 * 32 + 4, so first is the digit for 1 and second the digit for 4.
    const QString digits = Base32(sum).text();
    second = digits[digits.size() - 1];
    first = digits.size() >= 2 ? digits[digits.size() - 2] : QChar(0);
    return Ok;
}

int EncryptedData::verifyChecksum(const QString& text)
{
    const int length = int(text.size());
    if (length < 2)
        return BadCheck;
    QChar first, second;
    const int status = calcChecksum(text, first, second, length - 2);
    if (status != Ok)
        return status;
    // A one-digit sum has no first check character: no text matches it.
    return !first.isNull() && text[length - 2] == first && text[length - 1] == second ? Ok : BadCheck;
}

// ---------------------------------------------------------------- Checksum

const char* const Checksum::_fieldNames[1] = {"checksum"};
const int Checksum::_fieldBits[1] = {128};

Checksum::Checksum(const QString& digest)
    : EncryptedData(FormChecksum, false, QString())
{
    bool hex = digest.size() == 32;
    // isxdigit is defined only for unsigned char values and EOF, so characters outside ASCII are
    // ruled out before the call.
    for (QChar ch : digest)
        hex = hex && ch.unicode() < 0x80 && std::isxdigit(ch.unicode());
    if (hex)
        appendFieldRadix(digest, 16);
    else
        m_status = BadDigit;
}

Checksum::Checksum(int form, const QString& codedText)
    : EncryptedData(form, true, codedText)
{
}

const EncryptedData::Key* Checksum::getEncryptKey() const
{
    // The constants are parsed once, on the first call, and later calls return the same object.
    static const Key key(SystemConstants::checksumExponent, SystemConstants::checksumModulus);
    return &key;
}

int Checksum::fieldBits(unsigned index) const
{
    return index < 1 ? _fieldBits[index] : 0;
}

QString Checksum::getFieldName(unsigned index) const
{
    return index < 1 ? QString::fromLatin1(_fieldNames[index]) : EncryptedData::getFieldName(index);
}

QString Checksum::textOf(const QString& digest)
{
    // The digest is read as a number, so hex case does not matter and leading zeros vanish: 31
    // zeros followed by a 1 give a one-digit text. A null digest leaves no field 0 and gives a
    // null text.
    return Checksum(digest).getField32(0).toString();
}

// ---------------------------------------------------------------- DetailKey

const char* const DetailKey::_fieldNames[1] = {"key"};
const int DetailKey::_fieldBits[1] = {32};

DetailKey::DetailKey(int form, const QString& codedText)
    : EncryptedData(form, true, codedText)
{
}

DetailKey::DetailKey(uint32_t value)
    : EncryptedData(FormDetailKey, false, QString())
{
    appendFieldUint(value);
}

const EncryptedData::Key* DetailKey::getDecryptKey() const
{
    static const Key key(SystemConstants::detailKeyExponent, SystemConstants::detailKeyModulus);
    return &key;
}

int DetailKey::fieldBits(unsigned index) const
{
    return index < 1 ? _fieldBits[index] : 0;
}

QString DetailKey::getFieldName(unsigned index) const
{
    return index < 1 ? QString::fromLatin1(_fieldNames[index]) : EncryptedData::getFieldName(index);
}

// seed is left alone when the result is false; true says only that the form digit is right, not
// that the text decoded.
bool DetailKey::seedOf(const QString& keyText, uint32_t& seed)
{
    std::unique_ptr<EncryptedData> record = EncryptedData::create(keyText);
    // create() picks the record by the first character alone; a text of form
    // 6 that then fails to decode carries no field, and its seed is 0.
    if (!record || !dynamic_cast<DetailKey*>(record.get()))
        return false;
    record->doDecrypt();
    seed = record->status() == Ok ? record->getFieldUint(0) : 0;
    return true;
}
