// The sample skeletons in content/builtin/skeletons: each is valid, finds all its pictures in the
// atlas, has the animations the app plays, and moves; the curtains carry their "SE" event and
// really cover the screen when drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/render/display.h"
#include "engine/render/driver_leaks.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"

namespace pelumo {
namespace {

// Checks the sample skeletons against their real pictures: load_atlas cuts the packed texture into
// named sprites, resolver turns the names used in a skeleton into those sprites, and load parses a
// skeleton file with it. The first test steps each listed animation and compares poses as flat
// number lists, the second counts sound events without a skeleton, and the third plays the stage
// curtain through a scene and reads back one pixel. Later steps of that third test build on the
// pose left by earlier ones, so their order matters.
const std::filesystem::path kDir =
    std::filesystem::path(PELUMO_SOURCE_DIR) / "content/builtin/skeletons";

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The atlas of the sample pictures, as the content build describes it.
std::shared_ptr<SpriteAtlas> load_atlas() {
    // The JSON names the image file, so the picture is looked up beside it; every sprite then
    // shares the one decoded texture and differs only in its rectangle.
    const auto doc = nlohmann::json::parse(read_file(kDir / "SkeletonArt.atlas.json"));
    const std::string png = read_file(kDir / doc["image"].get<std::string>());
    auto texture = Texture::decode(std::as_bytes(std::span(png.data(), png.size())), "SkeletonArt");
    if (!texture)
        return nullptr;
    std::vector<std::shared_ptr<Sprite>> sprites;
    for (const auto& s : doc["sprites"]) {
        auto sprite = std::make_shared<Sprite>();
        sprite->name = s["name"];
        sprite->texture = texture;
        const auto& r = s["rect"];
        sprite->rect = {r[0].get<float>(), r[1].get<float>(), r[2].get<float>(), r[3].get<float>()};
        // A rectangle reaching past the texture means that the JSON and the PNG come from
        // different runs. EXPECT is used because ASSERT returns void and would not compile in a
        // function with a result.
        EXPECT_LE(sprite->rect.x + sprite->rect.width, texture->width()) << sprite->name;
        EXPECT_LE(sprite->rect.y + sprite->rect.height, texture->height()) << sprite->name;
        sprites.push_back(std::move(sprite));
    }
    return std::make_shared<SpriteAtlas>("SkeletonArt", std::move(sprites));
}

// The lambda holds its own reference to the atlas, so it stays usable after the caller lets go of
// it. "SkeletonArt:duck_wing" becomes "duck_wing"; a name without the prefix resolves to null.
SkeletonSpriteResolver resolver(std::shared_ptr<SpriteAtlas> atlas) {
    return [atlas](const std::string& name) -> std::shared_ptr<Sprite> {
        const std::string prefix = "SkeletonArt:";
        if (name.rfind(prefix, 0) != 0)
            return nullptr;
        return atlas->get_sprite(name.substr(prefix.size()));
    };
}

std::shared_ptr<const SkeletonData> load(const std::string& file,
                                         const std::shared_ptr<SpriteAtlas>& atlas) {
    return SkeletonData::parse(read_file(kDir / (file + ".skel.json")), file, resolver(atlas));
}

// Where every bone is and how every slot is tinted, as one list of numbers.
std::vector<float> pose_of(const Skeleton& s) {
    std::vector<float> out;
    // Matrix terms and colours are multiplied by 100 to weigh about as much as pixels: a change of
    // 0.06 in alpha counts like a bone moving 6 pixels. Green and blue are left out, so a change
    // in those alone goes unnoticed.
    for (const Bone& b : s.bones())
        out.insert(out.end(), {b.world.tx, b.world.ty, b.world.a * 100, b.world.b * 100});
    for (const Slot& slot : s.slots())
        out.insert(out.end(), {slot.color.a * 100, slot.color.r * 100});
    return out;
}

// Both lists must come from the same skeleton, since b is read at every index of a. Two empty
// lists give 0.
float largest_change(const std::vector<float>& a, const std::vector<float>& b) {
    float m = 0;
    for (std::size_t i = 0; i < a.size(); ++i) m = std::max(m, std::fabs(a[i] - b[i]));
    return m;
}

TEST(SampleSkeletons, AreValidHaveTheirAnimationsAndMove) {
    auto atlas = load_atlas();
    ASSERT_NE(atlas, nullptr);
    const std::map<std::string, std::vector<std::string>> expected = {
        {"curtain_stage", {"close", "open"}},
        {"curtain_clouds", {"qian", "hou"}},
        {"tip_hand", {"idle3"}},
        {"tap_burst", {"click"}},
        {"end_stars", {"star1", "star2", "star3"}},
        {"voice_button", {"play", "stop"}},
        {"hall_item", {"highlight", "stop_without highlight"}},
        {"start_crystal", {"idle"}},
        {"duck", {"swim"}},
        {"dragonfly", {"fly"}},
    };
    // Counting the folder's files makes a newly added skeleton fail here until it is listed in the
    // table above.
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(kDir))
        files += entry.path().string().ends_with(".skel.json") ? 1 : 0;
    EXPECT_EQ(files, expected.size()) << "a sample skeleton without a check here";

    for (const auto& [file, animations] : expected) {
        // Attached before loading, so that messages logged while the file is parsed are caught
        // too.
        auto capture = LogCapture::attach();
        auto data = load(file, atlas);
        ASSERT_NE(data, nullptr) << file;
        std::set<std::string> seen;  // slots some animation shows at some time
        EXPECT_FALSE(capture->contains("not found")) << file << ": a picture is missing";
        for (const std::string& name : animations) {
            ASSERT_NE(data->find_animation(name), nullptr) << file << " lacks " << name;
            // A new skeleton and state for each animation keep the pose of one from being counted
            // as movement of the next.
            Skeleton s(data);
            AnimationState state(data);
            state.set_animation(0, name, false);
            state.apply(s);
            // pose_of reads world transforms, which apply alone does not bring up to date, so this
            // call has to stand between the two.
            s.update_world_transforms();
            const auto first = pose_of(s);
            float moved = 0;
            const double d = data->find_animation(name)->duration();
            // Sixteen equal steps reach the end of the animation. Each pose is compared with the
            // first one, not with the one before, so slow movement adds up and a swing that
            // returns to its start is still noticed half way.
            for (int i = 1; i <= 16; ++i) {
                state.update(d / 16);
                state.apply(s);
                s.update_world_transforms();
                moved = std::max(moved, largest_change(first, pose_of(s)));
                for (const Slot& slot : s.slots()) {
                    const Affine2D& m = s.bones()[slot.data->bone].world;
                    // A slot counts as seen only with a picture, some opacity and an area: a bone
                    // scaled to nothing has a determinant near 0 and hides whatever it carries.
                    if (slot.attachment && slot.color.a > 0.05f &&
                        std::fabs(m.determinant()) > 1e-3f)
                        seen.insert(slot.data->name);
                }
            }
            // Bones move by pixels or slots fade by a fifth: something visibly changes.
            EXPECT_GT(moved, 5.0f) << file << " " << name << " barely moves";
            EXPECT_FALSE(capture->contains("has no attachment")) << file << " " << name;
        }
        // The set is filled by all animations of the file together, so a slot shown by just one of
        // them passes.
        for (const SlotData& slot : data->slots())
            EXPECT_TRUE(seen.count(slot.name))
                << file << ": slot " << slot.name << " is never seen";
    }
}

TEST(SampleSkeletons, TheCurtainsSoundWhenTheyCloseAndOpen) {
    auto atlas = load_atlas();
    for (auto [file, a, b] : {std::tuple{"curtain_stage", "close", "open"},
                              std::tuple{"curtain_clouds", "qian", "hou"}}) {
        auto data = load(file, atlas);
        ASSERT_NE(data, nullptr);
        for (const char* name : {a, b}) {
            AnimationState state(data);
            int se = 0;
            state.on_event.add_listener(
                [&](const TrackEntry&, const EventKey& k) { se += k.name() == "SE" ? 1 : 0; });
            state.set_animation(0, name, false);
            // Events come from update alone, so no skeleton is needed. The animation does not
            // loop, so one long step cannot count a second pass.
            state.update(2.0);
            EXPECT_EQ(se, 1) << file << " " << name;
        }
    }
}

// Draws the stage curtain headless: closed, it covers the middle of the screen in red; open, the
// screen shows through; disabled, nothing is drawn.
TEST(SampleSkeletons, TheStageCurtainCoversTheScreenWhenClosed) {
    register_controls();
    register_skeleton_components();
    // The loop and the input are declared before the objects that are given their addresses, so
    // they are destroyed after them.
    FrameLoop loop(0.02);
    Scene scene(&loop);
    Input input;
    auto display = Display::open(WindowOptions{.headless = true}, loop, &input);
    ASSERT_NE(display, nullptr);
    testing::pin_graphics_drivers();
    SceneObject* canvas = scene.create_object("Canvas");
    canvas->add_component<Canvas>();
    SceneObject* curtain = scene.create_object("trans1", canvas);
    auto* g = curtain->add_component<SkeletonGraphic>();
    g->set_skeleton_data(load("curtain_stage", load_atlas()));
    // Draws first, so that the pixel shows the present state and not an earlier frame. A failed
    // read is reported and gives a clear colour, which is not red.
    auto centre = [&] {
        display->draw_now();
        auto picture = display->renderer().read_pixels();
        EXPECT_NE(picture, nullptr);
        return picture ? picture->pixel(960, 540) : Color::clear();
    };
    // The darkest fold at the foot of the panel still has red near 0.41 and passes; the gold hem
    // has green near 0.71 and does not.
    auto is_red = [](Color c) { return c.r > 0.35f && c.g < 0.2f && c.b < 0.25f; };

    g->set_animation(0, "close", false);
    EXPECT_FALSE(is_red(centre())) << "the curtain starts open";
    for (int i = 0; i < 60; ++i) loop.run_frame();
    EXPECT_TRUE(is_red(centre())) << "closed";
    g->set_enabled(false);
    EXPECT_FALSE(is_red(centre())) << "a disabled skeleton is not drawn";
    g->set_enabled(true);
    g->set_animation(0, "open", false);
    // Opening starts from the closed curtain left by the steps above; without those, an open
    // screen here would prove little.
    for (int i = 0; i < 60; ++i) loop.run_frame();
    EXPECT_FALSE(is_red(centre())) << "open";
}

}  // namespace
}  // namespace pelumo
