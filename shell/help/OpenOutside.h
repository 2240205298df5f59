#pragma once
// Opens a web page or a manual in a program outside this one (the user's
// browser or PDF viewer) and tells the user when none opened it.
//
// Starting the opener is not enough to know: xdg-open starts on a desktop
// with no browser at all and only then fails ("no method available"). Each
// command is run in turn until one ends well or keeps running (a browser
// that stays open); a command that cannot start or ends with a failure
// status is followed by the next one, as xdg-open itself goes through the
// browsers it knows. When every one failed, `failed` is called with the
// commands tried (on the GUI thread, once the last one has ended).
//
// The program the command starts is no child of ours to end: it runs in a
// shell's background, so that closing this program leaves the user's
// browser open.
#include <QList>
#include <QStringList>

#include <functional>

namespace outside {

using Failed = std::function<void(const QStringList& tried)>;
using Opened = std::function<void()>;

// Runs the commands (each a program and its arguments) in turn, as above;
// `opened` is called (on the GUI thread) once one of them ended well.
// Returns at once: the caller says meanwhile that the opening is under way.
void open(const QList<QStringList>& commands, Failed failed, Opened opened = {});

} // namespace outside
