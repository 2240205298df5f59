#pragma once
// The rotary jig's limits, in inches, shared by the board renderer and the
// mesh import. Each is the single-precision value of the plain number plus
// 0.000001, which puts it just above that number.
namespace rotaryjig {

constexpr double MAX_CYLINDER_RADIUS = 2.125001;
constexpr double MAX_CYLINDER_LENGTH = 13.000001;
constexpr double HEAD_KEEPOUT_REGION_HEIGHT = 0.500001;
constexpr double TAIL_KEEPOUT_REGION_HEIGHT = 0.30000101192092893;
constexpr double PARTING_REGION_HEIGHT = 0.10000100149011612;

} // namespace rotaryjig
