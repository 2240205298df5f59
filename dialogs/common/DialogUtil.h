#pragma once
// Small things every dialog of this library does alike.
#include <QString>

class QWidget;

// Help topics the dialogs open (the numbers the help viewer knows).
namespace HelpTopic {
enum {
    Routing = 0,
    DepthProfile = 1,
    CreatingABoard = 3,
    CopyOffset = 4,
    BoardDimensions = 9,
    Surfaces = 10,
    Textures = 11,
    DrillTool = 12,
    Preferences = 13,
    Tabs = 16,
};
}

namespace dialogutil {

// A field's background: white while its value is valid, red when not.
void showValidity(QWidget* field, bool valid);
// Whether a field shows itself valid (its background is not red).
bool showsValid(const QWidget* field);
// Opens a help topic through the application's hooks.
void openHelp(int topic);
// "cm" or "in".
QString unitName(bool metric);

} // namespace dialogutil
