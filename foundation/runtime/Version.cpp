#include "foundation/runtime/Version.h"
