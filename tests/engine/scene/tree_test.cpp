// The scene tree: path lookup (direct, deep, global), sibling order, re-parenting, active flags,
// references that notice destruction, kept objects and scene changes.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/template.h"

namespace pelumo {
namespace {

// Every test starts from the same tree: UI holds DefaultCanvas and Popup, DefaultCanvas holds
// Panel, Panel holds Title and Group, and Button with its Label sits in Group. Tests look objects
// up, move them, switch them off or destroy them, and check the result through paths, indexes and
// references. The scene has no frame loop, so deferred destruction finishes only when a test calls
// end_of_frame itself. The scene owns the objects, and the pointers kept here are only borrowed.
struct Tree : ::testing::Test {
    Scene scene{nullptr};
    SceneObject* ui = nullptr;
    SceneObject* canvas = nullptr;
    SceneObject* panel = nullptr;
    SceneObject* button = nullptr;
    // The order of creation sets the sibling order: Title is 0 and Group is 1, which the sibling
    // and dump tests rely on.
    void SetUp() override {
        ui = scene.create_object("UI");
        canvas = scene.create_object("DefaultCanvas", ui);
        panel = scene.create_object("Panel", canvas);
        scene.create_object("Title", panel);
        SceneObject* group = scene.create_object("Group", panel);
        button = scene.create_object("Button", group);
        scene.create_object("Label", button);
        scene.create_object("Popup", ui);
    }
};

// Empty parts of a path are skipped, so "Group//Button/" equals "Group/Button", ".." steps up to
// the parent, and an empty path gives the starting object itself.
TEST_F(Tree, PathLookupIsDirect) {
    struct Case {
        const char* path;
        const char* expect;  // full path of the hit, or nullptr
    };
    const Case cases[] = {
        {"Group/Button", "UI/DefaultCanvas/Panel/Group/Button"},
        {"Group/Button/Label", "UI/DefaultCanvas/Panel/Group/Button/Label"},
        {"Title", "UI/DefaultCanvas/Panel/Title"},
        {"Button", nullptr},  // a grandchild is not found without its path
        {"Group/Missing", nullptr},
        {"Group//Button/", "UI/DefaultCanvas/Panel/Group/Button"},
        {"../Panel/Title", "UI/DefaultCanvas/Panel/Title"},
        {"", "UI/DefaultCanvas/Panel"},
    };
    for (const Case& c : cases) {
        SceneObject* hit = panel->find(c.path);
        if (c.expect) {
            ASSERT_NE(hit, nullptr) << c.path;
            EXPECT_EQ(hit->path(), c.expect) << c.path;
        } else {
            EXPECT_EQ(hit, nullptr) << c.path;
        }
    }
}

TEST_F(Tree, DeepFindTriesThePathThenSearchesDepthFirst) {
    EXPECT_EQ(panel->deep_find("Button"), button);
    EXPECT_EQ(panel->deep_find("Label")->path(), "UI/DefaultCanvas/Panel/Group/Button/Label");
    EXPECT_EQ(panel->deep_find("Group/Button"), button);
    EXPECT_EQ(panel->deep_find("Nowhere"), nullptr);
    // The first match in child order wins.
    SceneObject* early = scene.create_object("Group", panel);
    // Moves the new group ahead of Title and the first Group. The search then reaches its button
    // first, although the other one is older.
    early->set_sibling_index(0);
    SceneObject* early_button = scene.create_object("Button", early);
    EXPECT_EQ(panel->deep_find("Button"), early_button);
}

TEST_F(Tree, GlobalLookupFromTheRoots) {
    EXPECT_EQ(scene.find("UI/DefaultCanvas"), canvas);
    EXPECT_EQ(scene.find("UI/DefaultCanvas/"), canvas);
    EXPECT_EQ(scene.find("UI"), ui);
    // The first part of the path must name a root; objects further down are not searched for.
    EXPECT_EQ(scene.find("DefaultCanvas"), nullptr);
    // Unlike a lookup from an object, an empty path has no starting point here and finds nothing.
    EXPECT_EQ(scene.find(""), nullptr);
    // Inactive objects are found too (showing and hiding needs them).
    panel->set_active(false);
    EXPECT_EQ(scene.find("UI/DefaultCanvas/Panel/Group/Button"), button);
}

TEST_F(Tree, SiblingOrderAndMoveToLast) {
    SceneObject* title = panel->find("Title");
    SceneObject* group = panel->find("Group");
    EXPECT_EQ(title->sibling_index(), 0u);
    title->set_as_last_sibling();
    EXPECT_EQ(group->sibling_index(), 0u);
    EXPECT_EQ(title->sibling_index(), 1u);
    // Two children leave 1 as the highest index, so 99 ends up there.
    title->set_sibling_index(99);  // clamped
    EXPECT_EQ(title->sibling_index(), 1u);
    title->set_as_first_sibling();
    EXPECT_EQ(panel->child(0), title);
}

TEST_F(Tree, ActiveInHierarchyFollowsTheAncestors) {
    EXPECT_TRUE(button->active_in_hierarchy());
    panel->set_active(false);
    EXPECT_TRUE(button->active_self());
    EXPECT_FALSE(button->active_in_hierarchy());
    // Popup is active, so leaving the inactive panel makes the button active again without
    // touching its own flag.
    button->set_parent(scene.find("UI/Popup"));
    EXPECT_TRUE(button->active_in_hierarchy());
    // Turning the panel back on shows that the result below comes from UI, which is also above
    // Popup.
    panel->set_active(true);
    ui->set_active(false);
    EXPECT_FALSE(button->active_in_hierarchy());
}

// The button lies below the panel, so accepting it as the panel's parent would cut both off from
// the roots. The refused call leaves the old parent in place.
TEST_F(Tree, SetParentRefusesCycles) {
    auto log = LogCapture::attach();
    Log::set_stderr(false);
    panel->set_parent(button);
    EXPECT_EQ(panel->parent(), canvas);
    EXPECT_TRUE(log->contains("cannot go below itself"));
    Log::set_stderr(true);
}

TEST_F(Tree, ReferencesKnowWhenTheObjectIsGone) {
    Ref<SceneObject> ref = button->ref();
    Ref<SceneObject> label = button->find("Label")->ref();
    EXPECT_EQ(ref.get(), button);
    button->destroy();
    EXPECT_TRUE(ref) << "deferred: alive until the end of the frame";
    // Stands in for the end of a frame; until then both the button and its label stay alive.
    scene.end_of_frame();
    EXPECT_FALSE(ref);
    EXPECT_FALSE(label) << "children go with it";
    EXPECT_EQ(scene.find("UI/DefaultCanvas/Panel/Group/Button"), nullptr);

    Ref<SceneObject> title = panel->find("Title")->ref();
    // Takes effect within the call, so the references are empty without an end of frame.
    panel->destroy_immediate();
    EXPECT_FALSE(title);
    EXPECT_EQ(canvas->child_count(), 0u);
}

// The object's storage lasts until the end of the phase, so the pointer may still be read, but
// every attempt to add a child gives null and a log line.
TEST_F(Tree, NothingJoinsADestroyedObject) {
    auto log = LogCapture::attach();
    Log::set_stderr(false);
    panel->destroy_immediate();
    EXPECT_EQ(panel->scene(), &scene) << "still readable until the end of the phase";
    EXPECT_EQ(panel->create_child("Late"), nullptr);
    EXPECT_EQ(scene.create_object("Late", panel), nullptr);
    EXPECT_TRUE(log->contains("is destroyed"));
    Log::set_stderr(true);
    // Comes after the last use of the panel pointer, which is not valid beyond this point.
    scene.end_of_frame();
}

TEST_F(Tree, RelativePaths) {
    SceneObject* title = panel->find("Title");
    EXPECT_EQ(panel->relative_path_to(button).value(), "Group/Button");
    // Two steps up lead from the button through Group to Panel, the nearest common ancestor, and
    // from there down to Title. Looking up the resulting path must lead back to the same object.
    EXPECT_EQ(button->relative_path_to(title).value(), "../../Title");
    EXPECT_EQ(button->find(*button->relative_path_to(title)), title);
    EXPECT_EQ(button->relative_path_to(button).value(), ".");
}

TEST_F(Tree, KeptObjectsSurviveASceneChange) {
    ui->keep_across_scenes();
    SceneObject* launch = scene.create_object("Launch");
    scene.create_object("Level");
    launch->keep_across_scenes();
    auto next = Template::parse(
        R"({"name": "Second", "children": [{"name": "World"}, {"name": "Sky"}]})", "Second");
    ASSERT_TRUE(next);
    // The change happens within this call and returns the new roots, World and Sky, but not the
    // kept ones.
    const auto added = scene.load(*next);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_EQ(scene.find("Level"), nullptr);
    EXPECT_NE(scene.find("UI/DefaultCanvas/Panel"), nullptr);
    EXPECT_NE(scene.find("Launch"), nullptr);
    EXPECT_NE(scene.find("World"), nullptr);
    EXPECT_NE(scene.find("Sky"), nullptr);
    // Only UI was marked; the button counts as kept because it lies below it.
    EXPECT_TRUE(button->kept_across_scenes());
}

// The sign shows whether an object is active together with its ancestors: Button and Label get "-"
// although only Group was switched off. Lines run parent first, then children in sibling order.
TEST_F(Tree, DumpListsPathsActiveFlagsAndComponents) {
    panel->find("Group")->set_active(false);
    const std::string dump = scene.dump(panel);
    EXPECT_EQ(dump,
              "UI/DefaultCanvas/Panel +\n"
              "UI/DefaultCanvas/Panel/Title +\n"
              "UI/DefaultCanvas/Panel/Group -\n"
              "UI/DefaultCanvas/Panel/Group/Button -\n"
              "UI/DefaultCanvas/Panel/Group/Button/Label -\n");
}

}  // namespace
}  // namespace pelumo
