#pragma once
// How one carving, or one stretch of a carving's outline from a segment
// vertex on, is cut: the bits, depth and rise, inset, drill diameter, the
// profile across the cut, pass depths, cut-out tabs and a few flags. Two
// cuts can be paired as mates (the paired profiles need a second segment
// vertex): the pair keeps bit, depth, rise, profile and flags equal.
#include "foundation/math/Dim.h"
#include "foundation/undo/Undo.h"
#include <cstdint>

class Bit;
class Carving;
class Fio;
class NodeHost;
class Vertex;

class Cut : public UndoTarget
{
public:
    // Profiles 1, 2 and 5 are paired: they span two segment vertices. The
    // other values are chosen and shown by the cut dialogs.
    typedef int Profile;
    typedef int TabHeight;
    enum UndoCode {
        BitChanged = 200,
        DepthDelta = 201,
        FullDepthChanged = 202,
        RiseDelta = 203,
        RiseDimensionToggled = 204,
        DiameterDelta = 205,
        BitReverseToggled = 206,
        ProfileDelta = 207,
        ProfileReverseToggled = 208,
        MateChanged = 209,
        MinimumTabsChanged = 210,
        TabSpacingChanged = 211,
        TabHeightChanged = 212,
        CutPassDelta = 213,
        RoutPassDelta = 214,
        CutBitChanged = 215,
        InsetDelta = 216,
        ConformChanged = 217,
        TiltRiseChanged = 218,
    };
    // Length added to the board thickness that a cut-through must reach, in
    // inches.
    static constexpr double cutThroughSlop = 0.063;

    Cut(Carving* carving, Bit* bit, Dim depth, Dim rise, Dim inset);
    ~Cut() override;

    bool undo(UndoEvent* event, bool redo) override;

    static bool isPaired(Profile p) { return p == 1 || p == 2 || p == 5; }

    bool setBit(Bit* b);
    bool setDepth(Dim d);
    void setFullDepth(bool on);
    bool setRise(Dim r);
    // The rise a tilted pattern reports, taken as it is (no clamp, the mate
    // untouched) and recorded for undo with the value it replaces, so that
    // undoing the tilt's step brings back the exact rise.
    void setTiltRise(Dim r);
    bool setRiseDimension(bool on);
    bool setDiameter(Dim d);
    void reverseBit(bool on);
    bool setProfile(Profile p);
    void reverseProfile(bool on);
    void setMate(Cut* c);
    void setMinimumTabs(uint16_t n);
    void setTabSpacing(uint16_t n);
    void setTabHeight(TabHeight h);
    bool setCutMaxPassDepth(Dim d);
    bool setRoutMaxPassDepth(Dim d);
    bool setCutBit(Bit* b);
    bool setInset(Dim v);
    void setConform(bool on);

    // The inset limits for this cut's carving and bit, in cells.
    void insetLimits(Dim* lowest, Dim* highest) const;
    void fixDepth(Dim full);
    Dim getMaxCarvDepth() const;
    bool validateMaxDepth() const;
    bool validateThru(float thickness, const Bit* bit) const;

    // The record (magic 0x7E66): written once per stream, later only its
    // tag. load returns the cut already read under the same tag, or a new
    // cut of `carving`; null on failure (the stream keeps the error). Mate
    // records nest; depth counts the nesting so that a crafted chain of
    // mates cannot exhaust the stack.
    bool save(Fio* f) const;
    static Cut* load(Fio* f, Carving* carving, int depth = 0);
    static constexpr int maxNesting = 16;
    // A mate read nested in a record is held by the stream until a vertex or
    // a carving takes it (see CutRecord.cpp); a carving taking it as its own
    // cut ends the stream's hold.
    void takeFromStream();

    Carving* carving;
    Bit* bit;
    Bit* cutBit;
    bool bitReversed = false;
    Dim depth;
    Dim cutMaxPassDepth = 65535;
    Dim routMaxPassDepth = 65535;
    Dim inset;
    Dim rise;
    Dim diameter = 0;
    Profile profile = 0;
    bool profileReversed = false;
    bool riseDimension = false;
    Cut* mate = nullptr;
    bool pairFirst = false;
    TabHeight tabHeightKind = 1;
    uint16_t tabSpacing = 1;
    uint16_t minimumTabs = 3;
    bool fullDepth = false;
    bool conform = false;

private:
    struct Loose;
    Loose* m_loose = nullptr;      // this cut, while its stream holds it
    Loose* m_namesLoose = nullptr; // the held mate this cut was read with

    NodeHost* host() const;
    Undo* undoStack() const;
    double unitsPerInch() const;
    void record(UndoEvent* e);
    void infoChanged() const;
    // A puff surface's height (inches) follows the depth, on undo too.
    void followPuff() const;
    void allDirty() const;
    // The vertices of the pair (see setProfile) and the span they bound, in
    // ten-thousandths of the outline.
    void findPair(Vertex** a, Vertex** b, Vertex** c) const;
    void span(Vertex* a, Vertex* b, Vertex* c, bool forReverse, int* s, int* e) const;
};
