#include "stl/file/StlFile.h"

#include <QBuffer>
#include <QFile>
#include <QtDebug>
#include <cerrno>
#include <cfloat>
#include <cmath>
#include <charconv>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace stl {

namespace {

// The form is told from the first two lines; longer ones there mean binary.
constexpr qint64 DetectLineSize = 4096;
// No number of a facet line needs more; a longer line is refused by name.
constexpr qint64 MaxLineSize = 1 << 20;
// Bytes read from the source at a time.
constexpr qint64 ChunkSize = 1 << 16;
constexpr qint64 HeaderSize = 80;
constexpr qint64 FacetSize = 50;

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Three numbers separated by white space, read the same way whatever the
// process's locale says about decimal separators. STL numbers are single
// precision: one beyond that range (or too small for a double) is refused
// rather than read as something else, or written back as infinity.
enum class Numbers { Ok, Missing, OutOfRange };

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Old compilers' runtimes wrote a value that is no number as "1.#IND",
// "-1.#IND00e+000", "1.#QNAN0" or "1.#INF00": such a writer's normals of
// facets without area read as a NaN (an infinity for INF), as "nan" does.
// Where the text is one, *d is set and the end of it returned; else null.
const char* oldNonNumber(const char* s, const char* end, double* d)
{
    const bool negative = s < end && *s == '-';
    const char* p = s + int(negative);
    if (p >= end || !isDigit(*p))
        return nullptr;
    while (p < end && isDigit(*p))
        ++p;
    if (end - p < 2 || p[0] != '.' || p[1] != '#')
        return nullptr;
    p += 2;
    const char* word = p;
    while (p < end && ((*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z')))
        ++p;
    const QByteArray kind = QByteArray(word, p - word).toUpper();
    if (kind != "IND" && kind != "QNAN" && kind != "SNAN" && kind != "INF")
        return nullptr;
    while (p < end && isDigit(*p))
        ++p;
    if (p < end && (*p == 'e' || *p == 'E')) {
        const char* exponent = p + 1;
        if (exponent < end && (*exponent == '+' || *exponent == '-'))
            ++exponent;
        if (exponent < end && isDigit(*exponent)) {
            p = exponent;
            while (p < end && isDigit(*p))
                ++p;
        }
    }
    const double inf = std::numeric_limits<double>::infinity();
    *d = kind == "INF" ? (negative ? -inf : inf) : std::numeric_limits<double>::quiet_NaN();
    return p;
}

Numbers parse3(const char* text, const char* end, Point3d<double>* p)
{
    double v[3] = {0, 0, 0};
    const char* s = text;
    for (double& d : v) {
        while (s < end && isBlank(static_cast<unsigned char>(*s)))
            ++s;
        if (s < end && *s == '+')
            ++s;
        if (const char* after = oldNonNumber(s, end, &d)) {
            s = after;
            continue;
        }
        const auto r = std::from_chars(s, end, d);
        if (r.ec == std::errc::result_out_of_range || (std::isfinite(d) && std::abs(d) > FLT_MAX))
            return Numbers::OutOfRange;
        if (r.ec != std::errc() || r.ptr == s)
            return Numbers::Missing;
        s = r.ptr;
    }
    *p = Point3d<double>(v[0], v[1], v[2]);
    return Numbers::Ok;
}

// Whether a line starts with the words given (any case, any blanks between
// them), each ending at a blank or at the end of the line; *rest (when
// given) points after the last word.
bool startsWithWords(const QByteArray& line, std::initializer_list<const char*> words, const char** rest = nullptr)
{
    const char* s = line.constData();
    const char* end = s + line.size();
    for (const char* word : words) {
        while (s < end && isBlank(static_cast<unsigned char>(*s)))
            ++s;
        const size_t n = std::strlen(word);
        if (size_t(end - s) < n || qstrnicmp(s, word, n) != 0)
            return false;
        s += n;
        if (s < end && !isBlank(static_cast<unsigned char>(*s)))
            return false;
    }
    if (rest)
        *rest = s;
    return true;
}

// Whether a line starts with the keyword in any case (what follows does
// not matter: "endsolid name", "endloop").
bool startsWithKeyword(const QByteArray& line, const char* keyword)
{
    const size_t n = std::strlen(keyword);
    return size_t(line.size()) >= n && qstrnicmp(line.constData(), keyword, n) == 0;
}

bool isFinite(const Point3d<double>& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

float floatLE(const unsigned char* b)
{
    const uint32_t bits = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

} // namespace

StlFile::StlFile() = default;

StlFile::StlFile(const QString& path, Mode mode)
{
    open(path, mode);
}

StlFile::StlFile(QBuffer* buffer, Mode mode)
{
    open(buffer, mode);
}

StlFile::~StlFile()
{
    if (isOpen())
        close();
}

void StlFile::init()
{
    m_file.reset();
    m_device = nullptr;
    m_isFile = false;
    m_errorText.clear();
    m_name.clear();
    m_ascii = false;
    m_line = 0;
    m_count = -1;
}

bool StlFile::open(const QString& path, Mode mode)
{
    if (isOpen()) {
        setError(QStringLiteral("Already open"));
        return false;
    }
    init();
    auto file = std::make_unique<QFile>(path);
    if (mode != Read || !file->open(QIODevice::ReadOnly)) {
        setError();
        return false;
    }
    QIODevice* device = file.get();
    return openDevice(device, std::move(file));
}

bool StlFile::open(QBuffer* buffer, Mode mode)
{
    if (isOpen()) {
        setError(QStringLiteral("Already open"));
        return false;
    }
    init();
    if (!buffer || mode != Read) {
        setError();
        return false;
    }
    if (buffer->isOpen())
        buffer->close();
    if (!buffer->open(QIODevice::ReadOnly)) {
        setError();
        return false;
    }
    return openDevice(buffer, nullptr);
}

bool StlFile::openDevice(QIODevice* device, std::unique_ptr<QFile> owned)
{
    m_isFile = owned != nullptr;
    m_file = std::move(owned);
    m_device = device;
    if (!rewind()) {
        const QString kept = m_errorText;
        close();
        m_errorText = kept;
        return false;
    }
    return true;
}

bool StlFile::close()
{
    if (!m_device) {
        setError();
        return false;
    }
    m_device->close();
    m_device = nullptr;
    m_chunk.clear();
    m_chunkPos = 0;
    m_file.reset();
    m_isFile = false;
    return true;
}

void StlFile::setError(const QString& text)
{
    if (m_errorText.isEmpty())
        m_errorText = text;
    qDebug("StlFile: %s", qPrintable(text));
}

void StlFile::setError()
{
    if (!m_device && !m_file) {
        setError(QStringLiteral("File not open"));
    } else if (m_isFile) {
        const int e = errno;
        setError(e ? QString::fromLocal8Bit(std::strerror(e)) : QStringLiteral("I/O Error"));
    } else {
        setError(QStringLiteral("I/O Error"));
    }
}

qint64 StlFile::sourceSize() const
{
    return m_device ? std::max<qint64>(0, m_device->size()) : 0;
}

qint64 StlFile::bytesRead() const
{
    return m_device ? m_device->pos() - (m_chunk.size() - m_chunkPos) : 0;
}

bool StlFile::rewindSource()
{
    m_line = 0;
    m_facetNumber = 0;
    return seek(0);
}

bool StlFile::seek(qint64 position)
{
    m_chunk.clear();
    m_chunkPos = 0;
    return m_device && m_device->seek(position);
}

bool StlFile::fill()
{
    if (m_chunkPos < m_chunk.size())
        return true;
    m_chunk = m_device->read(ChunkSize);
    m_chunkPos = 0;
    return !m_chunk.isEmpty();
}

int StlFile::read(void* data, int size)
{
    if (!m_device)
        return -1;
    int done = 0;
    while (done < size && fill()) {
        const int n = int(std::min<qsizetype>(size - done, m_chunk.size() - m_chunkPos));
        std::memcpy(static_cast<char*>(data) + done, m_chunk.constData() + m_chunkPos, size_t(n));
        m_chunkPos += n;
        done += n;
    }
    return done;
}

bool StlFile::readFloat(double* v)
{
    unsigned char b[4];
    if (read(b, 4) != 4)
        return false;
    *v = floatLE(b);
    return true;
}

bool StlFile::readPoint(Point3d<double>* p)
{
    return readFloat(&p->x) && readFloat(&p->y) && readFloat(&p->z);
}

StlFile::Line StlFile::readLine(QByteArray* text, qint64 limit)
{
    QByteArray raw;
    for (;;) {
        raw.clear();
        bool complete = false;
        while (!complete && fill()) {
            const char* from = m_chunk.constData() + m_chunkPos;
            const char* end = from + (m_chunk.size() - m_chunkPos);
            const char* stop = from;
            while (stop < end && *stop != '\n' && *stop != '\r')
                ++stop;
            raw.append(from, stop - from);
            m_chunkPos += stop - from;
            if (stop < end) {
                // A line feed, a carriage return, or the two together end
                // a line: writers on every system are read alike.
                complete = true;
                ++m_chunkPos;
                if (*stop == '\r' && fill() && m_chunk.at(m_chunkPos) == '\n')
                    ++m_chunkPos;
            }
            if (raw.size() > limit)
                return Line::TooLong; // the rest of the line stays unread
        }
        if (raw.isEmpty() && !complete)
            return Line::End;
        if (complete)
            ++m_line;
        *text = raw.trimmed();
        if (!text->isEmpty())
            return Line::Ok;
        if (!complete)
            return Line::End;
    }
}

bool StlFile::binarySizeMatches(qint64* count)
{
    if (!rewindSource())
        return false;
    unsigned char header[HeaderSize];
    unsigned char bytes[4];
    if (read(header, int(HeaderSize)) != HeaderSize || read(bytes, 4) != 4)
        return false;
    // Worked out in 64 bits, so that no count wraps round.
    const quint64 n = quint64(bytes[0]) | quint64(bytes[1]) << 8 | quint64(bytes[2]) << 16 | quint64(bytes[3]) << 24;
    const quint64 expected = quint64(HeaderSize) + 4 + quint64(FacetSize) * n;
    if (m_device->size() < 0 || quint64(m_device->size()) != expected)
        return false;
    *count = qint64(n);
    int len = 0;
    while (len < 79 && header[len] != 0)
        ++len;
    m_name = QString::fromLatin1(reinterpret_cast<const char*>(header), len).simplified();
    return true;
}

// Text saved by some editors opens with the byte order mark of UTF-8; the
// text proper follows it.
bool StlFile::rewindText()
{
    if (!rewindSource())
        return false;
    if (fill() && m_chunk.startsWith("\xEF\xBB\xBF"))
        m_chunkPos = 3;
    return true;
}

// Text opens with a "solid" line (named or not) followed by a facet, or by
// the end of an empty solid; keywords in any case, any blanks between words.
bool StlFile::looksLikeText()
{
    if (!rewindText())
        return false;
    QByteArray first, second;
    if (readLine(&first, DetectLineSize) != Line::Ok || !startsWithWords(first, {"solid"})
        || readLine(&second, DetectLineSize) != Line::Ok)
        return false;
    if (!startsWithWords(second, {"facet", "normal"}) && !startsWithKeyword(second, "endsolid"))
        return false;
    m_name = QString::fromLatin1(first.mid(6));
    return rewindText() && readLine(&first, DetectLineSize) == Line::Ok;
}

bool StlFile::rewind()
{
    if (!m_device)
        return false;
    m_errorText.clear();
    m_ascii = false;
    m_count = -1;
    // The size decides first: many writers begin a binary header with
    // "solid", and a text file of exactly the size its first bytes would
    // announce is beyond any real one (those bytes are printable, so the
    // count would pass 150 million facets).
    qint64 count = 0;
    if (binarySizeMatches(&count)) {
        m_count = count;
        return seek(HeaderSize + 4);
    }
    if (looksLikeText()) {
        m_ascii = true;
        return true;
    }
    m_name.clear();
    return false;
}

bool StlFile::readFacet(Facet* facet)
{
    if (!m_device || !facet)
        return false;
    return m_ascii ? readAsciiFacet(facet) : readBinaryFacet(facet);
}

// The attribute bytes are no part of the geometry: some writers keep a
// colour there, and the facet is read all the same.
bool StlFile::readBinaryFacet(Facet* facet)
{
    unsigned char b[FacetSize];
    if (read(b, int(FacetSize)) != FacetSize)
        return false;
    ++m_facetNumber;
    Point3d<double>* points[4] = {&facet->normal, &facet->corner1, &facet->corner2, &facet->corner3};
    for (int i = 0; i < 4; ++i)
        *points[i] = Point3d<double>(floatLE(b + 12 * i), floatLE(b + 12 * i + 4), floatLE(b + 12 * i + 8));
    if (!isFinite(facet->corner1) || !isFinite(facet->corner2) || !isFinite(facet->corner3)) {
        setError(QStringLiteral("Facet %1 has a corner that is not a finite number").arg(m_facetNumber));
        return false;
    }
    return true;
}

bool StlFile::lineError(const QString& text)
{
    return lineError(text, m_line);
}

bool StlFile::lineError(const QString& text, int line)
{
    setError(text.arg(line));
    return false;
}

// Whether nothing but white space and NUL bytes is left: some writers pad
// a file after its last solid with NULs. When anything else follows, the
// reading goes on from where it was.
bool StlFile::onlyPaddingLeft()
{
    const qint64 at = bytesRead();
    while (fill()) {
        for (; m_chunkPos < m_chunk.size(); ++m_chunkPos) {
            const char c = m_chunk.at(m_chunkPos);
            if (c != 0 && !isBlank(static_cast<unsigned char>(c))) {
                if (!seek(at))
                    setError();
                return false;
            }
        }
    }
    return true;
}

// After "endsolid" only another solid may follow (or padding); anything
// else would be data the reading leaves behind, so it is refused by its
// line.
bool StlFile::nextSolid()
{
    if (onlyPaddingLeft())
        return false;
    QByteArray line;
    switch (readLine(&line, MaxLineSize)) {
    case Line::End:
        return false;
    case Line::TooLong:
        return lineError(QStringLiteral("Line %1 is too long"), m_line + 1);
    case Line::Ok:
        break;
    }
    if (startsWithWords(line, {"solid"}))
        return true;
    return lineError(QStringLiteral("Syntax error at line %1"));
}

bool StlFile::readAsciiFacet(Facet* facet)
{
    enum State { ExpectFacet, ExpectLoop, Vertex1, Vertex2, Vertex3, ExpectEndloop, ExpectEndfacet };
    QByteArray line;
    State state = ExpectFacet;
    for (;;) {
        const Line got = readLine(&line, MaxLineSize);
        if (got == Line::TooLong)
            return lineError(QStringLiteral("Line %1 is too long"), m_line + 1);
        if (got == Line::End) {
            if (state == ExpectFacet)
                return false;
            return lineError(QStringLiteral("The data ends inside a facet at line %1"));
        }
        const char* end = line.constData() + line.size();
        const char* rest = nullptr;
        Numbers numbers = Numbers::Ok;
        bool ok = false;
        switch (state) {
        case ExpectFacet:
            if (startsWithKeyword(line, "endsolid")) {
                if (!nextSolid())
                    return false;
                continue;
            }
            ok = startsWithWords(line, {"facet", "normal"}, &rest);
            if (ok)
                numbers = parse3(rest, end, &facet->normal);
            state = ExpectLoop;
            break;
        case ExpectLoop:
            ok = startsWithWords(line, {"outer", "loop"});
            state = Vertex1;
            break;
        case Vertex1:
        case Vertex2:
        case Vertex3: {
            Point3d<double>* corner = state == Vertex1   ? &facet->corner1
                                      : state == Vertex2 ? &facet->corner2
                                                         : &facet->corner3;
            ok = startsWithWords(line, {"vertex"}, &rest);
            if (ok)
                numbers = parse3(rest, end, corner);
            if (ok && numbers == Numbers::Ok && !isFinite(*corner))
                return lineError(QStringLiteral("A corner that is not a finite number at line %1"));
            state = State(state + 1);
            break;
        }
        case ExpectEndloop:
            ok = startsWithKeyword(line, "endloop");
            state = ExpectEndfacet;
            break;
        case ExpectEndfacet:
            if (!startsWithKeyword(line, "endfacet"))
                break;
            ++m_facetNumber;
            return true;
        }
        if (numbers == Numbers::OutOfRange)
            return lineError(QStringLiteral("A number out of range at line %1"));
        if (!ok || numbers != Numbers::Ok)
            return lineError(QStringLiteral("Syntax error at line %1"));
    }
}

} // namespace stl
