#pragma once
// The user's materials collection ("materials.mpn" in the library folder)
// and the seed it starts from: the installed "materials.src" below the
// program's "data" folder, a collection holding the default material,
// which a generator of ours writes at build time. A user without a
// materials collection gets a byte-for-byte copy of the seed; this is the
// one place where a materials collection is made.
#include <QString>

class Surface;

namespace library {

// The default material: H and V samples 4 on the 256-sample preview
// (0.015625), 4 octaves, noise smoothing, 25 % persistence, no threshold,
// scale 20, no blur, no cosine filter; named "Default".
Surface defaultMaterial();

// The seed's file name below the data folder.
inline constexpr const char* kMaterialsSeed = "materials.src";

// Writes the seed collection at `path` (named "Materials", the default
// material read-only in category 0); false with *error saying why.
bool writeMaterialsSeed(const QString& path, QString* error);

// Makes the materials collection at `path` when it is missing: a copy of
// the seed in `dataFolder` when there is one, else an empty collection
// named "Materials". An existing file is left as it is, readable or not.
// False with *error when nothing could be made.
bool ensureMaterials(const QString& path, const QString& dataFolder, QString* error);

} // namespace library
