// Compiled with the test binary and, by the test
// unaligned_vectors_other_compiler, with the other compiler: the bit
// stamp's unaligned vector types keep their lowered alignment under both
// (the header's static asserts).
#include "model/render/UnalignedVectors.h"

static_assert(alignof(unaligned::Shorts16) < alignof(int16_t __attribute__((vector_size(32)))),
              "the unaligned type is less aligned than the plain vector");
