#include "stl/file/StlFile.h"

#include <QBuffer>
#include <QFile>
#include <QtDebug>
#include <cerrno>
#include <charconv>
#include <cstring>

namespace stl {

namespace {

constexpr int LineSize = 80;
constexpr qint64 HeaderSize = 80;
constexpr qint64 FacetSize = 50;

bool isBlank(int c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool startsWith(const char* line, const char* keyword)
{
    return std::strncmp(line, keyword, std::strlen(keyword)) == 0;
}

// Three numbers separated by white space, read the same way whatever the
// process's locale says about decimal separators.
bool parse3(const char* text, Point3d<double>* p)
{
    double v[3];
    const char* s = text;
    const char* end = text + std::strlen(text);
    for (double& d : v) {
        while (s < end && isBlank(static_cast<unsigned char>(*s)))
            ++s;
        if (s < end && *s == '+')
            ++s;
        const auto r = std::from_chars(s, end, d);
        if (r.ec != std::errc() && r.ec != std::errc::result_out_of_range)
            return false;
        if (r.ptr == s)
            return false;
        s = r.ptr;
    }
    *p = Point3d<double>(v[0], v[1], v[2]);
    return true;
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
    return seek(0);
}

bool StlFile::seek(qint64 position)
{
    return m_device && m_device->seek(position);
}

int StlFile::readByte()
{
    char c;
    if (!m_device || !m_device->getChar(&c))
        return -1;
    return static_cast<unsigned char>(c);
}

int StlFile::read(void* data, int size)
{
    if (!m_device)
        return -1;
    return int(m_device->read(static_cast<char*>(data), size));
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

bool StlFile::readLine(char* buffer, int size)
{
    int n = 0;
    for (;;) {
        const int c = readByte();
        if (c < 0)
            break;
        if (c == '\n')
            ++m_line;
        if (n == 0 && isBlank(c))
            continue;
        if (c == '\n')
            break;
        buffer[n++] = char(c);
        if (n >= size - 1)
            return false; // over-long: the rest of the line stays unread
    }
    while (n > 0 && isBlank(static_cast<unsigned char>(buffer[n - 1])))
        --n;
    buffer[n] = '\0';
    return n > 0;
}

bool StlFile::rewind()
{
    if (!m_device)
        return false;
    if (!rewindSource())
        return false;
    m_errorText.clear();
    m_ascii = false;

    char first[LineSize];
    char second[LineSize];
    if (readLine(first, LineSize) && startsWith(first, "solid ") && readLine(second, LineSize)
        && startsWith(second, "facet normal ")) {
        if (!rewindSource() || !readLine(first, LineSize))
            return false;
        m_name = QString::fromLatin1(first + 6);
        m_ascii = true;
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

bool StlFile::readBinaryFacet(Facet* facet)
{
    unsigned char b[FacetSize];
    if (read(b, int(FacetSize)) != FacetSize)
        return false;
    Point3d<double>* points[4] = {&facet->normal, &facet->corner1, &facet->corner2, &facet->corner3};
    for (int i = 0; i < 4; ++i)
        *points[i] = Point3d<double>(floatLE(b + 12 * i), floatLE(b + 12 * i + 4), floatLE(b + 12 * i + 8));
    const unsigned attributes = unsigned(b[48]) | unsigned(b[49]) << 8;
    return attributes == 0;
}

bool StlFile::readAsciiFacet(Facet* facet)
{
    enum State { ExpectFacet, ExpectLoop, Vertex1, Vertex2, Vertex3, ExpectEndloop, ExpectEndfacet };
    char line[LineSize];
    State state = ExpectFacet;
    for (;;) {
        if (!readLine(line, LineSize))
            return false;
        bool ok = false;
        switch (state) {
        case ExpectFacet:
            if (!startsWith(line, "facet normal ") || !parse3(line + 13, &facet->normal))
                return false;
            state = ExpectLoop;
            continue;
        case ExpectLoop:
            ok = startsWith(line, "outer loop");
            state = Vertex1;
            break;
        case Vertex1:
        case Vertex2:
        case Vertex3: {
            Point3d<double>* corner = state == Vertex1   ? &facet->corner1
                                      : state == Vertex2 ? &facet->corner2
                                                         : &facet->corner3;
            ok = startsWith(line, "vertex ") && parse3(line + 7, corner);
            state = State(state + 1);
            break;
        }
        case ExpectEndloop:
            ok = startsWith(line, "endloop");
            state = ExpectEndfacet;
            break;
        case ExpectEndfacet:
            if (!startsWith(line, "endfacet"))
                break;
            return true;
        }
        if (!ok) {
            setError(QStringLiteral("Syntax error at line %1").arg(m_line));
            return false;
        }
    }
}

} // namespace stl
