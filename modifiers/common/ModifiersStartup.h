#pragma once
// Makes the board model use the carving modifiers: outlines carved along
// their centreline get V-carve point paths, vector groups get their region
// data, and carvings read, write, render and update their envelopes and
// pattern trajectories. The program and every tool that opens boards call
// it once at start-up (after the model's own start-up); later calls do
// nothing.
void initModifiers();
