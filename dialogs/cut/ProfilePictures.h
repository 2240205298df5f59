#pragma once
// The pictures of the depth profile buttons, drawn for this program: a
// groove seen from above, as wide as it is deep along its length, over a
// side view of its depth. V-groove pictures have a sharp centre line and
// pointed ends, ballnose pictures soft shading and round ends. The "end"
// profiles deepen toward the right; a reversed profile is the mirror image.
#include <QPixmap>
#include <QString>

namespace ProfilePictures {

inline constexpr int width = 60;
inline constexpr int height = 40;

// The picture of a button by its resource name ("vmidstraight.bmp" ...
// "bleaf.bmp"); a null pixmap for any other name.
QPixmap picture(const QString& name);
// The same by kind and profile (1 mid straight to 5 leaf).
QImage draw(bool vGroove, int profile);

} // namespace ProfilePictures
