#pragma once
// The board canvas's drag states, which travel through the view's
// container as its input mode, and the answers of what a left click at a
// point would do; shared by the input, its context and its gestures.
#include "views/area/ViewObject.h"

#include <cstdint>

struct InputModes
{
    // The code of the tweak event that ties arrow-key moves of one
    // selection into one step.
    static constexpr int TweakCode = 700;
    // A drag starts once the mouse is this far (squared pixels) from the
    // press; a second cancelling click this close selects the pointer.
    static constexpr int DragDistance2 = 65;
    static constexpr int CancelDistance2 = 24;

    // The canvas's drag states (the shared ones, 0 to 6, are the
    // container's).
    enum Mode : std::int32_t {
        DragVertex = 7, PressCarving = 8, MoveObject = 9, PressCreate = 12, PressExtend = 13, DragNewPoint = 14,
        FollowCursor = 15, SetAmplitude = 16, SetWavelength = 17, PressEmpty = 18, PressToggle = 21, BandSelect = 22,
        BandToggle = 23, DragArcMid = 24, DragArcCentre = 25, PressAttach = 26, DragAttach = 27, ScaleGroup = 28,
        PressGroup = 29, MoveGroup = 30, DragPrevControl = 31, DragNextControl = 32, PullTangent = 33,
    };
    static constexpr int modeCount = 34;

    // The answers of actionAt: what a click at a point would do.
    enum Action : int {
        FinishAttach = 0, EditAttach = 1, MoveAttachHandle = 2, DragVertexAction = 3, Nothing = 4, OnCarving = 5,
        EmptyFace = 6, Create = 7, Amplitude = 8, Wavelength = 9, MagnifyAction = 10, ReadOnlyRotate = 11,
        QuerySelect = 12, RotateAction = 13, PanAction = 14, LookAtAction = 15, EditLength = 16, EditAngle = 17,
        ArcMid = 18, Extend = 19, EditRadius = 20, RemoveAttachAction = 21, VertexTool = 22, OutlineTool = 23,
        ArcCentre = 24, GroupHandle = 25, InsideGroup = 26, PrevControl = 27, NextControl = 28, ToggleJoin = 29,
    };
    static constexpr int actionCount = 30;
};

// The drag state travels as the container's mode type, but most of its
// values are the canvas's own; compare them as the numbers they share.
constexpr bool operator==(ViewObject::InputMode a, InputModes::Mode b)
{
    return std::int32_t(a) == std::int32_t(b);
}
