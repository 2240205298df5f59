#pragma once
// Which shader the board views draw a board's faces with: the lithophane
// shader, the laminate shader of a two-layer board (on the rotary view when
// there is one), or none, with or without the top layer's wood picture.
#include <QString>

class Board;

struct BoardShading
{
    enum Kind { None, Lithophane, Laminate, RotaryLaminate };
    Kind kind = None;
    // The top picture shown without a shader (empty: none).
    QString topTexture;
    // Laminate: the two layers' pictures and depths (board cells); rotary
    // also the radius. Lithophane: the board's thickness.
    QString top, core;
    double depth1 = 0, depth2 = 0, radius = 0, thickness = 0;
};

// `litho` and `wood` are the texture choice; `rotaryView` whether the
// window has its rotary view; `glVersion` the OpenGL version (2.1 as 2.1f);
// `pathOf` maps a texture name to its picture's path.
BoardShading chooseBoardShading(const Board* board, bool litho, bool wood, bool rotaryView, float glVersion,
                                QString (*pathOf)(const QString&));
