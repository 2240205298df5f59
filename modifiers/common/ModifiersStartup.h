#pragma once
// Makes the board model use the carving modifiers: outlines carved along
// their centreline get V-carve point paths, vector groups get their region
// data, carvings read, write, render and update their envelopes and
// pattern trajectories, and a render of a trajectory's editing board finds
// bundles whose carvings changed. The program and every tool that opens
// boards call it once at start-up (after the model's own start-up); later
// calls do nothing.
void initModifiers();
