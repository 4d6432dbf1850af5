// Linked into the sanitizer build's programs alone, its tests and its game. The GL driver and the engine's plugins are
// unloaded before LeakSanitizer looks, which leaves their allocations without a name to
// suppress them by; holding them loaded lets the suppressions in lsan.supp name them.

#include <dlfcn.h>

#include <initializer_list>

namespace {

const bool held = [] {
    for (const char* driver : {MVX_DRI_DIR "/swrast_dri.so", MVX_DRI_DIR "/kms_swrast_dri.so",
                               MVX_OGRE_PLUGIN_DIR "/RenderSystem_GL3Plus.so",
                               MVX_OGRE_PLUGIN_DIR "/RenderSystem_GLES2.so", MVX_OGRE_PLUGIN_DIR "/RenderSystem_GL.so"})
        dlopen(driver, RTLD_NOW | RTLD_NODELETE | RTLD_GLOBAL);
    return true;
}();

}  // namespace
