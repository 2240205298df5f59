#pragma once
// Helpers shared by the solver tests.
#include "foundation/io/Fio.h"
#include "geometry/solver/Solver.h"
#include <QBuffer>
#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>

namespace solvertest {

// Every test starts and ends with no constraint and no global variable.
class Clean : public ::testing::Test
{
protected:
    void SetUp() override { Constraint::clearAll(); }
    void TearDown() override { Constraint::clearAll(); }
};

// Writes through a fresh stream into bytes.
inline QByteArray write(const std::function<bool(Fio*)>& writer, bool* ok = nullptr)
{
    QByteArray bytes;
    QBuffer buf(&bytes);
    Fio f(&buf, Fio::Write);
    const bool r = writer(&f);
    f.close();
    if (ok)
        *ok = r;
    return bytes;
}

// A variable that counts its change notices.
class CountingPoint : public ConsPoint
{
public:
    CountingPoint(double x, double y) : ConsPoint(x, y, false) {}
    void changed() const override { ++changes; }
    mutable int changes = 0;
};

inline double absError(const Constraint* c) { return std::fabs(double(c->error())); }

} // namespace solvertest
