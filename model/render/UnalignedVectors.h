#pragma once
// Vector types for loads and stores at any element boundary (map rows at
// any column), used by the bit stamp's lane code.
//
// They are declared by typedef: the alignment an alias declaration
// ("using X = T __attribute__((vector_size(N), aligned(2)))") lowers is
// honoured by one compiler and ignored by the other, which then keeps the
// vector's own alignment and loads misaligned rows as if aligned (undefined
// behaviour; a crash on most processors). The asserts hold under both; a
// test compiles this header with the other compiler too.
#include <cstdint>

namespace unaligned {

// 16 and 32 lanes of 16 bits, 16 lanes of 32 bits.
typedef int16_t Shorts16 __attribute__((vector_size(32), aligned(2), may_alias));
typedef int16_t Shorts32 __attribute__((vector_size(64), aligned(2), may_alias));
typedef int32_t Ints16 __attribute__((vector_size(64), aligned(4), may_alias));
typedef int32_t Ints8 __attribute__((vector_size(32), aligned(4), may_alias));

static_assert(alignof(Shorts16) == 2 && sizeof(Shorts16) == 32);
static_assert(alignof(Shorts32) == 2 && sizeof(Shorts32) == 64);
static_assert(alignof(Ints16) == 4 && sizeof(Ints16) == 64);
static_assert(alignof(Ints8) == 4 && sizeof(Ints8) == 32);

} // namespace unaligned
