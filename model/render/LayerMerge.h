#pragma once
// Merging carving layers into a depth map and its owner map by merge type,
// restricted by clip type. A target is a window of W x H cells whose first
// cell sits at board position (ox, oy).
#include <QList>
#include <cstdint>

class CarvingNode;

void renderLayer(const QList<CarvingNode*>& nodes, int16_t* depth, uint16_t* owner, int ox, int oy, int W, int H,
                 int* min, int* max, bool outlinePass);
void mergeLayer(CarvingNode* node, int16_t* depth, uint16_t* owner, int dx, int dy, int W, int H, int* min,
                int* max, bool outlinePass);
// One cell of the merge table: the new value and whether the owner is set,
// for a source value E over target value c with owner o (the layer's base
// for the additive and subtractive types). False when the cell is left.
bool mergeCell(int mergeType, int E, int base, int& c, bool owned, bool* setOwner);
