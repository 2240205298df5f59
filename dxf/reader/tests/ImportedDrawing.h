#pragma once
// One drawing imported for a test: the parser, its entity list (deleted
// afterwards), the user text and the result code.
#include "dxf/reader/DXFParser.h"

#include <QFile>
#include <QJsonDocument>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>

namespace dxftest {

using namespace dxf;

// A drawing of tests/data/dxf; those of the independent writer ("ezdxf/...")
// come from QEL_DXF_EZDXF_DIR when it is set (drawings written afresh by
// the writer for this run).
inline QString fixture(const char* name)
{
    const QString n = QLatin1String(name);
    const QString fresh = qEnvironmentVariable("QEL_DXF_EZDXF_DIR");
    if (!fresh.isEmpty() && n.startsWith(QLatin1String("ezdxf/")))
        return fresh + n.mid(5);
    return QStringLiteral(QEL_TEST_DATA "/dxf/") + n;
}

// What the independent writer's own reading of a drawing says (the JSON
// its script wrote beside it); a null document when it cannot be read.
inline QJsonDocument writerReading(const char* name)
{
    QFile json(fixture(name));
    return json.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(json.readAll()) : QJsonDocument();
}

struct Imported
{
    DXFParser parser;
    DXFEntityList list;
    QString text;
    E_DXF_IMPORT_ERROR code = E_DXF_IMPORT_ERROR_END;

    explicit Imported(const char* name) : Imported(fixture(name)) {}
    explicit Imported(const QString& path) { code = parser.import(path, &list, &text); }
    ~Imported() { list.deleteEntities(); }
    QStringList names() const
    {
        QStringList n;
        for (const DXFEntity* e : list)
            n << e->_name;
        return n;
    }
    template <typename T>
    T* at(int i) const
    {
        return dynamic_cast<T*>(list.at(i));
    }
};

inline void expectPoint(const DoublePoint& p, double x, double y)
{
    EXPECT_NEAR(p.x, x, 1e-9);
    EXPECT_NEAR(p.y, y, 1e-9);
}

// The import negates y and moves the drawing by (dx, dy): a drawing point
// (x, y) lands at (x + dx, dy - y).
struct Placement
{
    double dx, dy;
    DoublePoint at(double x, double y) const { return DoublePoint(x + dx, dy - y); }
};

inline double radians(double degrees) { return degrees * M_PI / 180; }

// The point of a cubic Bezier at t.
inline DoublePoint bezierAt(const DXFBezierSpline& b, double t)
{
    const double u = 1 - t;
    const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
    DoublePoint p(0, 0);
    for (int i = 0; i < 4; ++i) {
        p.x += w[i] * b._cpts[i].x;
        p.y += w[i] * b._cpts[i].y;
    }
    return p;
}

// The file's lines, as the writer wrote them (line feeds).
inline QStringList fileLines(const char* name)
{
    QFile f(fixture(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
}

// The 1-based line that reads exactly this text (the first one).
inline int lineOf(const QStringList& lines, const QString& text)
{
    return int(lines.indexOf(text)) + 1;
}

// The catalogue's text of an error code.
inline QString catalogue(int code)
{
    return DXFErrorList::catalogue().at(code)._text;
}


} // namespace dxftest
