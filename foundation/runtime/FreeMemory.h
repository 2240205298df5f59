#pragma once
// How much memory the system can still give without swapping: what readers
// of large data weigh a file's declared sizes against before they allocate.
#include <QtGlobal>

// The kernel's estimate of what can be allocated without swapping; the free
// pages where it gives none.
qint64 freeMemoryBytes();
