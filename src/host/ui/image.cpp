/*
 * Registers the Image component and the loader that decodes a sprite's file into RGBA pixels.
 * Pictures that cannot be read or are too large end in a ContentError naming the content path.
 */
#include "host/ui/image.h"

#include <stb_image.h>

#include <limits>

#include "host/asset_store.h"
#include "host/component_registry.h"
#include "host/content_error.h"

namespace crumble::host::ui {

namespace {

std::shared_ptr<SpriteAsset> LoadSprite(const AssetLoadRequest& request) {
  int w = 0, h = 0, channels = 0;
  // Reads the dimensions without decoding, so an oversized picture is refused before memory is
  // spent on its pixels.
  if (!stbi_info(request.file.c_str(), &w, &h, &channels))
    throw ContentError(request.contentPath, "",
                       std::string("not a picture stb_image can read (") + stbi_failure_reason() + ")");
  if (w <= 0 || h <= 0 || w > SpriteAsset::MaxSide || h > SpriteAsset::MaxSide)
    throw ContentError(request.contentPath, "",
                       "the picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels (limit " +
                           std::to_string(SpriteAsset::MaxSide) + " per side)");
  // The final 4 asks for RGBA whatever the file holds; channels still receives the file's own
  // count, so the copy below must use 4.
  unsigned char* data = stbi_load(request.file.c_str(), &w, &h, &channels, 4);
  if (data == nullptr)
    throw ContentError(request.contentPath, "", std::string("cannot read the picture: ") + stbi_failure_reason());
  auto sprite = std::make_shared<SpriteAsset>();
  sprite->contentPath = request.contentPath;
  sprite->width = w;
  sprite->height = h;
  // At the size limit this is 4096 x 4096 x 4 = 67,108,864 bytes.
  sprite->pixels.assign(data, data + size_t(w) * size_t(h) * 4);
  stbi_image_free(data);
  return sprite;
}

const bool spriteRegistered = RegisterAssetLoader<SpriteAsset>(LoadSprite);
const bool registered = RegisterComponent<Image>("Image", [](auto& type) {
  type.Field("Color", &Image::Color)
      .Field("Sprite", &Image::Sprite)
      .Field("CornerRadius", &Image::CornerRadius, 0.0f, std::numeric_limits<float>::max());
});

}  // namespace

}  // namespace crumble::host::ui
