#pragma once
// The moments of a start that later work waits for: the main window first
// shown on the screen, and the first opened project's picture finished
// (its render done and a frame of it drawn to the end, refinements
// included, and on the screen). Work that need not come before the
// picture (the preview builder) starts after it. When the start-up
// benchmark asks (foundation/runtime/StartupProbe.h), each moment is also
// reported to it.
#include <functional>

class QMainWindow;

namespace StartupMilestones {

// Before the main window is made: reports its first exposure.
void watchMapped();
// After the files on the command line were opened: runs `then` once the
// first project among them shows its finished picture, or after
// `latestMs` at the latest (a render that takes long holds nothing back
// for longer); with no project open, once the event loop runs. The
// picture is reported by `framed` (to the benchmark unless given) whenever
// it comes, also after `latestMs`. `then` may be empty.
void afterFirstFrame(QMainWindow* window, std::function<void()> then, int latestMs = 3000,
                     std::function<void()> framed = {});

} // namespace StartupMilestones
