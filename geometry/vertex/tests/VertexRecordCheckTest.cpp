// The vertex record reader on damaged bytes: every truncation and many
// single-byte changes of the fixtures read without a crash or a leak, and a
// vertex dropped by one record stays alive for a later record that names it.
#include "geometry/vertex/VertexRecordCheck.h"
#include "geometry/vertex/tests/VertexFixture.h"
#include "tests/common/Fixture.h"
#include <QBuffer>

using namespace vertextest;

namespace {

class VertexRecordCheck : public VertexTest
{
};

int check(const QByteArray& bytes)
{
    return vertexRecordCheck(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
}

TEST_F(VertexRecordCheck, DroppedVertexNamedLaterStaysAlive)
{
    const QByteArray bytes = fixture::read("vertex", "dropped_then_named");
    EXPECT_EQ(check(bytes), 2);
    FakeCarving* c = carving();
    Vertex* mid = nullptr;
    {
        QByteArray copy = bytes;
        QBuffer buf(&copy);
        Fio f(&buf, Fio::Read);
        Vertex* first = Vertex::load(&f, c);
        ASSERT_NE(first, nullptr);
        first->insert(-1, false, false, false);
        mid = Vertex::load(&f, c);
        ASSERT_NE(mid, nullptr) << qPrintable(f.errorText());
        mid->insert(-1, false, false, false);
    }
    // The stream is gone; the named vertex is still there and belongs to
    // the carving that read it.
    ASSERT_NE(mid->prev(), nullptr);
    EXPECT_EQ(mid->prev()->owner(), c);
    EXPECT_EQ(X(mid->prev()), 3);
    delete mid->prev();
}

TEST_F(VertexRecordCheck, DamagedFixturesNeverCrash)
{
    const char* names[] = {"v1_sine_ints", "v2_arc_centre", "v3_arc_centre", "v4_midpoint",
        "v5_anchor_oldarc", "v6_bezier", "v7_reversed_arc", "v8_line", "dropped_then_named"};
    for (const char* name : names) {
        const QByteArray good = fixture::read("vertex", name);
        EXPECT_GE(check(good), 1) << name;
        for (int n = 0; n < good.size(); ++n)
            check(good.left(n));
        for (int i = 0; i < good.size(); ++i)
            for (unsigned char b : {0x00, 0x01, 0x7F, 0xFF}) {
                QByteArray bad = good;
                bad[i] = char(b);
                check(bad);
            }
    }
}

} // namespace
