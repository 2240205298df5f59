#pragma once
// The program's own icons, drawn at build time by the icon painter
// (widgets/iconpainter), as a resource under ":/icons/": every window that
// shows them loads it first (it lives in a static library, so nothing
// brings it in by itself).
void loadProgramIcons();
