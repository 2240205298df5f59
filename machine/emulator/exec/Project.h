#pragma once
// The project executor of the emulated machine: carries out a cut program
// command by command, loads the wood and hands the cuts to the carving
// routines with machine coordinates worked out.
#include "machine/emulator/exec/Reader.h"

namespace emu {

// The working record of one wood load.
struct BoardCondition
{
    u32 size = 0;
    u32 handling = 0;
    u32 type = 0;
    u32 question = 0;
};

class ProjectMenu
{
public:
    char projectName[33] = {};
    int menuState = 0;
    float cutDepth = 0;
    u8 cutToSize = 0;
    u8 smallAllowance = 0;
    u16 resolution = 0;
    float thickness = 0, across = 0, along = 0;
    u16 kind = 0;
    u16 flags = 0;
    u16 faces = 0;
    float deepTop = 0, deepBack = 0;
    float margin[4] = {}; // X before, X after, Y before, Y after
    i16 carvingVectors = 0;
    bool autojigAlong = false, autojigAcross = false;
    int rotaryState = 0;
    int menuMode = 0;
    char bitName[17] = {};

    int executeProject(FileUtil& file);
    // Clears the state emulator_run clears before every run.
    void prepareRun();
    void initProject();

    int execLoadBit(const command_type& c);
    int execLoadWood(load_wood_cmd_type& w, bool flag);
    int execRaster(const command_type& c);
    int execVector(ProjectNew& reader, const command_type& c, bool cutting);
    int execEdgeRout(const command_type& c);
    int execDrillhole(const command_type& c);
    int execBitHeader(const command_type& c);
    int execBitEntry(const command_type& c);
    int execBoardHeader(const command_type& c);
    int execKeyhole(const command_type& c);

    // Wood-loading steps; each returns the next state.
    int doLoad(load_wood_cmd_type& w, BoardCondition& b);
    int doWidth(load_wood_cmd_type& w, BoardCondition& b);
    int doWidthFlipped(load_wood_cmd_type& w, BoardCondition& b);
    int doLength(load_wood_cmd_type& w, BoardCondition& b);
    int doLengthFlipped(load_wood_cmd_type& w, BoardCondition& b);
    int doScaling(load_wood_cmd_type& w, BoardCondition& b);
    int doPosition(load_wood_cmd_type& w, BoardCondition& b);
    int doJog(load_wood_cmd_type& w, BoardCondition& b);
    int doCalc(load_wood_cmd_type& w, BoardCondition& b);
    int doCut(load_wood_cmd_type& w, BoardCondition& b);
    int doRotary(load_wood_cmd_type& w, BoardCondition& b);
    int doRemeasure(load_wood_cmd_type& w, BoardCondition& b);

private:
    bool isCo2() const { return (kind & 0x20) != 0; }
    bool isRotary() const { return (kind & 0x40) != 0; }
    // Working values of the load in progress.
    Point previousSize;
    float measuredAlong = 0, measuredAcross = 0;
    float alongScale = 0, acrossScale = 0;
    float scaleFactor = 1;
};

extern ProjectMenu pm;

// Installs the project executor as the emulator's runner (idempotent);
// duz_emulate then runs whole cut programs.
void installProjectExecutor();
// Everything the executor and the carving routines keep between runs back
// to its state at program start.
void resetExecutionState();

} // namespace emu
