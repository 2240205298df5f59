#pragma once
// The binary object stream through which every persistent class reads and
// writes itself, over a stdio file or an in-memory buffer.
//
// Integers are big-endian; strings are a u16 length and UTF-8 bytes (0xFFFF
// marks the null string; a U+0000 ends the text written, and a stored text
// holding one is refused); reals are decimal text ("%.10g"); images are a u32
// length and PNG bytes. A record opens with a u16 magic and a u16 version; a
// shareable object follows it with a u32 tag and writes its body only once per
// stream. The first error met is kept as the stream's error text.
#include "foundation/messages/Notice.h"
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class QBuffer;
class QFont;
class QImage;
class Quat;
class Md5;
class Lfsr;

// Texts shown for a record that is not what its reader expects.
extern const char* const badMagic;
extern const char* const badVersion;

class Fio
{
public:
    enum Mode { Read = 0, Write = 1, Append = 2 };

    enum FileType : int32_t {
        FileNone = 0,     // an empty header about to be loaded
        FileProject = 1,  // "QELB" project files
        FileQelj = 2,     // "QELJ", known to the header code only
        FileQelp = 3,     // "QELP", known to the header code only
        FileSurface = 4,  // "QELS" surface files
        FileArtwork = 5,  // "QELW" pattern-editor artwork
    };

    typedef unsigned char PropertyId;

    struct Property
    {
        PropertyId id = 0;
        QString value;
    };

    // The header of files the user opens by name: four letters, a version and
    // an optional list of properties ended by a zero id.
    class Header
    {
    public:
        explicit Header(FileType type = FileNone, int version = 0);
        ~Header();
        Header(const Header&) = delete;
        Header& operator=(const Header&) = delete;

        bool save(Fio* f) const;
        bool load(Fio* f);

        FileType type() const { return m_type; }
        int version() const { return m_version; }
        void setType(FileType t) { m_type = t; }
        void setVersion(int v) { m_version = v; }

        Property* findProperty(PropertyId id) const;
        QString getProperty(PropertyId id) const;
        void setProperty(PropertyId id, const QString& value);
        bool delProperty(PropertyId id);
        int propertyCount() const { return int(m_properties.size()); }

    private:
        FileType m_type;
        int m_version;
        std::vector<std::unique_ptr<Property>> m_properties;
    };

    // One object registered in the tag table.
    struct Ref
    {
        unsigned short magic = 0;
        void* object = nullptr;
        int id = 0;
        bool written = false;
    };

    Fio();
    Fio(const QString& path, Mode mode);
    Fio(QBuffer* buffer, Mode mode);
    ~Fio();
    Fio(const Fio&) = delete;
    Fio& operator=(const Fio&) = delete;

    bool open(const QString& path, Mode mode);
    bool open(QBuffer* buffer, Mode mode);
    bool close();
    bool flush();
    bool isOpen() const { return m_file || m_device; }
    bool rewind();
    long tell();
    bool seek(long offset);
    bool assertEOF();

    // Bytes left to read from the current position (0 when closed). Readers
    // check counts and sizes against it before they allocate.
    qint64 remaining();
    // True when count elements of elemSize bytes can still be read; otherwise
    // records the badMagic text and returns false. Negative counts fail too.
    bool checkCount(qint64 count, qint64 elemSize = 1);

    // Raw transfer; every other operation goes through these two.
    bool readData(void* buffer, qint64 n);
    bool writeData(const void* buffer, qint64 n);

    bool writeByte(unsigned char v);
    bool writeShort(short v);
    bool writeInt(int v);
    bool readByte(unsigned char& v);
    bool readByte(int& v);
    bool readByte(unsigned int& v);
    bool readByte(bool& v);
    bool readShort(short& v);
    bool readShort(unsigned short& v);
    bool readShort(int& v);
    bool readShort(unsigned int& v);
    bool readInt(int& v);
    bool readInt(unsigned int& v);

    bool writeString(const QString& s);
    bool readString(QString& s);
    bool writeFloat(double v);
    bool readFloat(double& v);
    bool readFloat(float& v);
    bool writeFont(const QFont& font);
    bool readFont(QFont& font);
    bool writeImage(const QImage& image);
    bool readImage(QImage& image);
    bool writeQuat(const Quat& q);
    bool readQuat(Quat& q);

    bool writeMagic(unsigned short magic, unsigned short version);
    bool readMagic(unsigned short& magic, unsigned short& version);
    // The version read, or 0 when the magic differs or the version is newer.
    unsigned short readVerifyMagic(unsigned short magic, unsigned short maxVersion);

    bool writeTag(unsigned short magic, const void* object, bool& alreadyWritten);
    bool readTag(unsigned short magic, void*& object);
    bool setTag(unsigned short magic, void* object, int& id);
    bool setTag(int id, unsigned short magic, void* object);
    bool findTag(unsigned short magic, const void* object) const;
    void clearTags();
    // How many objects the stream has tagged so far, and the number of an
    // object's tag (-1 when it has none): a reader that owns what nested
    // records make tells those from objects they only name.
    int tagCount() const { return int(m_tags.size()); }
    int tagOf(unsigned short magic, const void* object) const;
    // Keeps an object that a reader registered under a tag alive until the
    // stream is opened again or destroyed; the tag table itself owns nothing.
    void own(std::shared_ptr<void> object) { m_owned.push_back(std::move(object)); }

    // Keeps only the first error text.
    void setError(const QString& text);
    // Records the error of the underlying medium.
    void setError();
    const QString& errorText() const { return m_error; }
    bool hasError() const { return !m_error.isNull(); }

    // Section digests and scramblers: filters over every byte that passes.
    void startMd5();
    QString getMd5();
    void startEncrypt(uint32_t seed);
    void stopEncrypt();
    bool filtersActive() const { return !m_md5.empty() || !m_lfsr.empty(); }

    // A measuring pass: readers that can leave bulky data undecoded (the
    // compressed sample maps of patterns) read past it instead, keeping the
    // stream and its digests in step, so that a file is checked and its
    // sizes counted before anything large is allocated.
    void setMeasureOnly(bool on) { m_measureOnly = on; }
    bool measureOnly() const { return m_measureOnly; }

    bool warningShown() const { return m_warningShown; }
    void setWarningShown(bool shown = true) { m_warningShown = shown; }

    // Warnings and questions a reader raised: readers never open a box; the
    // one who opened the stream shows them once reading is done. A notice
    // the stream holds already is not added again (records of one kind
    // each meet it: one box says it).
    void addNotice(const Notice& notice)
    {
        if (!m_notices.contains(notice))
            m_notices.append(notice);
    }
    const Notices& notices() const { return m_notices; }
    // The answers a reader takes for the questions it meets (a question
    // without one takes its default button). Set before reading.
    void setAnswers(const Answers& answers) { m_answers = answers; }
    const Answers& answers() const { return m_answers; }

    // Refreshes the modification time of the folder that holds path.
    static bool updateDirectoryTimestamp(const QString& path);

private:
    void reset();
    bool readRaw(void* buffer, qint64 n);
    // A stored string as its bytes decode, U+0000 included.
    bool readText(QString& s);

    bool m_warningShown = false;
    bool m_measureOnly = false;
    Notices m_notices;
    Answers m_answers;
    FILE* m_file = nullptr;
    QBuffer* m_device = nullptr;
    int m_deviceStatus = 0; // kind of the last failed call on the buffer
    QString m_error;
    std::vector<std::unique_ptr<Md5>> m_md5;
    std::vector<std::unique_ptr<Lfsr>> m_lfsr;
    QMap<QPair<const void*, unsigned short>, Ref*> m_tags;
    std::vector<unsigned char> m_scratch;
    std::vector<std::shared_ptr<void>> m_owned;
};
