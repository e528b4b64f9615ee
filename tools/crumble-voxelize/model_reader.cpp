/*
 * Imports a model through Assimp and flattens it into one list of vertices and triangles.
 * Materials are converted first, loading their pictures through a cache shared by the whole model,
 * and then each mesh holding triangles is appended as a submesh with its own copy of its material.
 * Pictures embedded in the model and pictures on disk end up in the same RGBA layout. Every
 * problem found here goes through one helper that throws, so a caller gets either a complete mesh
 * or an exception.
 */
#include "model_reader.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>

#include <assimp/material.h>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <stb_image.h>
#include <assimp/Importer.hpp>

namespace crumble::tools {

namespace {

namespace fs = std::filesystem;

// Library reasons may span several lines, so line breaks become spaces to keep the error on one
// line. Since this never returns, callers can use a checked pointer or size right after the call.
[[noreturn]] void Fail(const fs::path& file, const std::string& reason) {
  std::string line = file.string() + ": " + reason;
  std::replace(line.begin(), line.end(), '\n', ' ');
  std::replace(line.begin(), line.end(), '\r', ' ');
  throw std::runtime_error(line);
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

/// Decodes a picture with stb_image into RGBA, refusing pictures over the size limit.
std::shared_ptr<host::TextureImage> Decode(const stbi_uc* data, int bytes, const fs::path& model,
                                           const std::string& name) {
  int width = 0, height = 0, channels = 0;
  // Reads only the picture's header, so the size limit is applied before memory for the pixels is
  // allocated.
  if (!stbi_info_from_memory(data, bytes, &width, &height, &channels))
    Fail(model, "texture \"" + name + "\" does not load: " + stbi_failure_reason());
  // The product is taken in 64 bits because two large int sides could overflow. 8192 × 8192 is
  // exactly 2^26 texels and passes; 8193 × 8192 is refused.
  if (width < 1 || height < 1 || int64_t(width) * height > MaxTextureTexels)
    Fail(model, "texture \"" + name + "\" does not load: " + std::to_string(width) + " × " + std::to_string(height) +
                    " texels (limit " + std::to_string(MaxTextureTexels) + ")");
  // The final 4 forces four channels per texel, while channels still receives the count stored in
  // the file. That is why the copy below multiplies by 4 and not by channels.
  stbi_uc* pixels = stbi_load_from_memory(data, bytes, &width, &height, &channels, 4);
  if (!pixels) Fail(model, "texture \"" + name + "\" does not load: " + stbi_failure_reason());
  auto image = std::make_shared<host::TextureImage>();
  image->Width = width;
  image->Height = height;
  image->Pixels.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
  stbi_image_free(pixels);
  return image;
}

// Keyed by the texture name as the material spells it, so materials naming the same picture share
// one decoded image. It keeps a reference to the scene and must not outlive the importer that owns
// it.
class TextureCache {
 public:
  TextureCache(const aiScene& scene, const fs::path& model) : scene_(scene), model_(model) {}

  std::shared_ptr<const host::TextureImage> Load(const std::string& name) {
    if (auto it = loaded_.find(name); it != loaded_.end()) return it->second;
    std::shared_ptr<host::TextureImage> image;
    // Embedded pictures are looked up first; only a name the scene does not hold is treated as a
    // file path.
    if (const aiTexture* embedded = scene_.GetEmbeddedTexture(name.c_str())) {
      image = Embedded(*embedded, name);
    } else {
      std::string relative = name;
      // Models made on Windows may use backslashes, which other systems do not treat as
      // separators. A relative path is then resolved against the model's folder, not the working
      // directory.
      std::replace(relative.begin(), relative.end(), '\\', '/');
      fs::path path = fs::path(relative).is_absolute() ? fs::path(relative) : model_.parent_path() / relative;
      std::error_code ec;
      auto bytes = fs::file_size(path, ec);
      if (ec) Fail(model_, "texture \"" + name + "\" does not load: " + ec.message());
      // The limit also keeps the int cast for the decoder valid: 2^30 bytes fits, whereas 2^31
      // would not.
      if (bytes > uint64_t(1) << 30) Fail(model_, "texture \"" + name + "\" does not load: the file is over 1 GiB");
      std::string data(size_t(bytes), '\0');
      FILE* f = std::fopen(path.c_str(), "rb");
      if (!f) Fail(model_, "texture \"" + name + "\" does not load: cannot open " + path.string());
      size_t read = std::fread(data.data(), 1, data.size(), f);
      std::fclose(f);
      if (read != data.size()) Fail(model_, "texture \"" + name + "\" does not load: cannot read " + path.string());
      image = Decode(reinterpret_cast<const stbi_uc*>(data.data()), int(data.size()), model_, name);
    }
    loaded_[name] = image;
    return image;
  }

 private:
  std::shared_ptr<host::TextureImage> Embedded(const aiTexture& t, const std::string& name) {
    // mHeight 0: a compressed picture (PNG, JPEG...) of mWidth bytes; otherwise raw texels.
    if (t.mHeight == 0) {
      if (t.mWidth > uint32_t(1) << 30) Fail(model_, "texture \"" + name + "\" does not load: over 1 GiB");
      return Decode(reinterpret_cast<const stbi_uc*>(t.pcData), int(t.mWidth), model_, name);
    }
    if (int64_t(t.mWidth) * t.mHeight > MaxTextureTexels)
      Fail(model_, "texture \"" + name + "\" does not load: too many texels");
    auto image = std::make_shared<host::TextureImage>();
    image->Width = int(t.mWidth);
    image->Height = int(t.mHeight);
    image->Pixels.reserve(size_t(t.mWidth) * t.mHeight * 4);
    // Copied channel by channel because aiTexel lies in memory as b, g, r, a, while the image is
    // stored as r, g, b, a.
    for (size_t i = 0; i < size_t(t.mWidth) * t.mHeight; ++i) {
      const aiTexel& texel = t.pcData[i];
      for (uint8_t channel : {texel.r, texel.g, texel.b, texel.a}) image->Pixels.push_back(channel);
    }
    return image;
  }

  const aiScene& scene_;
  fs::path model_;
  std::map<std::string, std::shared_ptr<host::TextureImage>> loaded_;
};

Rgba ToRgba(const aiColor4D& c) { return glm::clamp(Rgba(c.r, c.g, c.b, c.a), Rgba(0.0f), Rgba(1.0f)); }

/// The material's base colour and texture. glTF's base colour multiplies its texture; in the
/// older formats the diffuse colour of a textured material is usually an exporter's placeholder,
/// so there the texture stands alone.
host::VoxelizerMaterial ReadMaterial(const aiMaterial& m, TextureCache& textures, bool gltf) {
  host::VoxelizerMaterial material;
  aiColor4D base;
  bool hasBase = m.Get(AI_MATKEY_BASE_COLOR, base) == AI_SUCCESS;
  aiColor4D diffuse;
  if (hasBase)
    material.Color = ToRgba(base);
  else if (m.Get(AI_MATKEY_COLOR_DIFFUSE, diffuse) == AI_SUCCESS)
    material.Color = ToRgba(diffuse);
  aiString path;
  // BASE_COLOR is preferred and DIFFUSE is only asked when it is absent, so path holds the first
  // one found.
  bool textured = m.GetTexture(aiTextureType_BASE_COLOR, 0, &path) == AI_SUCCESS ||
                  m.GetTexture(aiTextureType_DIFFUSE, 0, &path) == AI_SUCCESS;
  if (textured && path.length > 0) {
    material.Texture = textures.Load(path.C_Str());
    // White is the neutral factor. An OBJ material with diffuse 0.8 and a texture gets 1.0 here,
    // so the texture is not darkened.
    if (!(gltf && hasBase)) material.Color = Rgba(1.0f);
  }
  return material;
}

}  // namespace

host::VoxelizerMesh ReadModel(const fs::path& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) Fail(file, "cannot open the file: " + (ec ? ec.message() : "no such file"));

  // Owns the scene, so it must live until the mesh is filled. Pre-transforming bakes node
  // transforms into the vertices, which lets the loops below walk the flat mesh list without
  // visiting nodes.
  Assimp::Importer importer;
  // Meshes are split by primitive type; those of points and lines are passed over below.
  const aiScene* scene = importer.ReadFile(file.string(), aiProcess_Triangulate | aiProcess_PreTransformVertices |
                                                              aiProcess_SortByPType | aiProcess_ValidateDataStructure);
  if (!scene) Fail(file, std::string("cannot read the model: ") + importer.GetErrorString());

  std::string extension = Lower(file.extension().string());
  bool gltf = extension == ".gltf" || extension == ".glb";
  TextureCache textures(*scene, file);
  // Kept in the scene's order, so a mesh's material index works here directly. Every material is
  // read, even one no mesh uses, so its missing texture also fails the import.
  std::vector<host::VoxelizerMaterial> materials;
  for (unsigned i = 0; i < scene->mNumMaterials; ++i)
    materials.push_back(ReadMaterial(*scene->mMaterials[i], textures, gltf));

  host::VoxelizerMesh mesh;
  bool anyUvs = false;
  // Decided before any vertex is added: Uvs either stays empty or gets exactly one entry per
  // position, with zeros for meshes that have none.
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) anyUvs = anyUvs || scene->mMeshes[i]->HasTextureCoords(0);
  for (unsigned i = 0; i < scene->mNumMeshes; ++i) {
    const aiMesh& m = *scene->mMeshes[i];
    if (!(m.mPrimitiveTypes & aiPrimitiveType_TRIANGLE)) continue;
    // Face indices start at 0 in each mesh. If 8 vertices are already stored, face 0, 1, 2 becomes
    // 8, 9, 10.
    auto base = uint32_t(mesh.Positions.size());
    // Counts only the meshes kept, so it can be lower than i once a mesh of points or lines was
    // skipped.
    int32_t submesh = int32_t(mesh.Submeshes.size());
    mesh.Submeshes.push_back(m.mMaterialIndex < materials.size() ? materials[m.mMaterialIndex]
                                                                 : host::VoxelizerMaterial{});
    for (unsigned v = 0; v < m.mNumVertices; ++v) {
      const aiVector3D& p = m.mVertices[v];
      mesh.Positions.push_back(Vec3(p.x, p.y, -p.z));
      if (anyUvs) {
        Vec2 uv(0.0f);
        if (m.HasTextureCoords(0)) uv = Vec2(m.mTextureCoords[0][v].x, m.mTextureCoords[0][v].y);
        mesh.Uvs.push_back(uv);
      }
    }
    for (unsigned f = 0; f < m.mNumFaces; ++f) {
      const aiFace& face = m.mFaces[f];
      if (face.mNumIndices != 3) continue;
      host::VoxelizerMesh::Triangle t;
      for (size_t k = 0; k < 3; ++k) {
        // Checked against this mesh's own count, since adding base to a bad index could silently
        // land on another mesh's vertex or past the end.
        if (face.mIndices[k] >= m.mNumVertices) Fail(file, "a face refers to a vertex the mesh does not have");
        t.Corners[k] = base + face.mIndices[k];
      }
      t.Submesh = submesh;
      mesh.Triangles.push_back(t);
    }
  }
  // Reached, for example, by a model made only of points or lines.
  if (mesh.Triangles.empty()) Fail(file, "the model has no triangles");
  return mesh;
}

}  // namespace crumble::tools
