/*
 * Runs a Dear ImGui context over a graphics device, with the OpenGL 3 backend for drawing and the
 * SDL backend only when the device has a real window. Each frame goes from BeginFrame through the
 * caller's ImGui calls to EndFrame, which renders them. One flag records whether the SDL backend
 * runs, another whether a frame is open.
 */
#include "host/render/imgui_layer.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include "host/render/graphics_device.h"
#include "host/render/graphics_error.h"

namespace crumble::host {

ImGuiLayer::ImGuiLayer(GraphicsDevice& device) : device_(device) {
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // No imgui.ini in whatever folder the game was started from.
  io.IniFilename = nullptr;
  ImGui::StyleColorsDark();
  if (!device.Offscreen()) {
    // The destructor does not run when the constructor throws, so each failure shuts down what had
    // already started.
    if (!ImGui_ImplSDL2_InitForOpenGL(device.Window(), device.Context())) {
      ImGui::DestroyContext();
      throw GraphicsError("ImGuiLayer: the SDL backend did not start");
    }
    sdlBackend_ = true;
  }
  const char* glsl = device.Api() == GraphicsApi::OpenGlEs30 ? "#version 300 es" : "#version 330 core";
  if (!ImGui_ImplOpenGL3_Init(glsl)) {
    if (sdlBackend_) ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    throw GraphicsError("ImGuiLayer: the OpenGL 3 backend did not start");
  }
}

ImGuiLayer::~ImGuiLayer() {
  // Closes a frame left open, without drawing it, before the backends go.
  if (inFrame_) ImGui::EndFrame();
  ImGui_ImplOpenGL3_Shutdown();
  if (sdlBackend_) ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
}

bool ImGuiLayer::ProcessEvent(const SDL_Event& event) {
  if (!sdlBackend_) return false;
  ImGui_ImplSDL2_ProcessEvent(&event);
  // ImGui updates these capture flags in NewFrame, so the answer reflects the latest frame begun,
  // not this event.
  const ImGuiIO& io = ImGui::GetIO();
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
    case SDL_FINGERDOWN:
    case SDL_FINGERUP:
    case SDL_FINGERMOTION: return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT: return io.WantCaptureKeyboard;
    default: return false;
  }
}

void ImGuiLayer::BeginFrame(int width, int height, float deltaSeconds) {
  ImGui_ImplOpenGL3_NewFrame();
  ImGuiIO& io = ImGui::GetIO();
  if (sdlBackend_) {
    ImGui_ImplSDL2_NewFrame();
  } else {
    io.DisplaySize = ImVec2(float(width), float(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    // ImGui needs a time step above zero, so a delta of 0 becomes a sixtieth of a second.
    io.DeltaTime = deltaSeconds > 0.0f ? deltaSeconds : 1.0f / 60.0f;
  }
  ImGui::NewFrame();
  inFrame_ = true;
}

void ImGuiLayer::EndFrame() {
  if (!inFrame_) return;
  inFrame_ = false;
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

}  // namespace crumble::host
