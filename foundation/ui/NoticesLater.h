#pragma once
// Notices a window shows once the event that brought them has been handled:
// the warnings a read came back with (readAsking), shown over the window
// concerned and never inside the click or drop that started the read.
#include "foundation/messages/Notice.h"

class QWidget;

// Shows each notice over `parent` from the event loop, in order; nothing
// when `parent` has gone by then.
void showNoticesLater(const Notices& notices, QWidget* parent);
