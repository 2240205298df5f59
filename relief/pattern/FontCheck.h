#pragma once
// Whether a text relief's font can be drawn as it was made: its family
// installed here and a vector font. A relief whose font is neither is drawn
// with the toolkit's best substitute; the reader says so once in what it
// hands back, and the window shows it.
#include "foundation/messages/Notice.h"

class QFont;

// The warning a font calls for: "Font Not Found" for a family not
// installed, "Font Not Vector" for one that is not smoothly scalable; a
// notice without a title when the font is fine, or when no font list can be
// asked (no GUI application runs).
Notice fontNotice(const QFont& font);
