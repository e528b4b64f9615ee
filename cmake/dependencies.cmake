# Every third-party library the game links, found once here. The Debian packages that provide them
# are listed in cmake/debian-packages.txt.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(Bullet REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(glm REQUIRED)
find_package(tsl-ordered-map REQUIRED)
find_package(pugixml REQUIRED)
find_package(SDL2 REQUIRED)
find_package(SDL2_mixer REQUIRED)
find_package(GTest REQUIRED)
# Mesh import for the voxelizer tool only; the game does not link it.
find_package(assimp REQUIRED)
pkg_check_modules(EPOXY REQUIRED IMPORTED_TARGET epoxy)

# Bullet's config file gives include dirs and library names, not targets.
add_library(crumble_bullet INTERFACE)
target_include_directories(crumble_bullet SYSTEM INTERFACE ${BULLET_INCLUDE_DIRS})
target_link_libraries(crumble_bullet INTERFACE BulletDynamics BulletCollision LinearMath)

# Recast/Detour ship plain shared libraries with headers under recastnavigation/.
add_library(crumble_recast INTERFACE)
target_include_directories(crumble_recast SYSTEM INTERFACE /usr/include/recastnavigation)
target_link_libraries(crumble_recast INTERFACE Recast Detour DetourCrowd DetourTileCache)

# Dear ImGui: Debian ships the core as a static library and the backends as example sources.
add_library(crumble_imgui STATIC
  /usr/share/doc/libimgui-dev/examples/backends/imgui_impl_opengl3.cpp
  /usr/share/doc/libimgui-dev/examples/backends/imgui_impl_sdl.cpp)
target_include_directories(crumble_imgui SYSTEM PUBLIC /usr/include/imgui /usr/include/imgui/backends)
# Debian builds the core against its shared stb, which supplies the font rasteriser and packer.
target_link_libraries(crumble_imgui PUBLIC /usr/lib/x86_64-linux-gnu/libimgui.a stb SDL2::SDL2 PkgConfig::EPOXY)
set_target_properties(crumble_imgui PROPERTIES POSITION_INDEPENDENT_CODE ON)
# The OpenGL3 backend's bundled loader (1.86) writes one entry past its function table: load GL
# through epoxy, as the rest of the game does.
target_compile_definitions(crumble_imgui PRIVATE IMGUI_IMPL_OPENGL_LOADER_CUSTOM)
target_compile_options(crumble_imgui PRIVATE -include epoxy/gl.h)

# Header-only libraries.
add_library(crumble_header_libs INTERFACE)
target_include_directories(crumble_header_libs SYSTEM INTERFACE /usr/include/stb /usr/include/tweeny)
target_compile_definitions(crumble_header_libs INTERFACE GLM_FORCE_LEFT_HANDED GLM_FORCE_DEPTH_ZERO_TO_ONE_OFF GLM_ENABLE_EXPERIMENTAL)
target_link_libraries(crumble_header_libs INTERFACE nlohmann_json::nlohmann_json glm::glm tsl::ordered_map)
