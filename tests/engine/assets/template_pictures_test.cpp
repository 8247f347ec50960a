// Pictures of a template are decoded on the asset system's worker thread before the template
// is read, so reading and copying it on the main thread decodes nothing.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "asset_fixture.h"
#include "engine/assets/asset_system.h"
#include "engine/gfx/texture.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "engine/ui/controls.h"
#include "engine/ui/image.h"

namespace pelumo {
namespace {

using namespace pelumo::test;

// A 2 x 2 PNG.
std::string png() {
    static const unsigned char bytes[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
        0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8,
        0xcf, 0xc0, 0xc0, 0x00, 0xc2, 0x0c, 0xff, 0x81, 0x00, 0x00, 0x1f, 0xee, 0x05, 0xfb, 0xf1,
        0xab, 0xba, 0x77, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    return std::string(reinterpret_cast<const char*>(bytes), sizeof(bytes));
}

TEST(TemplatePictures, AreDecodedOffTheMainThreadBeforeTheTemplateIsRead) {
    Log::set_stderr(false);
    auto log = LogCapture::attach();
    register_controls();
    TempDir dir;
    const char* panel = R"({"name":"Panel","children":[
        {"name":"A","components":[{"type":"Image","sprite":"Cover"}]},
        {"name":"B","components":[{"type":"Image","sprite":"Icons:Icons_1"}]},
        {"name":"C","components":[{"type":"Image","sprite":"Cover"}]},
        {"name":"D","components":[{"type":"Image","sprite":"Broken"}]}]})";
    write_pack(dir.path(),
               {{"art",
                 {{"Cover", "sprite", png(), {}},
                  {"Broken", "sprite", "not a png", {}},
                  {"Icons",
                   "atlas",
                   png(),
                   {},
                   nlohmann::json{{"sprites", {{{"name", "Icons_1"}, {"rect", {0, 0, 1, 1}}}}}}}}},
                {"ui", {{"Panel", "template", panel, {}}}}});

    // The usual decoders, watched: which thread decodes what.
    AssetTypeRegistry registry = AssetTypeRegistry::global();
    std::mutex mutex;
    std::vector<std::pair<std::string, std::thread::id>> decoded;
    for (const char* kind : {"sprite", "atlas"}) {
        const AssetTypeRegistry::Entry plain = *registry.find(kind);
        auto watched = [&, plain](const DecodeInput& in, std::string* error) {
            {
                std::lock_guard lock(mutex);
                decoded.emplace_back(in.address, std::this_thread::get_id());
            }
            return plain.decode(in, error);
        };
        if (plain.object_type == typeid(Sprite))
            registry.add<Sprite>(kind, [watched](const DecodeInput& in, std::string* error) {
                return std::static_pointer_cast<Sprite>(watched(in, error));
            });
        else
            registry.add<SpriteAtlas>(kind, [watched](const DecodeInput& in, std::string* error) {
                return std::static_pointer_cast<SpriteAtlas>(watched(in, error));
            });
    }
    FrameLoop loop{0.02};
    AssetSystemConfig config;
    config.builtin_dir = dir.path();
    AssetSystem assets(config, loop.queue(), {}, registry);
    auto handle = assets.load_asset<Template>("Panel");
    ASSERT_TRUE(wait(loop, handle));
    ASSERT_TRUE(handle.result());

    // Every picture was decoded on the worker, each once, before the template arrived.
    const auto main = std::this_thread::get_id();
    auto count = [&](const std::string& address, bool on_main) {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& [a, thread] : decoded) n += a == address && (thread == main) == on_main;
        return n;
    };
    EXPECT_EQ(count("Cover", false), 1) << "decoded once for both images that show it";
    EXPECT_EQ(count("Icons", false), 1);
    EXPECT_EQ(count("Cover", true) + count("Icons", true) + count("Broken", true), 0);

    // Copying it shows the pictures without decoding them again; only the broken one is tried
    // again on the main thread, to log why it fails.
    std::weak_ptr<Sprite> cover;
    {
        Scene scene(&loop);
        SceneObject* copy = handle.result()->instantiate(scene);
        ASSERT_NE(copy, nullptr);
        const Image* a = copy->find("A")->get_component<Image>();
        const Image* b = copy->find("B")->get_component<Image>();
        ASSERT_TRUE(a->sprite() && b->sprite());
        EXPECT_EQ(a->sprite()->size(), (Vec2{2, 2}));
        EXPECT_EQ(b->sprite()->size(), (Vec2{1, 1}));
        EXPECT_EQ(count("Cover", true) + count("Icons", true), 0);
        EXPECT_EQ(count("Broken", true), 1);
        EXPECT_TRUE(log->contains("Broken"));
        cover = a->sprite();
    }
    // Once the template is given back, its pictures go with it.
    EXPECT_FALSE(cover.expired()) << "the loaded template keeps its pictures";
    handle.release();
    loop.run_frame();
    EXPECT_TRUE(cover.expired());
    Log::set_stderr(true);
}

}  // namespace
}  // namespace pelumo
