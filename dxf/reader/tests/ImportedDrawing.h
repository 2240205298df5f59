#pragma once
// One drawing imported for a test: the parser, its entity list (deleted
// afterwards), the user text and the result code.
#include "dxf/reader/DXFParser.h"

#include <QStringList>
#include <gtest/gtest.h>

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


} // namespace dxftest
