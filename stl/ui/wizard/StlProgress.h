#pragma once
// Runs a long job of the STL import on a worker thread while a modal
// progress window (with Cancel) keeps the wizard alive.
#include "foundation/runtime/AppHooks.h"

#include <QString>
#include <functional>

class QWidget;

namespace stl {

// The job gets a reporter it may size, advance and ask about a cancel; it
// must touch no widget. Returns false when the user cancelled, or when the
// job failed by an exception (told in a box with the label as its title).
bool runWithProgress(QWidget* parent, const QString& label, const char* name,
                     const std::function<void(ProgressReporter*)>& job);

} // namespace stl
