#pragma once
// Small pictures of meshes for the list of pieces, made without OpenGL (on
// any thread): the mesh seen from the front as the mesh view shows it at
// its reset view (lit, with the reachability colouring), cropped to what
// it covers, scaled to fit and framed.
#include "stl/mesh/UndercutTest.h"

#include <QColor>
#include <QImage>
#include <functional>
#include <optional>

namespace stl {

class StlShape;

// The light of the views: the ambient level of the scene and of the light
// (both), the direction towards the light as the view sees it, and the
// specular level of the finish.
struct ThumbnailLight
{
    float ambient = 0.5f;
    Point3d<double> direction = Point3d<double>(-0.426, 0.349, 0.835);
    float specular = 0.2f;
};

// A picture of the mesh inside a 2-pixel frame in the border colour, at
// most w x h (the mesh keeps its aspect). Facets that fail the test (when
// given) take the highlight colour. cancelled (when given) is asked now and
// then; a cancelled picture is null.
QImage meshThumbnail(const StlShape& mesh, int w, int h, const QColor& border, const ThumbnailLight& light,
                     const std::optional<UndercutTest>& test, const std::function<bool()>& cancelled = {});

// The frame of a thumbnail: the part of the picture that is not white,
// scaled smoothly to fit (w - 4) x (h - 4), inside a 2-pixel frame in the
// border colour; a white inside when the picture shows nothing (or w or h
// is 4 or less).
QImage framedThumbnail(const QImage& picture, int w, int h, const QColor& border);

} // namespace stl
