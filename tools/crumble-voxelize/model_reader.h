// Reads an ordinary mesh file (OBJ, glTF / GLB, FBX and the other formats the import library
// knows) into the voxelizer's input: the triangles of every mesh with node transforms applied,
// texture coordinates, and per mesh its material's base colour and base-colour texture.
//
// Model files are right-handed and the game's world is left-handed, so z is mirrored: a model's
// front still faces the camera and nothing comes out mirror-inverted.
#pragma once

#include <filesystem>
#include <stdexcept>

#include "host/voxelizer_mesh.h"

namespace crumble::tools {

/// Cells of a texture the reader accepts, so that a broken header cannot ask for gigabytes.
inline constexpr int64_t MaxTextureTexels = int64_t(1) << 26;

/// Throws std::runtime_error with one line naming the file for a missing or unreadable file, a
/// model without triangles, or a texture that does not load.
host::VoxelizerMesh ReadModel(const std::filesystem::path& file);

}  // namespace crumble::tools
