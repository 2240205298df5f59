#pragma once
// One gesture of the board canvas: what a left press starts, and the moves
// and the release that carry it on. The drag state travels through the
// view's container as its input mode; each gesture carries the modes its
// drag passes through and may hand the drag to another gesture's mode on a
// move (BoardInput.cpp holds the table of which gesture carries which
// mode and which press action starts which gesture).
#include "views/area/ViewObject.h"

class InputContext;
class QMouseEvent;
class Vertex;

class Gesture
{
public:
    using Mode = ViewObject::InputMode;

    explicit Gesture(InputContext& in) : in(in) {}
    virtual ~Gesture() = default;
    Gesture(const Gesture&) = delete;
    Gesture& operator=(const Gesture&) = delete;

    // A left press whose action (a InputModes::Action) starts the gesture:
    // `picked` is the vertex picked under it, `found` the carving the
    // action was found on. Answers the mode the drag goes on in (0: none,
    // the view's own handling).
    virtual Mode press(int action, Vertex* picked, void* found) = 0;
    // A move in one of the gesture's modes; it may change the mode.
    virtual bool move(QMouseEvent* e, Mode& mode) = 0;
    virtual bool release(QMouseEvent* e, Mode mode) = 0;

protected:
    InputContext& in;
};
