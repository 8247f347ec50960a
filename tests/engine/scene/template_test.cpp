// Templates: load, save and copy trees with component properties and references between the
// components of one copy; malformed templates log a line naming the template and give nothing.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"

namespace pelumo {
namespace {

// A component with one property of each kind that templates carry: number, text, vector, colour,
// named choice and object reference. Parsing checks a document against the registered component
// types, instantiating builds the objects and fills them through read, and capturing goes the
// other way through write. Copying a live object must give the same result as saving and loading
// it, with references bound again inside the copy. The tests follow these paths in turn and then
// feed in bad documents.
class Probe : public Component {
public:
    int count = 0;
    float speed = 1.0f;
    std::string label;
    Vec2 offset;
    Color tint;
    // An index into kModes; documents hold the name instead, so "Fast" is read as 2.
    int mode = 0;
    // A reference rather than a plain pointer, so it turns empty when the target is destroyed.
    Ref<SceneObject> target;
    int awakes = 0;

    // The order gives the stored index its meaning, and the names are listed in the error for an
    // unknown mode.
    static constexpr std::string_view kModes[] = {"Off", "Slow", "Fast"};
    std::string_view type_name() const override { return "Probe"; }
    // The keys must match those in read, or a value would be lost on saving and on copying.
    void write(TemplateWriter& out) const override {
        out.set("count", count);
        out.set("speed", speed);
        out.set("label", label);
        out.set("offset", offset);
        out.set("tint", tint);
        out.set_enum("mode", mode, kModes);
        out.set_object("target", target.get());
    }
    void read(TemplateReader& in) override {
        in.get("count", count);
        in.get("speed", speed);
        in.get("label", label);
        in.get("offset", offset);
        in.get("tint", tint);
        in.get_enum("mode", mode, kModes);
        // The target comes through a callback because it may sit further down the tree, as
        // Body/Item does below the panel. The callback keeps this component's address, and a null
        // object leaves the reference empty.
        in.get_object("target", [this](SceneObject* o) { target = o ? o->ref() : nullptr; });
    }

protected:
    // Counts the calls, so tests can show that a copy awakes once and does not take over the count
    // of its original.
    void awake() override { ++awakes; }
};

struct Templates : ::testing::Test {
    Scene scene{nullptr};
    std::shared_ptr<LogCapture> log = LogCapture::attach();
    // Registered once for the whole suite and before any parse, since an unknown component type
    // makes a template malformed.
    static void SetUpTestSuite() { ComponentRegistry::global().add<Probe>("Probe"); }
    // The setting is global, so TearDown turns it back on for other tests.
    void SetUp() override { Log::set_stderr(false); }
    void TearDown() override { Log::set_stderr(true); }
};

// Target paths start at the object that holds the component: "Body/Item" leads down from the
// panel, and "../.." leads from the item back up to it. Many keys are left out on purpose, so
// defaults are used too.
constexpr const char* kPanel = R"({
  "name": "Panel", "active": true,
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5], "pos": [0, 0],
           "size": [0, 0], "rot": 0, "scale": [1, 1]},
  "components": [{"type": "Probe", "count": 3, "speed": 2.5, "label": "hello",
                  "offset": [4, -2], "tint": "#ff000080", "mode": "Fast",
                  "target": "Body/Item"}],
  "children": [
    {"name": "Body", "rect": {"pos": [10, 20], "size": [300, 200], "rot": 15, "scale": [2, 1]},
     "children": [{"name": "Item", "active": false,
                   "components": [{"type": "Probe", "target": "../.."}]}]}
  ]})";

TEST_F(Templates, LoadBuildsTheTreeWithItsProperties) {
    auto t = Template::parse(kPanel, "Panel");
    ASSERT_TRUE(t);
    SceneObject* panel = t->instantiate(scene);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name(), "Panel");
    auto* probe = panel->get_component<Probe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->count, 3);
    EXPECT_FLOAT_EQ(probe->speed, 2.5f);
    EXPECT_EQ(probe->label, "hello");
    EXPECT_EQ(probe->offset, (Vec2{4, -2}));
    // The last two digits of the colour are its alpha: hex 80 is 128, and 128 / 255 is about
    // 0.502.
    EXPECT_NEAR(probe->tint.a, 128.0f / 255.0f, 1e-3f);
    EXPECT_EQ(probe->mode, 2);
    EXPECT_EQ(probe->awakes, 1);
    SceneObject* item = panel->find("Body/Item");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(probe->target.get(), item);
    EXPECT_FALSE(item->active_self());
    EXPECT_EQ(item->get_component<Probe>()->target.get(), panel);
    const RectTransform& body = panel->find("Body")->rect();
    EXPECT_EQ(body.anchored_position(), (Vec2{10, 20}));
    EXPECT_EQ(body.rotation(), 15.0f);
    EXPECT_EQ(body.scale(), (Vec2{2, 1}));
}

// The second capture is compared with the first and not with the source text, because write puts
// out keys which that text leaves out.
TEST_F(Templates, SaveThenLoadGivesTheSameDocument) {
    auto t = Template::parse(kPanel, "Panel");
    ASSERT_TRUE(t);
    SceneObject* first = t->instantiate(scene);
    auto saved = Template::capture(*first);
    auto reloaded = Template::parse(saved->dump(), "Panel");
    ASSERT_TRUE(reloaded);
    SceneObject* second = reloaded->instantiate(scene);
    EXPECT_EQ(Template::capture(*second)->document(), saved->document());
    EXPECT_EQ(second->get_component<Probe>()->target.get(), second->find("Body/Item"));
}

TEST_F(Templates, CopiesAreNamedLikeTheOriginalWithFreshComponentsAndReboundReferences) {
    auto t = Template::parse(kPanel, "Panel");
    SceneObject* parent = scene.create_object("List");
    SceneObject* original = t->instantiate(scene, parent);
    // Changed after loading, so a copy made from the template's document instead of the live
    // object would show 3.
    original->get_component<Probe>()->count = 7;  // copies take the current state
    SceneObject* copy = instantiate(*original, parent);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), "Panel");
    EXPECT_EQ(copy->parent(), parent);
    // The copy is added after the original, which holds index 0.
    EXPECT_EQ(copy->sibling_index(), 1u);
    auto* p = copy->get_component<Probe>();
    EXPECT_NE(p, original->get_component<Probe>());
    EXPECT_EQ(p->count, 7);
    EXPECT_EQ(p->awakes, 1);
    EXPECT_EQ(p->target.get(), copy->find("Body/Item")) << "bound inside the copy";
    EXPECT_NE(p->target.get(), original->find("Body/Item"));
}

// The checks happen in parse, before any object exists, so the scene still has no roots at the
// end. A fault deep in the tree is reported with the path of its object, as in "Broken/Deep".
TEST_F(Templates, MalformedTemplatesLogTheNameAndTheProblemAndGiveNothing) {
    struct Case {
        const char* json;
        const char* problem;
    };
    const Case cases[] = {
        {R"({"name": "Broken", )", "bad JSON"},
        // Found by fuzzing: a number too large for a double stopped the app.
        {R"({"name": "Big", "rect": {"pos": [555e44444, 0]}})", "bad JSON"},
        {R"({"name": "Broken", "components": [{"type": "NoSuchThing"}]})",
         "unknown component type \"NoSuchThing\""},
        {R"({"name": "Broken", "components": [{"type": "Probe", "count": "three"}]})",
         "count must be a whole number"},
        {R"({"name": "Broken", "children": [{"name": "Deep",
              "components": [{"type": "Probe", "tint": 5}]}]})",
         "Broken/Deep: Probe.tint must be a colour"},
        {R"({"name": "Broken", "components": [{"type": "Probe", "mode": "Sideways"}]})",
         "mode must be one of Off, Slow, Fast"},
        {R"({"name": "Broken", "rect": {"pos": [1]}})", "rect.pos must be two numbers"},
        {R"({"name": "Broken", "active": "yes"})", "\"active\" must be true or false"},
        {R"({"active": true})", "\"name\" must be a string"},
        {R"([1, 2])", "must be a JSON object"},
    };
    for (const Case& c : cases) {
        // Without this, a line left by the previous case could satisfy the checks for this one.
        log->clear();
        EXPECT_EQ(Template::parse(c.json, "panels/broken.json"), nullptr) << c.json;
        EXPECT_TRUE(log->contains("Template \"panels/broken.json\" is malformed")) << c.json;
        EXPECT_TRUE(log->contains(c.problem)) << c.json << "\n" << log->messages().front();
    }
    EXPECT_EQ(scene.root_count(), 0u);
}

// A path that finds nothing is no reason to reject the template: it parses, the object is built,
// and only the reference stays empty.
TEST_F(Templates, AReferenceThatLeadsNowhereIsLoggedAndLeftEmpty) {
    auto t = Template::parse(
        R"({"name": "P", "components": [{"type": "Probe", "target": "Missing/Thing"}]})", "P");
    ASSERT_TRUE(t);
    SceneObject* p = t->instantiate(scene);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->get_component<Probe>()->target);
    EXPECT_TRUE(log->contains("\"Missing/Thing\" leads to no object"));
}

TEST_F(Templates, BytesOfATemplateFileParseLikeText) {
    const std::string text = R"({"name": "Bytes", "children": [{"name": "Child"}]})";
    // A view of the text's own storage. The size leaves out the terminating zero, so the parser
    // has to stop by length.
    const auto bytes = std::as_bytes(std::span(text.data(), text.size()));
    auto t = Template::parse(bytes, "panels/bytes.json");
    ASSERT_TRUE(t);
    SceneObject* copy = t->instantiate(scene);
    EXPECT_EQ(copy->name(), "Bytes") << "named like the template's root, no suffix";
    EXPECT_NE(copy->find("Child"), nullptr);
    // A second copy in the same scene gets the same name again; names need not be unique.
    EXPECT_EQ(t->instantiate(scene)->name(), "Bytes");
}

}  // namespace
}  // namespace pelumo
