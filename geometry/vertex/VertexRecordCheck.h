#pragma once
// Reads vertex records from outside bytes into a scratch carving that owns
// nothing else, then lets everything go: the entry point of a fuzz target
// for the vertex record reader.
#include <cstddef>
#include <cstdint>

// Reads vertex records until the bytes end or a read fails. Answers how
// many records were read; never ends the program on bad input.
int vertexRecordCheck(const uint8_t* data, size_t size);
