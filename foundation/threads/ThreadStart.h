#pragma once
// Starting a thread the system may refuse. The system can refuse a thread
// (no memory left for its stack, no thread left to make); QThread::start
// then only prints a warning and the thread never runs, so that whoever
// waits for its result waits for good. Every start that work waits on goes
// through here and learns whether the thread runs.
#include <QThread>

namespace QelThreads {

// Starts the thread; false when the system refused it (it is not running
// and never ran).
bool start(QThread& thread, QThread::Priority priority = QThread::InheritPriority);

// Whether a thread about to be made by other means (std::thread) is to be
// taken as refused; true only while tests refuse starts (see below), once
// for each start refused.
bool refusedNow();

// Tests: the next `count` starts (through start() or asked through
// refusedNow()) are refused as the system refuses them.
void refuseStarts(int count);

} // namespace QelThreads
