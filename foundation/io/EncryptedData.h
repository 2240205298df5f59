#pragma once
// Coded key records: short Base32 texts that carry a few numeric fields.
//
// A coded text is one Base32 digit naming its form, a fixed number of packets
// of fixed width, and two check characters against typing slips. Each packet
// is a number raised to a key pair's exponent modulo its modulus; decoding
// joins the packets into one number and splits that into the fields.
//
// Data files use two forms: DetailKey (form 6), whose 32-bit field seeds the
// scrambler of a protected section, and Checksum (form 5), whose 128-bit field
// is a section's digest; its field as Base32 is the checksum text stored after
// the section. The key pairs obscure data; they are not secrets.
#include "foundation/io/Base32.h"
#include "foundation/io/MpInt.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class Fio;

class EncryptedData
{
public:
    enum Form { FormChecksum = 5, FormDetailKey = 6 };

    // Status codes.
    enum {
        Ok = 0,
        BadLength = -10,  // the text's length does not fit its form
        NoPackets = -13,  // the form has no packets or no fields
        BadCheck = -14,   // the check characters do not match
        BadDigit = -15,   // not a Base32 digit, an empty text, a value without digits
        NoKey = -25,      // the form has no decryption key
    };

    // An exponent and a modulus; apply raises x to the exponent modulo the
    // modulus.
    class Key
    {
    public:
        Key(const char* exponent, const char* modulus);
        int apply(const mp_int* x, mp_int* out) const;
        const mp_int* exponent() const { return m_exponent; }
        const mp_int* modulus() const { return m_modulus; }

    private:
        MpInt m_exponent;
        MpInt m_modulus;
    };

    // With fromText the record holds text and decodes it on first use;
    // otherwise it starts decoded without fields and its creator appends them.
    EncryptedData(int form, bool fromText, const QString& text);
    // Copies form, flags, text and fields when other's status is 0, else
    // only the status.
    EncryptedData(const EncryptedData& other);
    EncryptedData& operator=(const EncryptedData&) = delete;
    virtual ~EncryptedData();

    virtual const Key* getEncryptKey() const { return nullptr; }
    virtual const Key* getDecryptKey() const { return nullptr; }
    virtual QString print() const { return QString(); }
    virtual int getPacketCount() const = 0;
    virtual int getPacketSize() const = 0;
    virtual unsigned fieldCount() const = 0;
    virtual int fieldBits(unsigned index) const = 0;
    virtual QString getFieldName(unsigned index) const;
    virtual int stripExtra(const QString& text, QString& stripped) const;
    virtual int appendExtra(QString& text) const;

    // The record that a coded text's first digit names (Checksum for 5,
    // DetailKey for 6), holding the text; null for any other first character.
    static std::unique_ptr<EncryptedData> create(const QString& text);

    int form() const { return m_form; }
    int status() const { return m_status; }
    const QString& text() const { return m_text; }
    bool isDecoded() const { return m_decoded; }

    // The accessors first decode a text not yet decoded (once: a failed
    // decoding is not repeated).
    const mp_int* getField(unsigned index);
    unsigned getFieldCount();
    // The low 32 bits of a field; 0 when it is absent.
    uint32_t getFieldUint(unsigned index);
    // A field in Base32; null when it is absent.
    Base32 getField32(unsigned index);

    // Decodes the text (status, also kept in the record).
    int decrypt();
    void doDecrypt();
    // Splits value into the fields, the last field taking the lowest bits.
    int unpack(const mp_int* value);

    void appendField();
    void prependField();
    int appendFieldUint(unsigned value);
    int appendFieldRadix(const QString& text, int radix);
    int appendField32(const Base32& value);

    // Debugging helpers.
    QString printDecrypted();
    void copy(const EncryptedData& other);
    // Decimal text raised to the debugging pair's exponent; null for a text
    // that is not a non-negative decimal number.
    static QString decryptDecimal(const QString& decimal);

    // The check characters of the first count characters of text: the last
    // two Base32 digits of the sum of their values (first is NUL when the sum
    // has one digit).
    static int calcChecksum(const QString& text, QChar& first, QChar& second, int count);
    // 0 when the last two characters are the check characters of the rest.
    static int verifyChecksum(const QString& text);

protected:
    MpInt& addField(bool atFront);

    int m_form;
    std::vector<std::unique_ptr<MpInt>> m_fields;
    bool m_fromText;
    bool m_decoded;
    bool m_decodeFailed = false;
    QString m_text;
    int m_status = Ok;
};

// Form 5: one 128-bit field holding a section's digest.
class Checksum : public EncryptedData
{
public:
    // From the 32 hex digits of a digest: the field is the digest's value.
    // Any other text leaves the record without a field (status BadDigit), so
    // its checksum text is null and matches nothing.
    explicit Checksum(const QString& digest);
    Checksum(int form, const QString& codedText);
    Checksum(const Checksum& other) = default;

    const Key* getEncryptKey() const override;
    int getPacketCount() const override { return 2; }
    int getPacketSize() const override { return 13; }
    unsigned fieldCount() const override { return 1; }
    int fieldBits(unsigned index) const override;
    QString getFieldName(unsigned index) const override;

    static const char* const _fieldNames[1];
    static const int _fieldBits[1];

    // The checksum text of a digest: field 0 in canonical Base32.
    static QString textOf(const QString& digest);
    // Ends the stream's most recent digest and writes its checksum text.
    static bool writeText(Fio* f);
    // Ends the most recent digest, reads the stored checksum text and
    // compares; a mismatch sets failMessage as the stream's error.
    static bool verifyText(Fio* f, const QString& failMessage);
};

// Form 6: one 32-bit field, the seed of a protected section's scrambler.
class DetailKey : public EncryptedData
{
public:
    DetailKey(int form, const QString& codedText);
    explicit DetailKey(uint32_t value);
    DetailKey(const DetailKey& other) = default;

    const Key* getDecryptKey() const override;
    int getPacketCount() const override { return 1; }
    int getPacketSize() const override { return 7; }
    unsigned fieldCount() const override { return 1; }
    int fieldBits(unsigned index) const override;
    QString getFieldName(unsigned index) const override;

    static const char* const _fieldNames[1];
    static const int _fieldBits[1];

    // The seed a stored key text carries: false when the text does not make
    // a record of form 6. A text of form 6 that fails to decode gives 0.
    static bool seedOf(const QString& keyText, uint32_t& seed);
};
