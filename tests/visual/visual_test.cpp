// Renders each template found under content/ (or $PELUMO_VISUAL_CONTENT) (a JSON object with a
// "name" and a "rect" or "components") headless at 1920 x 1080 and writes it to
// <build>/visual/<path>.png, so a reviewer can look at every screen. Sprites are found by asset
// name among the content's PNG files. A template that does not parse, build or render fails the
// test.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/render/display.h"
#include "engine/render/driver_leaks.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"
#include "app/startup/startup_components.h"
#include "engine/listview/list_view.h"
#include "engine/skeleton/skeleton_graphic.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"

namespace fs = std::filesystem;

namespace pelumo {
namespace {

std::vector<char> read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool looks_like_template(const nlohmann::json& j) {
    return j.is_object() && j.contains("name") && j["name"].is_string() &&
           ((j.contains("rect") && j["rect"].is_object()) ||
            (j.contains("components") && j["components"].is_array()));
}

struct Content {
    // PELUMO_VISUAL_CONTENT points the harness at another content folder.
    fs::path root = std::getenv("PELUMO_VISUAL_CONTENT")
                        ? fs::path(std::getenv("PELUMO_VISUAL_CONTENT"))
                        : fs::path(PELUMO_SOURCE_DIR) / "content";
    std::vector<fs::path> templates;
    std::map<std::string, fs::path> pictures;  // asset name (file stem) -> file
    std::map<std::string, std::shared_ptr<Sprite>> loaded;

    Content() {
        if (!fs::exists(root))
            return;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            if (!e.is_regular_file())
                continue;
            const fs::path& p = e.path();
            if (p.extension() == ".png" || p.extension() == ".jpg")
                pictures.emplace(p.stem().string(), p);
            if (p.extension() != ".json")
                continue;
            const auto bytes = read_bytes(p);
            const auto j = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
            if (looks_like_template(j))
                templates.push_back(p);
        }
        std::sort(templates.begin(), templates.end());
    }

    std::shared_ptr<Sprite> sprite(const std::string& name) {
        if (auto it = loaded.find(name); it != loaded.end())
            return it->second;
        std::shared_ptr<Sprite> s;
        const std::string stem = fs::path(name).stem().string();
        if (auto it = pictures.find(stem); it != pictures.end()) {
            const auto bytes = read_bytes(it->second);
            if (auto tex = Texture::decode(std::as_bytes(std::span(bytes)), name))
                s = Sprite::whole(tex, name);
        }
        loaded.emplace(name, s);
        return s;
    }
};

TEST(Visual, EveryTemplateRendersToAPng) {
    register_controls();
    register_skeleton_components();
    register_list_view(ComponentRegistry::global());
    app::register_startup_components();
    Content content;
    if (content.templates.empty())
        GTEST_SKIP() << "no templates under " << content.root;
    const fs::path out_dir = fs::path(PELUMO_BINARY_DIR) / "visual";
    fs::create_directories(out_dir);
    std::ofstream index(out_dir / "index.txt");
    // One display for every template: each one opened starts another set of the graphics
    // driver's threads, and with enough of them the leak checker's exit scan crashes.
    FrameLoop loop{0.02};
    auto display = Display::open(WindowOptions{.headless = true}, loop, nullptr);
    ASSERT_NE(display, nullptr);
    testing::pin_graphics_drivers();
    for (const fs::path& file : content.templates) {
        SCOPED_TRACE(file.string());
        Scene scene{&loop};
        scene.set_screen_size(display->renderer().output_width(),
                              display->renderer().output_height());
        const auto bytes = read_bytes(file);
        auto tpl = Template::parse(std::as_bytes(std::span(bytes)), file.stem().string(),
                                   [&](const std::string& n) { return content.sprite(n); });
        if (!tpl) {
            ADD_FAILURE() << "does not parse";
            continue;
        }
        // Panels go under a full-window canvas; a template with its own canvas is a root.
        SceneObject* parent = nullptr;
        const auto& comps = tpl->document().value("components", nlohmann::json::array());
        const bool own_canvas = std::any_of(comps.begin(), comps.end(), [](const auto& c) {
            return c.value("type", std::string()) == "Canvas";
        });
        if (!own_canvas) {
            parent = scene.create_object("UI");
            parent = scene.create_object("DefaultCanvas", parent);
            parent->add_component<Canvas>();
        }
        if (!tpl->instantiate(scene, parent)) {
            ADD_FAILURE() << "does not build";
            continue;
        }
        loop.run_frame();
        loop.run_frame();
        fs::path rel = fs::relative(file, content.root);
        std::string name = rel.replace_extension("").string();
        std::replace(name.begin(), name.end(), '/', '_');
        const fs::path png = out_dir / (name + ".png");
        EXPECT_TRUE(display->screenshot(png.string()));
        EXPECT_TRUE(fs::exists(png));
        index << png.filename().string() << " " << file.string() << "\n";
    }
}

}  // namespace
}  // namespace pelumo
