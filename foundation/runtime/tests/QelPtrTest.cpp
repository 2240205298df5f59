/*
 * Checks QelPtr and QelPtrToConst through two observers: g_deleted, which Shape's destructor
 * raises, and QelPtrHelper, which reports the references to one object and the number of entries
 * held in all. The fixture clears the first before a test and compares the second after it, so a
 * leaked reference fails a test whose own checks pass.
 */
#include "foundation/runtime/QelPtr.h"

#include <gtest/gtest.h>
#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int> g_deleted{0};

class Shape
{
public:
    virtual ~Shape() { ++g_deleted; }
};
class Puff : public Shape {};
class Sweep : public Shape {};

class QelPtrTest : public ::testing::Test
{
protected:
    void SetUp() override { g_deleted = 0; }
    void TearDown() override { EXPECT_EQ(QelPtrHelper::size(), m_heldBefore); }
    // Taken when the fixture is built, so pointers held elsewhere in the process do not upset the
    // comparison in TearDown.
    int m_heldBefore = QelPtrHelper::size();
};

TEST_F(QelPtrTest, CastSharesOneCount)
{
    auto* raw = new Puff;
    auto* base = new QelPtr<Shape>(raw);
    QelPtr<Puff> puff = QelPtr<Puff>::dyn_cast(*base);
    EXPECT_EQ(puff.data(), raw);
    EXPECT_EQ(QelPtrHelper::count(raw), 2u);
    delete base;
    EXPECT_EQ(g_deleted, 0);
    EXPECT_EQ(QelPtrHelper::count(raw), 1u);
    puff = QelPtr<Puff>();
    EXPECT_EQ(g_deleted, 1);
    EXPECT_EQ(QelPtrHelper::count(raw), 0u);
}

TEST_F(QelPtrTest, FailedCastIsEmpty)
{
    QelPtr<Shape> base(new Puff);
    QelPtr<Sweep> sweep = QelPtr<Sweep>::dyn_cast(base);
    EXPECT_TRUE(sweep.isNull());
    EXPECT_EQ(QelPtrHelper::count(base.data()), 1u);

    QelPtrToConst<Shape> constBase = base;
    QelPtrToConst<Puff> constPuff = QelPtrToConst<Puff>::dyn_cast(constBase);
    EXPECT_TRUE(constPuff == base);
    // Counted are base, constBase and constPuff; the failed cast to Sweep added nothing.
    EXPECT_EQ(QelPtrHelper::count(base.data()), 3u);
}

TEST_F(QelPtrTest, SelfAssignmentAndDoubleWrap)
{
    auto* raw = new Shape;
    {
        QelPtr<Shape> a(raw);
        QelPtr<Shape>& alias = a;
        // At count 1, an assignment that released the old object before taking the new one would
        // delete it here.
        a = alias;
        EXPECT_EQ(QelPtrHelper::count(raw), 1u);
        QelPtr<Shape> b(raw);  // wrapping the same object again joins its count
        EXPECT_EQ(QelPtrHelper::count(raw), 2u);
    }
    EXPECT_EQ(g_deleted, 1);
}

TEST_F(QelPtrTest, EmptyPointerHoldsNothing)
{
    int before = QelPtrHelper::size();
    QelPtr<Shape> empty(nullptr);
    EXPECT_EQ(QelPtrHelper::size(), before);
    QelPtr<Shape> full(new Shape);
    EXPECT_EQ(QelPtrHelper::size(), before + 1);
    full = empty;
    EXPECT_EQ(g_deleted, 1);
    EXPECT_TRUE(full.isNull());
}

TEST_F(QelPtrTest, CountsAreSharedSafelyBetweenThreads)
{
    QelPtr<Shape> origin(new Puff);
    auto work = [&origin] {
        for (int i = 0; i < 20000; ++i) {
            QelPtrToConst<Shape> copy = origin;
            QelPtr<Puff> cast = QelPtr<Puff>::dyn_cast(origin);
            EXPECT_FALSE(cast.isNull());
        }
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    // Only origin is left after the joins; an update lost between the threads would show as
    // another number.
    EXPECT_EQ(QelPtrHelper::count(origin.data()), 1u);
    origin = QelPtr<Shape>();
    EXPECT_EQ(g_deleted, 1);
}

} // namespace
