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

Numbers parse3(const char* text, const char* end, Point3d<double>* p)
{
    double v[3] = {0, 0, 0};
    const char* s = text;
    for (double& d : v) {
        while (s < end && isBlank(static_cast<unsigned char>(*s)))
            ++s;
        if (s < end && *s == '+')
            ++s;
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
            const qsizetype left = m_chunk.size() - m_chunkPos;
            const void* feed = std::memchr(from, '\n', size_t(left));
            const qsizetype n = feed ? static_cast<const char*>(feed) - from + 1 : left;
            raw.append(from, n);
            m_chunkPos += n;
            complete = feed != nullptr;
            if (raw.size() - int(complete) > limit)
                return Line::TooLong; // the rest of the line stays unread
        }
        if (raw.isEmpty())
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

bool StlFile::rewind()
{
    if (!m_device)
        return false;
    if (!rewindSource())
        return false;
    m_errorText.clear();
    m_ascii = false;

    QByteArray first, second;
    if (readLine(&first, DetectLineSize) == Line::Ok && first.startsWith("solid ")
        && readLine(&second, DetectLineSize) == Line::Ok && second.startsWith("facet normal ")) {
        if (!rewindSource() || readLine(&first, DetectLineSize) != Line::Ok)
            return false;
        m_name = QString::fromLatin1(first.mid(6));
        m_ascii = true;
        m_count = -1;
        return true;
    }

    // Binary: the size must be exactly what the facet count announces,
    // worked out in 64 bits so that no count wraps round.
    if (!rewindSource())
        return false;
    unsigned char header[HeaderSize];
    unsigned char count[4];
    if (read(header, int(HeaderSize)) != HeaderSize || read(count, 4) != 4)
        return false;
    const quint64 n = quint64(count[0]) | quint64(count[1]) << 8 | quint64(count[2]) << 16 | quint64(count[3]) << 24;
    const quint64 expected = quint64(HeaderSize) + 4 + quint64(FacetSize) * n;
    if (m_device->size() < 0 || quint64(m_device->size()) != expected)
        return false;
    if (!seek(HeaderSize + 4))
        return false;
    m_count = qint64(n);
    int len = 0;
    while (len < 79 && header[len] != 0)
        ++len;
    m_name = QString::fromLatin1(reinterpret_cast<const char*>(header), len).simplified();
    return true;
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
    setError(text.arg(m_line));
    return false;
}

// After "endsolid" only another solid may follow; anything else would be
// data the reading leaves behind, so it is refused by its line.
bool StlFile::nextSolid()
{
    QByteArray line;
    switch (readLine(&line, MaxLineSize)) {
    case Line::End:
        return false;
    case Line::TooLong:
        return lineError(QStringLiteral("Line %1 is too long").arg(m_line + 1));
    case Line::Ok:
        break;
    }
    if (line.startsWith("solid"))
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
            return lineError(QStringLiteral("Line %1 is too long").arg(m_line + 1));
        if (got == Line::End) {
            if (state == ExpectFacet)
                return false;
            return lineError(QStringLiteral("The data ends inside a facet at line %1"));
        }
        const char* end = line.constData() + line.size();
        Numbers numbers = Numbers::Ok;
        bool ok = false;
        switch (state) {
        case ExpectFacet:
            if (line.startsWith("endsolid")) {
                if (!nextSolid())
                    return false;
                continue;
            }
            ok = line.startsWith("facet normal ");
            if (ok)
                numbers = parse3(line.constData() + 13, end, &facet->normal);
            state = ExpectLoop;
            break;
        case ExpectLoop:
            ok = line.startsWith("outer loop");
            state = Vertex1;
            break;
        case Vertex1:
        case Vertex2:
        case Vertex3: {
            Point3d<double>* corner = state == Vertex1   ? &facet->corner1
                                      : state == Vertex2 ? &facet->corner2
                                                         : &facet->corner3;
            ok = line.startsWith("vertex ");
            if (ok)
                numbers = parse3(line.constData() + 7, end, corner);
            if (ok && numbers == Numbers::Ok && !isFinite(*corner))
                return lineError(QStringLiteral("A corner that is not a finite number at line %1"));
            state = State(state + 1);
            break;
        }
        case ExpectEndloop:
            ok = line.startsWith("endloop");
            state = ExpectEndfacet;
            break;
        case ExpectEndfacet:
            if (!line.startsWith("endfacet"))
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
