#pragma once
// An emulated card installed as the link's transport for one test.
#include "machine/card/tests/CardFiles.h"

#include <gtest/gtest.h>
