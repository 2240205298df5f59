// Constraint records of boards of version 1, which stood for constraints of
// a few fixed kinds between a point and the face's anchors or another point:
// each is made into the constraints of today that it stands for.
#include "foundation/io/Fio.h"
#include "foundation/io/Magics.h"
#include "geometry/solver/Constraint.h"
#include "model/board/Board.h"
#include "model/carving/Carving.h"
#include <cmath>
#include <memory>
#include <utility>

// False means the stream could not be read. True also covers a record that is well formed but
// yields no constraint, so loading goes on past it.
bool Board::convertConstraint(Fio* f)
{
    const unsigned short version = f->readVerifyMagic(Magic::OldConstraint, MagicVersion::OldConstraint);
    if (!version)
        return false;
    void* known = nullptr;
    if (!f->readTag(Magic::OldConstraint, known))
        return false;
    // A tag already known means this is a reference to a record read earlier. Converting it again
    // would double its constraints.
    if (known)
        return true;
    // The record stands for constraints; a marker under its tag says it
    // was read.
    auto marker = std::make_shared<char>(0);
    // The tag is given only the bare address, so the stream shares ownership; otherwise the marker
    // would be freed on return while its tag still pointed at it.
    f->own(marker);
    int id = 0;
    if (!f->setTag(Magic::OldConstraint, marker.get(), id))
        return false;
    unsigned flags = 0;
    if (!f->readInt(flags))
        return false;
    Vertex* a = Vertex::load(f, nullptr);
    if (!a)
        return false;
    unsigned char axis = 0, kind = 0;
    if (!f->readByte(axis) || !f->readByte(kind))
        return false;
    Dim value;
    // Version 1 stores the value as a plain integer, later versions as a Dim record.
    if (version == 1) {
        int v = 0;
        if (!f->readInt(v))
            return false;
        value = Dim(v);
    } else if (!value.load(f)) {
        return false;
    }
    Vertex* more[3] = {nullptr, nullptr, nullptr};
    // The low three flag bits say which further vertices follow. With flags 5, slots 0 and 2 are
    // read and cv stays null. Slot 2 is not used below, but must be read to get past it.
    for (int i = 0; i < 3; ++i) {
        if (!(flags & (1u << i)))
            continue;
        more[i] = Vertex::load(f, nullptr);
        if (!more[i])
            return false;
    }
    Vertex* bv = more[0];
    Vertex* cv = more[1];
    // The record has been read to its end by here, so every return from now on leaves the stream
    // in place.
    if (!a->carving)
        return true;
    const Face faceA = Face(a->carving->ownerFace());
    if (faceA < 0 || faceA >= faceCount)
        return true;
    auto make = [](ConsPoint* p, ConsPoint* q, ConsValue* v, Constraint::Axis ax) {
        auto* c = new DistanceCons(p, q, v, ax, nullptr);
        c->activate(SolveFull, nullptr);
    };
    const double val = value.value();
    switch (kind) {
    case 0:
    case 1:
    case 2: {
        if (axis > 1)
            return true;
        const Constraint::Axis ax = axis == 0 ? Constraint::X : Constraint::Y;
        ConsPoint* from = kind == 1 ? static_cast<ConsPoint*>(a) : anchor(faceA, Origin);
        ConsPoint* to
            = kind == 0 ? static_cast<ConsPoint*>(a) : anchor(faceA, kind == 1 ? FarCorner : Centre);
        // The distance is stored without its sign, so a negative one swaps the ends: kind 0 with
        // -50 runs 50 from the point to the origin instead of from the origin to the point.
        if (val < 0)
            std::swap(from, to);
        make(from, to, ConsValue::global(Dim(std::abs(val)), true), ax);
        return true;
    }
    case 3: {
        // Here axis 3 stands for both directions and 2 is passed over; in kind 4 it is 2 that
        // means both.
        if (!bv || axis == 2 || axis > 3)
            return true;
        const Constraint::Axis ax = axis == 0 ? Constraint::X : axis == 1 ? Constraint::Y : Constraint::Both;
        make(a, bv, val == 0 ? ConsValue::zero() : ConsValue::global(value, true), ax);
        return true;
    }
    case 4: {
        if (!bv || !bv->carving)
            return true;
        const Face faceB = Face(bv->carving->ownerFace());
        if (faceB < 0 || faceB >= faceCount)
            return true;
        const bool alongX = axis == 0 || axis == 2;
        const bool alongY = axis == 1 || axis == 2;
        // A negative value makes one variable serve two distances, origin to a and bv to the far
        // corner, so the two margins stay equal. It starts from a's present coordinate.
        if (val < 0) {
            if (alongX) {
                ConsValue* c = ConsValue::global(a->ConsPoint::x, false);
                make(anchor(faceA, Origin), a, c, Constraint::X);
                make(bv, anchor(faceB, FarCorner), c, Constraint::X);
            }
            if (alongY) {
                ConsValue* c = ConsValue::global(a->ConsPoint::y, false);
                make(anchor(faceA, Origin), a, c, Constraint::Y);
                make(bv, anchor(faceB, FarCorner), c, Constraint::Y);
            }
        } else {
            // Otherwise the gap is taken from where the points are now, not from the stored value:
            // a at x 100 and bv at x 250 give 150.
            if (alongX)
                make(a, bv, ConsValue::global(Dim(bv->ConsPoint::x.value() - a->ConsPoint::x.value()), true),
                    Constraint::X);
            if (alongY)
                make(a, bv, ConsValue::global(Dim(bv->ConsPoint::y.value() - a->ConsPoint::y.value()), true),
                    Constraint::Y);
        }
        return true;
    }
    case 5:
        if (bv && cv) {
            auto* c = new MidpointCons(a, bv, cv, nullptr);
            c->activate(SolveFull, nullptr);
        }
        return true;
    // An unknown kind is passed over without failing the load.
    default:
        return true;
    }
}
