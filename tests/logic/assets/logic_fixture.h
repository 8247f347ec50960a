// A running engine for the logic's tests: a frame loop on the simulated clock, a scene with the
// "UI" root and its four layer roots, stored settings in a temporary data folder, and an asset
// system over a content folder (the built sample pack by default, or a pack the test writes).
// The services are installed for the managers, which are initialised fresh and ticked by the
// frame loop's Update and LateUpdate phases. Never sleeps.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/asset_system.h"
#include "engine/assets/bundle_format.h"
#include "engine/assets/catalog.h"
#include "engine/assets/sha256.h"
#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "logic/assets/dynamic_source_manager.h"
#include "logic/assets/loader_manager.h"
#include "logic/ui/ui_panel_manager.h"
#include "logic/ui/ui_view_manager.h"
#include "support/logic_context.h"
#include "support/temp_dir.h"

namespace pelumo::logic_test {

namespace fs = std::filesystem;

// The sample course as the build made it.
inline fs::path SamplePack() {
    return fs::path(PELUMO_BINARY_DIR) / "content";
}

struct PackAsset {
    std::string address;
    std::string name;  // the object name; the address when empty
    std::string type;
    std::string bytes;
    std::vector<std::string> labels = {};
    nlohmann::json meta = nullptr;
};

inline void WriteFile(const fs::path& path, std::string_view bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Writes a one-bundle pack (catalog.json and bundles/main.bundle) into `dir`.
inline void WritePack(const fs::path& dir, const std::vector<PackAsset>& assets) {
    BundleWriter writer;
    std::vector<CatalogAsset> listed;
    for (const auto& a : assets) {
        const std::string name = a.name.empty() ? a.address : a.name;
        writer.add(a.address, name, a.type,
                   std::as_bytes(std::span(a.bytes.data(), a.bytes.size())), a.meta);
        listed.push_back({a.address, name, a.type, "main", a.labels});
    }
    const auto bytes = writer.finish();
    const std::string text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    WriteFile(dir / "bundles/main.bundle", text);
    Catalog catalog("1", {{"main", "bundles/main.bundle", bytes.size(), sha256_hex(text), {}}},
                    listed);
    WriteFile(dir / "catalog.json", catalog.to_json());
}

class LogicFixture : public ::testing::Test {
protected:
    FrameLoop loop{0.02};
    Scene scene{&loop};
    testing::TempDir tempDir;
    const fs::path temp = tempDir.path();
    std::unique_ptr<Platform> platform;
    std::unique_ptr<AssetSystem> assets;
    std::shared_ptr<LogCapture> log;
    std::vector<FrameLoop::HookId> hooks;
    // Last, so the logic goes before the engine parts it holds on to.
    testing::OwnLogicContext logic;

    void SetUp() override {
        register_controls();
        log = LogCapture::attach();
        PlatformOptions options;
        options.folders = {(temp / "data").string(), (temp / "cache").string()};
        options.headless = true;
        std::string error;
        platform = Platform::open(options, error);
        ASSERT_TRUE(platform) << error;
        BuildUi();
    }

    void TearDown() override {
        for (auto id : hooks) loop.remove_hook(id);
        if (logic.get()) {
            Hotfix::Manager::DynamicSourceManager::instance()->ReleaseCacheHandles();
            Hotfix::Manager::LoaderManager::instance()->containerLoaderList.clear();
            logic.Close();
        }
        Services::clear();
        assets.reset();
    }

    // The scene's "UI" root with its four layer roots, in drawing order.
    void BuildUi() {
        SceneObject* ui = scene.create_object("UI");
        for (const char* name : {"DefaultCanvas", "BannerCanvas", "LoadingCanvas", "PopupCanvas"}) {
            SceneObject* layer = scene.create_object(name, ui);
            layer->rect().set_anchors({0, 0}, {1, 1});
            layer->rect().set_size_delta({0, 0});
        }
        ui->add_component<Canvas>();
    }

    // Opens the asset system over `builtin` (the sample pack by default), installs the services
    // and starts the managers fresh.
    void StartEngine(const fs::path& builtin = SamplePack()) {
        AssetSystemConfig config;
        config.builtin_dir = builtin;
        config.cache_dir = temp / "data" / "content";
        assets = std::make_unique<AssetSystem>(config, loop.queue());
        InstallServices();
    }

    void InstallServices() {
        Services s;
        s.loop = &loop;
        s.scene = &scene;
        s.platform = platform.get();
        s.assets = assets.get();
        Services::install(s);
        Hotfix::Manager::UIViewManager::instance()->Init();
        Hotfix::Manager::UIPanelManager::instance()->Init();
        hooks.push_back(loop.add_hook(FramePhase::Update, [] {
            Hotfix::Manager::LoaderManager::instance()->Update();
            Hotfix::Manager::UIViewManager::instance()->Update();
        }));
        hooks.push_back(loop.add_hook(FramePhase::LateUpdate, [] {
            Hotfix::Manager::UIViewManager::instance()->LateUpdate();
        }));
    }

    void Frames(int n) {
        for (int i = 0; i < n; ++i) loop.run_frame();
    }
    // Runs frames until `done` holds (at most `limit`); whether it did.
    bool RunUntil(const std::function<bool()>& done, int limit = 200000) {
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            loop.run_frame();
            if (i > 1000)
                std::this_thread::yield();  // let the asset system's worker run
        }
        return done();
    }
};

}  // namespace pelumo::logic_test
