// Where Ogre 1.12 and Ogre 14 differ in what the engine uses: each difference is absorbed here,
// once, so that the rest of the engine is written the same for both.
#pragma once

#include <OgreColourValue.h>
#include <OgreHardwareVertexBuffer.h>
#include <OgreLog.h>
#include <OgrePrerequisites.h>
#include <OgreRenderOperation.h>
#include <OgreResourceGroupManager.h>
#include <Overlay/OgreFont.h>

#include <string>
#include <vector>

namespace engine::detail {

// Only warnings and errors reach the game's log listener. Ogre 14 names the lowest level a message
// must have; 1.12 a detail that is added to each message's level.
inline void log_warnings_only(Ogre::Log& log) {
#if OGRE_VERSION_MAJOR >= 14
    log.setMinLogLevel(Ogre::LML_WARNING);
#else
    log.setLogDetail(Ogre::LL_LOW);
#endif
}

// The file Ogre loads for a plugin named without one: 1.12 adds its whole version, 14 its major and
// minor ("RenderSystem_GL.so.1.12.10", "RenderSystem_GL.so.14.5").
inline std::string plugin_library_file(const std::string& plugin) {
#if OGRE_VERSION_MAJOR >= 14
    return plugin + ".so." + std::to_string(OGRE_VERSION_MAJOR) + "." + std::to_string(OGRE_VERSION_MINOR);
#else
    return plugin + ".so." + std::to_string(OGRE_VERSION_MAJOR) + "." + std::to_string(OGRE_VERSION_MINOR) + "." +
           std::to_string(OGRE_VERSION_PATCH);
#endif
}

// The plain scene manager's type, by name: Ogre 14 dropped the factory class that 1.12 names it by
// (both register it under this name).
inline const char* const default_scene_manager = "DefaultSceneManager";

// How far a glyph moves the pen, as a share of the line's height: from Ogre 13 on, text advances by
// the glyph's own advance (and places the glyph at its bearing); 1.12's by the glyph's width.
inline float glyph_advance(const Ogre::Font& font, Ogre::Font::CodePoint c) {
#if OGRE_VERSION_MAJOR >= 13
    return font.getGlyphInfo(c).advance;
#else
    return float(font.getGlyphAspectRatio(c));
#endif
}

// A draw that never takes part in instancing (the flag was renamed in Ogre 14).
inline void leave_out_of_instancing(Ogre::RenderOperation& op) {
#if OGRE_VERSION_MAJOR >= 14
    op.useGlobalInstancing = false;
#else
    op.useGlobalInstancingVertexBufferIsAvailable = false;
#endif
}

// The draw order of an overlay's panels: each is drawn over those added to the overlay before it,
// and its children over it. 1.12 numbers them so and says (`said`) which number the next panel
// takes; Ogre 14 gives every panel of an overlay the same number, which leaves their order to the
// render queue's sorting by material, so the next panel takes the one past this panel's children.
inline Ogre::ushort z_order_after_panel([[maybe_unused]] Ogre::ushort panel, [[maybe_unused]] Ogre::ushort said) {
#if OGRE_VERSION_MAJOR >= 14
    return Ogre::ushort(panel + 2);
#else
    return said;
#endif
}

// A vertex colour as Ogre's text lays it out on both: four unsigned bytes, red first in memory.
// (1.12's VET_COLOUR is deprecated there and gone as a type of its own in 14.)
constexpr Ogre::VertexElementType vertex_colour_type = Ogre::VET_UBYTE4_NORM;
inline Ogre::RGBA vertex_colour(const Ogre::ColourValue& colour) { return colour.getAsBYTE(); }

// Loads a TrueType font. Ogre 14.4 and 14.5 read the font's file into a copy for FreeType that
// they never free (Font::_prepareFont makes its MemoryDataStream not to): a whole file for every
// font made, and the HUD makes one at each new window size. The copy is filled by reading the file's
// stream into it whole, so while the font loads, its stream notes where it is read into, and that
// copy is given back once FreeType is done with it, at the end of the load. 1.12 frees its copy;
// other Ogres are left as they are.
#if OGRE_VERSION >= 0x0E0400 && OGRE_VERSION < 0x0E0600
class FontFileCopies : public Ogre::ResourceLoadingListener {
public:
    void resourceStreamOpened(const Ogre::String&, const Ogre::String&, Ogre::Resource* resource,
                              Ogre::DataStreamPtr& stream) override {
        if (stream && dynamic_cast<Ogre::Font*>(resource)) stream = std::make_shared<NotedReads>(stream, copies);
    }
    ~FontFileCopies() override {
        for (void* copy : copies) OGRE_FREE(copy, Ogre::MEMCATEGORY_GENERAL);
    }

private:
    class NotedReads : public Ogre::DataStream {
    public:
        NotedReads(const Ogre::DataStreamPtr& file, std::vector<void*>& copies)
            : DataStream(file->getName()), file(file), copies(copies) {
            mSize = file->size();
        }
        size_t read(void* into, size_t count) override {
            if (count == mSize && file->tell() == 0) copies.push_back(into);
            return file->read(into, count);
        }
        void skip(long count) override { file->skip(count); }
        void seek(size_t position) override { file->seek(position); }
        size_t tell() const override { return file->tell(); }
        bool eof() const override { return file->eof(); }
        void close() override { file->close(); }

    private:
        Ogre::DataStreamPtr file;
        std::vector<void*>& copies;
    };
    std::vector<void*> copies;
};

inline void load_font(Ogre::Font& font) {
    auto& resources = Ogre::ResourceGroupManager::getSingleton();
    FontFileCopies copies;
    // The listener there before is put back however the load ends, before the copies go.
    struct PutBack {
        Ogre::ResourceGroupManager& resources;
        Ogre::ResourceLoadingListener* before;
        ~PutBack() { resources.setLoadingListener(before); }
    } put_back{resources, resources.getLoadingListener()};
    resources.setLoadingListener(&copies);
    font.load();
}
#else
inline void load_font(Ogre::Font& font) { font.load(); }
#endif

}  // namespace engine::detail
