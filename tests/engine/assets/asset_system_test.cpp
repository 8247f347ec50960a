// The asset system on a built-in pack: loads by address, type, location, reference and label;
// handles and their frames; release and memory; bad content.
#include <gtest/gtest.h>

#include <functional>

#include "asset_fixture.h"
#include "engine/assets/asset_system.h"
#include "engine/gfx/texture.h"
#include "engine/scene/scene_object.h"
#include "engine/scene/template.h"

namespace pelumo {
namespace {

using namespace pelumo::test;

// A 2 x 2 PNG: red, green / blue, white.
std::string tiny_png() {
    static const unsigned char png[] = {
        0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48, 0x44,
        0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xfd,
        0xd4, 0x9a, 0x73, 0x00, 0x00, 0x00, 0x12, 0x49, 0x44, 0x41, 0x54, 0x78, 0xda, 0x63, 0xf8,
        0xcf, 0xc0, 0xc0, 0x00, 0xc2, 0x0c, 0xff, 0x81, 0x00, 0x00, 0x1f, 0xee, 0x05, 0xfb, 0xf1,
        0xab, 0xba, 0x77, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
    // The length is passed because the picture holds zero bytes; built from the pointer alone, the
    // string would end at the first of them.
    return std::string(reinterpret_cast<const char*>(png), sizeof(png));
}

// Each test gets its own fixture object and so its own pack on disk, which it may damage without
// touching the next test. A test calls make() for a system over that pack, starts loads, and runs
// frames of `loop` through wait() until their handles are done. The system is a local of the test
// body, so it is destroyed before the folder, the loop and the log it works with.
class BuiltinPack : public ::testing::Test {
protected:
    void SetUp() override {
        Log::set_stderr(false);
        // Attached before the pack is written and before a system exists, so messages logged while
        // a system is being constructed are captured as well.
        log = LogCapture::attach();
        // The catalogue gets the true size and digest of both bundles, so the deliberately bad
        // assets (Broken, Dangling, BadPicture, BadPanel) sit in bundles that pass the digest
        // check and fail later, one by one. The label ReadHall is on ClassTable and Icons in
        // "hall" and on Other in "other", so a query by that label has to cross bundles.
        write_pack(dir.path(),
                   {{"hall",
                     {{"Version", "text", "1.0.3", {}},
                      {"ClassTable", "text", R"([{"ClassID":1001}])", {"ReadHall"}},
                      {"Icons",
                       "atlas",
                       tiny_png(),
                       {"ReadHall"},
                       nlohmann::json{{"sprites",
                                       {{{"name", "Icons_1001"}, {"rect", {0, 0, 1, 1}}},
                                        {{"name", "Icons_1002"}, {"rect", {1, 0, 1, 2}}}}}}},
                      {"Cover", "sprite", tiny_png(), {}, nlohmann::json{{"border", {1, 0, 0, 1}}}},
                      {"1001",
                       "data",
                       R"({"ClassCharpterList":[{"address":"1001_1","type":"data"}],
                           "CommonSpriteList":[{"address":"Cover","type":"sprite"}]})",
                       {},
                       nlohmann::json{{"class", "ClassInfoContainer"}}},
                      {"1001_1", "data", R"({"Ch_Type":1})", {}, {{"class", "ClassResContainer"}}},
                      {"Broken", "data", "{not json", {}},
                      {"Dangling", "data", R"({"x":{"address":"Nowhere","type":"sprite"}})", {}},
                      {"BadPicture", "sprite", "not a png", {}},
                      {"Panel",
                       "template",
                       R"({"name":"Panel","children":[{"name":"Top","children":[{"name":"Ok"}]}]})",
                       {}},
                      {"BadPanel",
                       "template",
                       R"({"name":"P","components":[{"type":"NoSuchThing"}]})",
                       {}}}},
                    {"other", {{"Other", "text", "other bundle", {"ReadHall"}}}}});
    }
    // The stderr setting is global to Log, so it is put back for tests that run after this one.
    void TearDown() override { Log::set_stderr(true); }

    // The catalogue is read during construction, so a test that spoils catalog.json must do so
    // before calling this. The system is given the queue of `loop`, and its loads finish only as
    // that loop runs frames. Returning it by value builds it directly in the caller's variable.
    AssetSystem make() {
        AssetSystemConfig config;
        config.builtin_dir = dir.path();
        return AssetSystem(config, loop.queue());
    }

    // Members are destroyed in reverse order, so the folder goes last, after the loop and the log
    // capture.
    TempDir dir;
    FrameLoop loop{0.02};
    std::shared_ptr<LogCapture> log;
};

TEST_F(BuiltinPack, LoadCompletesInALaterFrameWithTheAsset) {
    AssetSystem assets = make();
    auto h = assets.load_asset<TextAsset>("Version");
    // No frame has run since the load started, so the handle cannot be done yet, even for built-in
    // content.
    EXPECT_FALSE(h.is_done());
    EXPECT_EQ(h.status(), AsyncStatus::None);
    EXPECT_EQ(h.debug_name(), "Version");
    bool called = false;
    h.on_completed([&](const AssetHandle<TextAsset>& done) {
        called = true;
        EXPECT_EQ(done.result()->text(), "1.0.3");
    });
    // Taken before waiting. wait() tests the handle before it runs a frame, so a load that had
    // completed at once would leave the frame number unchanged and fail the comparison below.
    const auto frame = loop.time().frame;
    ASSERT_TRUE(wait(loop, h));
    EXPECT_GT(loop.time().frame, frame);
    // The callback has run by the time the handle is seen as done, so no extra frame is needed
    // after wait().
    EXPECT_TRUE(called);
    EXPECT_EQ(h.status(), AsyncStatus::Succeeded);
    EXPECT_FLOAT_EQ(h.percent_complete(), 1.0f);
    EXPECT_EQ(h.object_name(), "Version");
    EXPECT_EQ(h.untyped().result_as<TextAsset>()->text(), "1.0.3");
    // Asking an untyped handle for another type gives null, not a cast to the wrong class.
    EXPECT_EQ(h.untyped().result_as<Sprite>(), nullptr);
    // Raw bytes are the same bytes.
    EXPECT_EQ(h.result()->bytes().size(), 5u);
}

TEST_F(BuiltinPack, EachKindDecodesToItsObject) {
    AssetSystem assets = make();
    // All four loads are started before the first wait, so they are under way together and share
    // the one bundle.
    auto atlas = assets.load_asset<SpriteAtlas>("Icons");
    auto cover = assets.load_asset<Sprite>("Cover");
    auto container = assets.load_asset<DataAsset>("1001");
    auto any = assets.load_object("ClassTable");
    ASSERT_TRUE(wait(loop, atlas) && wait(loop, cover) && wait(loop, container) && wait(loop, any));
    ASSERT_TRUE(atlas.result());
    auto icon = atlas.result()->get_sprite("Icons_1002");
    ASSERT_TRUE(icon);
    // The rectangle comes from the atlas's meta in the pack: x 1, y 0, width 1, height 2 is the
    // right-hand column of the 2 x 2 picture.
    EXPECT_EQ(icon->rect, (Rect{1, 0, 1, 2}));
    EXPECT_EQ(atlas.result()->get_sprite("Icons_9"), nullptr);
    ASSERT_TRUE(cover.result());
    EXPECT_EQ(cover.result()->size(), (Vec2{2, 2}));
    // The meta lists the border as [1, 0, 0, 1], and its first number is the left edge.
    EXPECT_EQ(cover.result()->border_left, 1.0f);
    EXPECT_EQ(cover.result()->name, "Cover");
    ASSERT_TRUE(container.result());
    EXPECT_EQ(container.result()->class_name(), "ClassInfoContainer");
    EXPECT_EQ(container.result()->reference_list("ClassCharpterList")[0].address, "1001_1");
    // load_object names no type in the call, so the object's class follows from the type in the
    // catalogue, here "text".
    EXPECT_EQ(any.result_type(), typeid(TextAsset));
}

TEST_F(BuiltinPack, FailuresGiveAFailedHandleAndALogLineNamingTheAsset) {
    AssetSystem assets = make();
    struct Case {
        AssetHandle<> handle;
        std::string log_text;
    };
    // The cases fail at different stages: the address is unknown, the type asked for differs from
    // the catalogue's, the payload does not parse, a reference inside the data leads nowhere, or
    // the picture does not decode. In the last case the wrong type comes from the reference, not
    // from a template argument.
    std::vector<Case> cases = {
        {assets.load_object("Missing"), "Missing"},
        {assets.load_asset<Sprite>("Version").untyped(), "Version"},  // wrong type
        {assets.load_object("Broken"), "\"Broken\" is not valid JSON"},
        {assets.load_object("Dangling"), "\"Dangling\" names missing sprite \"Nowhere\""},
        {assets.load_object("BadPicture"), "BadPicture"},
        {assets.load_object(AssetReference{"Cover", "text"}), "Cover"},  // the reference's type
    };
    for (auto& c : cases) {
        ASSERT_TRUE(wait(loop, c.handle)) << c.log_text;
        EXPECT_EQ(c.handle.status(), AsyncStatus::Failed) << c.log_text;
        EXPECT_EQ(c.handle.result(), nullptr);
        EXPECT_FALSE(c.handle.error().empty());
        EXPECT_TRUE(log->contains(c.log_text)) << c.log_text;
    }
    // A failure holds nothing in memory.
    EXPECT_EQ(assets.loaded_object_count(), 0u);
    // `cases` still holds the failed handles here, so the zero counts show that a failed load
    // gives up its bundle by itself, without waiting for release().
    EXPECT_EQ(assets.loaded_bundle_count(), 0u);
}

TEST_F(BuiltinPack, BundleMemoryIsFreedWithTheLastHandle) {
    AssetSystem assets = make();
    auto a = assets.load_asset<TextAsset>("Version");
    auto b = assets.load_asset<TextAsset>("ClassTable");
    auto c = assets.load_asset<TextAsset>("Version");
    // Three handles lead to two objects in one bundle: a and c share Version, b has ClassTable.
    // Releasing a leaves both objects, since c still holds Version; releasing b leaves one object
    // and so the bundle; releasing c frees the last object and the bundle with it.
    ASSERT_TRUE(wait(loop, a) && wait(loop, b) && wait(loop, c));
    EXPECT_EQ(a.result(), c.result());  // one object for the same address
    EXPECT_EQ(assets.loaded_bundle_count(), 1u);
    EXPECT_GT(assets.loaded_bundle_bytes(), 0u);
    EXPECT_EQ(assets.loaded_object_count(), 2u);
    a.release();
    a.release();  // a second release of the same handle gives nothing back twice
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(a.result(), nullptr);
    // Had the second release of a been counted, it would have used up c's share of Version and the
    // count would be 1.
    EXPECT_EQ(assets.loaded_object_count(), 2u);
    b.release();
    EXPECT_EQ(assets.loaded_bundle_count(), 1u);
    c.release();
    EXPECT_EQ(assets.loaded_object_count(), 0u);
    EXPECT_EQ(assets.loaded_bundle_count(), 0u);
    EXPECT_EQ(assets.loaded_bundle_bytes(), 0u);
}

TEST_F(BuiltinPack, PicturesAndLaterLoadsReadTheirBytesFromTheBundleFileNotFromMemory) {
    // The size on disk is the yardstick: a bundle kept whole in memory would take at least this
    // much.
    const auto file_size = fs::file_size(dir.path() / "bundles/hall.bundle");
    AssetSystem assets = make();
    auto cover = assets.load_asset<Sprite>("Cover");
    ASSERT_TRUE(wait(loop, cover) && cover.result());
    // In use, the bundle keeps its index, not its bytes.
    EXPECT_EQ(assets.loaded_bundle_count(), 1u);
    EXPECT_GT(assets.loaded_bundle_bytes(), 0u);
    EXPECT_LT(assets.loaded_bundle_bytes(), file_size);
    // A later load from it reads its payload from the file.
    auto version = assets.load_asset<TextAsset>("Version");
    ASSERT_TRUE(wait(loop, version) && version.result());
    EXPECT_EQ(version.result()->text(), "1.0.3");
    // Pictures, loaded or decoded at once for a template, keep no copy of their bytes and
    // decode the same pixels again from the file.
    auto icon = assets.find_sprite("Icons:Icons_1002");
    ASSERT_TRUE(icon);
    for (const auto& texture : {cover.result()->texture, icon->texture}) {
        EXPECT_EQ(texture->kept_encoded_bytes(), 0u) << texture->name();
        // A copy, not a reference, because release_pixels() empties the texture's own buffer and
        // the comparison needs the old pixels.
        const std::vector<std::uint8_t> before = texture->pixels();
        texture->release_pixels();
        // Zero here means neither pixels nor encoded bytes are left, so the pixels() call below
        // has to go back to the bundle file.
        EXPECT_EQ(texture->memory_bytes(), 0u);
        EXPECT_EQ(texture->pixels(), before) << texture->name();
    }
    EXPECT_FALSE(log->contains("[E]"));
}

TEST_F(BuiltinPack, ABundleFileGoneOrChangedAfterItWasCheckedGivesClearErrorsNotACrash) {
    const fs::path file = dir.path() / "bundles/hall.bundle";
    const std::string good = read_bytes(file);
    // Where the payloads start: after the magic, the index's length and the index.
    std::size_t payloads = 12;
    // Bytes 8 to 11 hold the index's length with the lowest byte first. For example, 0x2c 0x01
    // 0x00 0x00 gives 0x2c + (1 << 8) = 300, so the payloads would start at 12 + 300 = 312. The
    // cast to unsigned char keeps bytes of 0x80 and above from turning negative.
    for (int i = 3; i >= 0; --i)
        payloads += static_cast<std::size_t>(static_cast<unsigned char>(good[8 + i])) << (8 * i);
    // Both the flipping and the cutting below start 30 bytes into the payloads; this makes sure
    // the file reaches well past that point.
    ASSERT_LT(payloads + 200, good.size());
    struct Case {
        const char* what;
        std::function<void()> spoil;
        const char* why;
    } cases[] = {
        {"gone", [&] { fs::remove(file); }, "cannot open"},
        {"changed in place",
         [&] {
             // The length and the index stay as they were and only payload bytes change, so
             // neither the file's size nor its index gives the change away.
             std::string bad = good;
             for (std::size_t i = payloads + 30; i < bad.size(); ++i) bad[i] ^= 0x5a;
             write_bytes(file, bad);
         },
         "changed since it was checked"},
        {"cut short", [&] { write_bytes(file, good.substr(0, payloads + 30)); },
         "shorter than when it was checked"},
    };
    for (const Case& c : cases) {
        // The whole file is put back before each system is made, so its first load passes the
        // check and the damage comes only afterwards. The log is cleared so that a message from
        // the case before cannot satisfy this one.
        write_bytes(file, good);
        log->clear();
        AssetSystem assets = make();
        auto cover = assets.load_asset<Sprite>("Cover");
        ASSERT_TRUE(wait(loop, cover) && cover.result()) << c.what;
        const auto texture = cover.result()->texture;
        // The pixels must go before the file is spoilt. Otherwise pixel() would be answered from
        // memory and the file would not be read again.
        texture->release_pixels();
        c.spoil();
        // The picture shows nothing and the log says why.
        EXPECT_EQ(texture->pixel(0, 0), (Color{0, 0, 0, 0})) << c.what;
        EXPECT_TRUE(log->contains("picture cannot be made again: Cover")) << c.what;
        // `cover` is still held, so its bundle stays loaded with the index read from the good
        // file. This load therefore gets as far as reading its payload, where the damage shows.
        EXPECT_TRUE(log->contains(c.why)) << c.what;
        // A later load from the bundle fails with the reason.
        auto later = assets.load_asset<DataAsset>("1001_1");
        ASSERT_TRUE(wait(loop, later)) << c.what;
        EXPECT_EQ(later.status(), AsyncStatus::Failed) << c.what;
        EXPECT_NE(later.error().find(c.why), std::string::npos) << c.what << ": " << later.error();
    }
}

TEST_F(BuiltinPack, HandleReleasedBeforeItCompletesHoldsNothing) {
    AssetSystem assets = make();
    auto h = assets.load_asset<TextAsset>("Version");
    h.release();
    // The result is ignored on purpose: what matters is not whether a released handle reports
    // done, but that these frames and the 20 after them give the abandoned load a chance to finish
    // before the counts are read.
    run_until(
        loop, [&] { return h.is_done(); }, 50);
    for (int i = 0; i < 20; ++i) loop.run_frame();
    EXPECT_EQ(assets.loaded_bundle_count(), 0u);
    EXPECT_EQ(assets.loaded_object_count(), 0u);
    EXPECT_FALSE(log->contains("[E]"));
}

TEST_F(BuiltinPack, LabelsGiveLocationsThatLoad) {
    AssetSystem assets = make();
    auto locs = assets.load_locations("ReadHall");
    ASSERT_TRUE(wait(loop, locs));
    ASSERT_EQ(locs.status(), AsyncStatus::Succeeded);
    std::vector<std::string> addresses;
    for (const auto& l : *locs.result()) addresses.push_back(l.address);
    // The order is checked too, and the loads further down rely on it when they take index 1 to be
    // Icons. Version and 1001 are left out because they carry no label.
    EXPECT_EQ(addresses, (std::vector<std::string>{"ClassTable", "Icons", "Other"}));
    auto atlases = assets.load_locations("ReadHall", "atlas");
    auto none = assets.load_locations("NoSuchLabel");
    ASSERT_TRUE(wait(loop, atlases) && wait(loop, none));
    EXPECT_EQ(atlases.result()->size(), 1u);
    // A label nobody uses is an empty answer, not a failure. download_size, by contrast, fails for
    // an unknown key.
    EXPECT_EQ(none.status(), AsyncStatus::Succeeded);
    EXPECT_TRUE(none.result()->empty());

    std::vector<AssetHandle<>> loads;
    for (const auto& l : *locs.result()) loads.push_back(assets.load_object(l));
    for (auto& h : loads) ASSERT_TRUE(wait(loop, h));
    EXPECT_EQ(loads[1].object_name(), "Icons");
    EXPECT_EQ(loads[1].result_type(), typeid(SpriteAtlas));
    // ClassTable and Icons share "hall" while Other comes from "other", so three loads keep two
    // bundles in memory.
    EXPECT_EQ(assets.loaded_bundle_count(), 2u);
    for (auto& h : loads) h.release();
    EXPECT_EQ(assets.loaded_bundle_count(), 0u);
}

TEST_F(BuiltinPack, BuiltInContentNeedsNoDownload) {
    AssetSystem assets = make();
    auto size = assets.download_size("ReadHall");
    auto unknown = assets.download_size("NoSuchKey");
    auto download = assets.download_dependencies("1001");
    ASSERT_TRUE(wait(loop, size) && wait(loop, unknown) && wait(loop, download));
    // Zero because both bundles are already on the device, while a key that matches nothing fails
    // instead of also reporting zero.
    EXPECT_EQ(*size.result(), 0);
    EXPECT_EQ(unknown.status(), AsyncStatus::Failed);
    EXPECT_TRUE(log->contains("NoSuchKey"));
    EXPECT_EQ(download.status(), AsyncStatus::Succeeded);
    EXPECT_FLOAT_EQ(download.percent_complete(), 1.0f);
}

TEST_F(BuiltinPack, DamagedBundleFailsTheLoad) {
    // Same size, other bytes: the digest check catches it.
    const auto file = dir / "bundles/other.bundle";
    std::string bytes = read_bytes(file);
    // XOR with a non-zero mask changes the byte whatever it held.
    bytes.back() ^= 0x55;
    write_bytes(file, bytes);
    AssetSystem assets = make();
    auto h = assets.load_object("Other");
    ASSERT_TRUE(wait(loop, h));
    EXPECT_EQ(h.status(), AsyncStatus::Failed);
    EXPECT_TRUE(log->contains("SHA-256"));
}

TEST_F(BuiltinPack, MissingOrBadBuiltInCatalogueIsLogged) {
    write_bytes(dir / "catalog.json", "{\"format\":1,");
    AssetSystem assets = make();
    // The message is there before any load or frame, as construction itself reads the catalogue. A
    // bad one leaves a usable system that knows no addresses, so the load below ends in a failed
    // handle.
    EXPECT_TRUE(log->contains("built-in catalogue"));
    EXPECT_FALSE(assets.has_address("Version"));
    auto h = assets.load_object("Version");
    ASSERT_TRUE(wait(loop, h));
    EXPECT_EQ(h.status(), AsyncStatus::Failed);
}

}  // namespace
}  // namespace pelumo

namespace pelumo {
namespace {

using namespace pelumo::test;

TEST_F(BuiltinPack, TemplatesLoadAndCopy) {
    AssetSystem assets = make();
    auto panel = assets.load_asset<Template>("Panel");
    auto bad = assets.load_asset<Template>("BadPanel");
    ASSERT_TRUE(wait(loop, panel) && wait(loop, bad));
    ASSERT_TRUE(panel.result()) << panel.error();
    auto copy = panel.result()->build();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->name(), "Panel");
    // The path starts below the root, so it does not include "Panel" itself.
    EXPECT_NE(copy->find("Top/Ok"), nullptr);
    // BadPanel is valid JSON; it is the component type nobody registered that fails it, already at
    // load and not first at build().
    EXPECT_EQ(bad.status(), AsyncStatus::Failed);
    EXPECT_TRUE(log->contains("BadPanel"));
}

TEST_F(BuiltinPack, SpritesResolveByNameAtOnce) {
    AssetSystem assets = make();
    // From bundles on the device, without a load first.
    auto cover = assets.find_sprite("Cover");
    ASSERT_TRUE(cover);
    EXPECT_EQ(cover->name, "Cover");
    // `cover` must stay alive for this: the second call returns the same pointer because the first
    // sprite is still in use.
    EXPECT_EQ(assets.find_sprite("Cover"), cover);  // shared while in use
    // A sprite inside an atlas is named by the atlas's address, a colon and the sprite's name.
    auto icon = assets.find_sprite("Icons:Icons_1002");
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->rect, (Rect{1, 0, 1, 2}));
    EXPECT_EQ(assets.find_sprite("Icons:Nope"), nullptr);
    EXPECT_EQ(assets.find_sprite("Version"), nullptr);  // not a sprite
    EXPECT_EQ(assets.find_sprite("Nothing"), nullptr);
    // A loaded atlas answers too.
    auto atlas = assets.load_asset<SpriteAtlas>("Icons");
    ASSERT_TRUE(wait(loop, atlas));
    // Compared as pointers: the answer is the loaded atlas's own sprite, not a second decoded
    // copy.
    EXPECT_EQ(assets.find_sprite("Icons:Icons_1001"), atlas.result()->get_sprite("Icons_1001"));
}

}  // namespace
}  // namespace pelumo

namespace pelumo {
namespace {

// A completion callback must not keep its operation alive: an operation that never finishes
// (the app quits while it runs) is freed with its last handle, and one that does finish still
// calls back although the caller let go of its handle.
TEST(AssetHandleCallbacks, NeitherLeakNorGetLost) {
    // A weak pointer sees whether the operation is gone without keeping it alive itself.
    std::weak_ptr<detail::AssetOperation> watch;
    {
        auto op = std::make_shared<detail::AssetOperation>();
        watch = op;
        AssetHandle<TextAsset> handle(std::move(op));
        // The callback is given its handle as an argument when it is called. If the operation
        // stored a handle to itself along with the callback, the two would keep each other alive
        // and `watch` would not expire.
        handle.on_completed([](const AssetHandle<TextAsset>&) {});
    }
    EXPECT_TRUE(watch.expired());

    auto running = std::make_shared<detail::AssetOperation>();  // what the system holds
    int calls = 0;
    // The handle is a temporary that is gone at the end of this statement, leaving `running` as
    // the owner. A call on a finished handle adds 1 and one made too early adds 100, so a total of
    // 1 means exactly one call, made at the right time; an early call followed by a proper one
    // would give 101.
    AssetHandle<TextAsset>(running).on_completed(
        [&](const AssetHandle<TextAsset>& h) { calls += h.is_done() ? 1 : 100; });
    running->finish(AsyncStatus::Succeeded);
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace pelumo
