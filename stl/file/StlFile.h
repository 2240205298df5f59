#pragma once
// A reader of triangle meshes in STL files, binary or text, from a file on
// disk or from a memory buffer. The form is found when the source is opened;
// facets are handed out one at a time.
//
// A binary source must hold exactly the 84 + 50 x count bytes its facet
// count announces; a text source must open with a "solid " line followed by
// a "facet normal " line. Errors inside the data end the reading; callers
// tell a complete read from an interrupted one by errorText().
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

    void setError(const QString& text);
    void setError();

private:
    void init();
    bool openDevice(QIODevice* device, std::unique_ptr<QFile> owned);
    bool rewindSource();
    bool seek(qint64 position);
    int readByte();
    int read(void* data, int size);
    bool readFloat(double* v);
    bool readPoint(Point3d<double>* p);
    bool readLine(char* buffer, int size);
    bool readAsciiFacet(Facet* facet);
    bool readBinaryFacet(Facet* facet);

    std::unique_ptr<QFile> m_file; // the source opened from a path
    QIODevice* m_device = nullptr; // the open source (file or buffer)
    bool m_isFile = false;
    QString m_errorText;
    QString m_name;
    bool m_ascii = false;
    int m_line = 0;
};

} // namespace stl
