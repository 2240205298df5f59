#pragma once
// Makes the model ready to read and build boards: the standard bits (a
// loaded carving's bit is matched against them by name) and the surface
// kinds generated from curves (extrude, revolve, sweeps), which a project
// holding such a region needs. The program and every tool that opens boards
// call it once before the first board; later calls do nothing.
void initModel();
