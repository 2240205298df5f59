#pragma once
// Some library routines (among them Qt's AVX2 image fills) return with the
// upper halves of the 256-bit vector registers still in use. On many x86
// processors every later legacy SSE instruction, which is what scalar
// floating-point code compiled for the baseline x86-64 consists of, then
// pays to merge those halves, and such loops run several times slower
// until something clears the state; the state belongs to the thread and
// lasts for the rest of its life. Hot numeric loops (the constraint solver,
// bit footprints) settle the state on entry, so that their speed does not
// depend on what ran before them.
namespace QelCpu {

// Clears the upper halves of the vector registers where the processor has
// them (a no-op elsewhere). Cheap: one instruction after the first call.
void settleVectorState();

// Whether the upper halves are in use right now; false where the processor
// cannot tell. For tests and measurements.
bool upperVectorStateInUse();

} // namespace QelCpu

// Put before a function whose loops should run on the widest vector lanes
// the processor has: on x86-64 the compiler builds it for the baseline and
// for the x86-64-v3 (AVX2) and v4 (AVX-512) levels, and the loader picks
// one once. Elsewhere, and with clang (whose clones of a function declared
// without the attribute in its header leave the callers unresolved), it is
// the plain function. So it is in sanitizer builds (QEL_NO_VECTOR_CLONES,
// set by the build): the loader runs the clones' resolvers before a
// sanitizer's runtime is up, and the thread sanitizer's crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__ELF__) \
    && !defined(QEL_NO_VECTOR_CLONES) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define QEL_VECTOR_CLONES __attribute__((target_clones("default", "arch=x86-64-v3", "arch=x86-64-v4")))
// Set where functions may be built for those levels by hand and one picked
// at run time (__builtin_cpu_supports), as the clones are.
#define QEL_VECTOR_LEVELS 1
#else
#define QEL_VECTOR_CLONES
#endif
