// The Dear ImGui context of the window: its SDL and OpenGL 3 backends, one frame of immediate UI
// per rendered frame, drawn over the 3D picture. Without a display (offscreen) it still draws into
// pictures; it just gets no input.
// Main thread only; the layer refers to its device, which must outlive it.
#pragma once

#include <SDL2/SDL_events.h>

namespace crumble::host {

class GraphicsDevice;

class ImGuiLayer {
 public:
  /// Needs the device's context current. Throws GraphicsError when a backend cannot start.
  explicit ImGuiLayer(GraphicsDevice& device);
  ~ImGuiLayer();
  ImGuiLayer(const ImGuiLayer&) = delete;
  ImGuiLayer& operator=(const ImGuiLayer&) = delete;

  /// Hands a window event to ImGui; true when ImGui takes the pointer or the keyboard (the pointer
  /// is over one of its windows), so the game should not see it.
  bool ProcessEvent(const SDL_Event& event);

  /// Opens a frame for a framebuffer of the given size; ImGui calls are valid until EndFrame.
  void BeginFrame(int width, int height, float deltaSeconds);
  /// Draws the frame into the framebuffer bound now.
  void EndFrame();

 private:
  GraphicsDevice& device_;
  bool sdlBackend_ = false;
  bool inFrame_ = false;
};

}  // namespace crumble::host
