#pragma once
// A reader of triangle meshes in STL files, binary or text, from a file on
// disk or from a memory buffer. The form is found when the source is opened;
// facets are handed out one at a time.
//
// A source of exactly the 84 + 50 x count bytes its facet count announces
// is binary, whatever its header says; otherwise a text source must open
// with a "solid" line (named or not; a UTF-8 byte order mark before it is
// passed over) followed by a "facet normal" line or the end of the solid.
// Text keywords are read in any case, with any blanks between words, and
// lines may end in line feeds, carriage returns or both; normals that old
// runtimes wrote as "-1.#IND00e+000" read as not-a-number (normals are
// worked out from the corners anyway); NUL bytes padding the file after the
// last solid end it. Every facet is read or the reading stops with an
// error naming the line or facet: numbers out of range, corners that are
// not finite numbers, lines past a megabyte and text after the last solid
// are refused. Callers tell a complete read from an interrupted one by
// errorText().
#include "foundation/math/Point3d.h"

#include <QString>
#include <cstdint>
#include <memory>

class QBuffer;
class QFile;
class QIODevice;

namespace stl {

class StlFile
{
public:
    // One triangle: the normal as stored in the source (not normalised) and
    // the corners in file order. The tag is no part of any file: readers
    // leave it alone, slicing marks the cut faces with it.
    struct Facet
    {
        Point3d<double> normal;
        Point3d<double> corner1;
        Point3d<double> corner2;
        Point3d<double> corner3;
        int32_t tag = 0;
    };

    // Reading is the only mode.
    enum Mode { Read = 0 };

    StlFile();
    StlFile(const QString& path, Mode mode);
    StlFile(QBuffer* buffer, Mode mode);
    ~StlFile();
    StlFile(const StlFile&) = delete;
    StlFile& operator=(const StlFile&) = delete;

    bool open(const QString& path, Mode mode);
    // The buffer is opened read-only; it must outlive the reader.
    bool open(QBuffer* buffer, Mode mode);
    bool close();
    bool isOpen() const { return m_device != nullptr; }
    // Finds the form again and goes back to the first facet.
    bool rewind();
    // The next facet into *facet (the tag untouched); false at the end of
    // the data and on any error.
    bool readFacet(Facet* facet);

    // The first error since the last open; empty when there was none.
    const QString& errorText() const { return m_errorText; }
    const QString& name() const { return m_name; }
    bool isAscii() const { return m_ascii; }
    int line() const { return m_line; }
    // The facet count a binary source announces (its size agrees with it);
    // -1 for text, where it is known only at the end.
    qint64 facetCount() const { return m_count; }
    // The bytes of the source, and those read so far (for progress).
    qint64 sourceSize() const;
    qint64 bytesRead() const;

    void setError(const QString& text);
    void setError();

private:
    void init();
    bool openDevice(QIODevice* device, std::unique_ptr<QFile> owned);
    bool rewindSource();
    bool seek(qint64 position);
    // Refills the chunk when it is used up; false at the end of the data.
    bool fill();
    int read(void* data, int size);
    bool readFloat(double* v);
    bool readPoint(Point3d<double>* p);
    enum class Line { Ok, End, TooLong };
    // The next line that is not blank, without its surrounding white
    // space; a line longer than limit is not read.
    Line readLine(QByteArray* text, qint64 limit);
    bool lineError(const QString& text);
    bool lineError(const QString& text, int line);
    // The two forms: a binary source of exactly the size its count gives
    // (its count and name read), or text that opens like STL (its name
    // read; positioned at the second line).
    bool binarySizeMatches(qint64* count);
    bool rewindText();
    bool looksLikeText();
    bool onlyPaddingLeft();
    bool nextSolid();
    bool readAsciiFacet(Facet* facet);
    bool readBinaryFacet(Facet* facet);

    std::unique_ptr<QFile> m_file; // the source opened from a path
    QIODevice* m_device = nullptr; // the open source (file or buffer)
    QByteArray m_chunk;            // bytes read ahead from the source
    qsizetype m_chunkPos = 0;      // the next unread byte of m_chunk
    bool m_isFile = false;
    QString m_errorText;
    QString m_name;
    bool m_ascii = false;
    int m_line = 0;
    qint64 m_count = -1;
    qint64 m_facetNumber = 0; // facets read since the last rewind
};

} // namespace stl
