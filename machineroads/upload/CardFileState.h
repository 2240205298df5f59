#pragma once
// The card's own judgement of a file, for every window and road that lists
// or reads card files: a file the card cannot read whole (it will not open,
// or its bytes do not give its check word) is damaged, and is said to be,
// never shown as a short or old file.
#include <QString>

// 0 when the file at `address` reads whole on the mounted card; else the
// card's code (9 for a file that is damaged or cannot be told from another).
int cardFileDamage(int address);

// Reads the file at `address` from its start to its end, so that the card
// compares its check word; 0 or the card's code.
int readCardFileWhole(int address);
