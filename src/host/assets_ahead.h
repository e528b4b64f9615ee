// The assets a file of objects (a scene, a template) will load while it is built, loaded ahead of
// the build on the calling thread, so that the build finds them in the cache (AssetStore::Adopt)
// instead of reading them on the main thread in the middle of a frame.
//
// Found are the content paths of the components' asset fields and lists of assets
// (TypeFields::assetFields, TypeFields::assetListFields) in
// "components" and in the "set" overrides of template instances, in "children", and in the
// templates the file instantiates, followed into their own objects. Only assets whose loaders may
// run on any thread (LoaderThreads::Any) are loaded; the others, and every asset that fails to
// load, load on the main thread as they always did, which reports the error with the place the
// path was read. The file is not checked here: what is malformed is skipped, and the build says so.
//
// Any thread; the component registry and the loaders must not change meanwhile (they are filled by
// static initialisers), nor the store's content folder (AssetStore::SetRoot).
#pragma once

#include <vector>

#include "host/asset_store.h"
#include "host/field_codec.h"

namespace crumble::host {

/// Threads that load one file's assets at most, beside the calling thread's own.
inline constexpr int MaxAssetsAheadHelpers = 3;

/// Loads what `file` (an object with "objects") names, in the order the paths are first found;
/// templates come first, before the assets found inside them.
std::vector<LoadedAhead> LoadAssetsAhead(const AssetStore& store, const Json& file);

}  // namespace crumble::host
