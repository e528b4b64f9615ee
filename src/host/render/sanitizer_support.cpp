#include "host/render/sanitizer_support.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <string>
#include <vector>
#endif

namespace crumble::host {

#if defined(__SANITIZE_ADDRESS__)

namespace {

// Parts of the paths of the driver libraries: the DRI and gallium drivers, their LLVM, and the
// vendor libraries of EGL and GLX.
const char* const DriverLibraryMarks[] = {"/dri/", "libgallium", "libLLVM", "libEGL_mesa", "libGLX_mesa", "libglapi"};

int CollectDriverLibrary(dl_phdr_info* info, size_t, void* data) {
  if (info->dlpi_name == nullptr || info->dlpi_name[0] == '\0') return 0;
  for (const char* mark : DriverLibraryMarks) {
    if (std::strstr(info->dlpi_name, mark) != nullptr) {
      static_cast<std::vector<std::string>*>(data)->push_back(info->dlpi_name);
      break;
    }
  }
  return 0;
}

}  // namespace

void KeepGraphicsDriverLoaded() {
  std::vector<std::string> libraries;
  dl_iterate_phdr(CollectDriverLibrary, &libraries);
  // RTLD_NOLOAD only touches libraries already loaded; RTLD_NODELETE keeps them so. The extra
  // reference is deliberately never released.
  for (const std::string& path : libraries) dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

#else

void KeepGraphicsDriverLoaded() {}

#endif

}  // namespace crumble::host

#if defined(__SANITIZE_ADDRESS__)
// Read by LeakSanitizer at exit. Only the GL driver's own libraries are listed, and the desktop
// bus library the window system opens (it keeps its connection buffer until the process ends).
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libdbus-1.so\n"
         "leak:/dri/\n"
         "leak:swrast_dri.so\n"
         "leak:libgallium\n"
         "leak:libLLVM\n"
         "leak:libEGL_mesa.so\n"
         "leak:libGLX_mesa.so\n"
         "leak:libglapi.so\n";
}
#endif
