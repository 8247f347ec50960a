// Skeleton data: keys and interpolation, refused documents, the bone hierarchy, skins and their
// fallback.
#include <gtest/gtest.h>

#include "engine/skeleton/animation_state.h"
#include "engine/skeleton/skeleton.h"
#include "skeleton_fixture.h"

namespace pelumo {
namespace {

using testing::near;
using testing::TestSprites;

// One bone keyed by translate x with the given keys; samples x at a time.
float sampled_x(const std::string& keys, float time) {
    // The keys text is spliced in as the value of "translate", and the five closing braces end b,
    // bones, a, animations and the document. So keys must be a complete JSON array; anything else
    // makes parse throw before a skeleton exists.
    const auto doc = nlohmann::json::parse(
        R"({"bones": [{"name": "root"}, {"name": "b", "parent": "root", "x": 5}],
            "animations": {"a": {"bones": {"b": {"translate": )" +
        keys + "}}}}}");
    // A refused document gives null and so NAN here. EXPECT_NEAR fails for NAN against any
    // expected value, so a bad key list can't pass as a sample.
    auto data = SkeletonData::from_json(doc, "keys");
    if (!data)
        return NAN;
    Skeleton skeleton(data);
    AnimationState state(data);
    // Not looped, because some cases sample exactly at the last key, where a loop could already
    // have wrapped to the start.
    state.set_animation(0, "a", false);
    state.update(time);
    state.apply(skeleton);
    // Bones keep the document's order, so index 1 is "b". With the linear keys at 0.5 s its x is
    // 30, and the result is 30 - 5 = 25.
    return skeleton.bones()[1].x - 5;  // translate is added to the setup position
}

// The keys pointer is borrowed from a std::string of the test, which has to outlive the table.
struct KeyCase {
    const char* name;
    const char* keys;
    float time;
    float expected;
};

// Each row plays a fresh skeleton to one moment and compares the x that the keys add. A curve
// belongs to the key that begins a segment: in the three-key list the middle key is stepped, so
// 1.5 s still gives 10, while 0.5 s lies in the segment of the first key, which has no curve and
// is linear, and gives 5.
TEST(SkeletonKeys, InterpolateAsTheirCurvesSay) {
    const std::string linear = R"([{"time": 0, "x": 0}, {"time": 2, "x": 100}])";
    const std::string stepped =
        R"([{"time": 0, "x": 0, "curve": "stepped"}, {"time": 2, "x": 100}])";
    const std::string late = R"([{"time": 1, "x": 40}, {"time": 2, "x": 80}])";
    // Both control points lie on the diagonal, so the eased progress equals the time: 0.3 s gives
    // 30.
    const std::string flat_bezier =
        R"([{"time": 0, "x": 0, "curve": [0.25, 0.25, 0.75, 0.75]}, {"time": 1, "x": 100}])";
    // The control points mirror each other about the middle, so half the time is exactly half the
    // way. Near the start the curve is flat: at 0.1 s it has covered about 2 of 100, where a
    // straight line would be at 10.
    const std::string ease =
        R"([{"time": 0, "x": 0, "curve": [0.42, 0, 0.58, 1]}, {"time": 1, "x": 100}])";
    const std::string three =
        R"([{"time": 0, "x": 0}, {"time": 1, "x": 10, "curve": "stepped"}, {"time": 2, "x": -10}])";
    const KeyCase cases[] = {
        {"linear start", linear.c_str(), 0.0f, 0.0f},
        {"linear quarter", linear.c_str(), 0.5f, 25.0f},
        {"linear end", linear.c_str(), 2.0f, 100.0f},
        {"stepped holds", stepped.c_str(), 1.99f, 0.0f},
        {"stepped reaches next key", stepped.c_str(), 2.0f, 100.0f},
        {"before first key: first value", late.c_str(), 0.5f, 40.0f},
        {"after last key: last value", late.c_str(), 1.5f, 60.0f},
        {"straight bezier is linear", flat_bezier.c_str(), 0.3f, 30.0f},
        {"ease in-out is half way at half time", ease.c_str(), 0.5f, 50.0f},
        {"ease in-out starts slowly", ease.c_str(), 0.1f, 1.9f},
        {"curve of the middle key", three.c_str(), 1.5f, 10.0f},
        {"linear into the middle key", three.c_str(), 0.5f, 5.0f},
    };
    for (const auto& c : cases) {
        // The tolerance of 0.6 leaves room for a curve that is solved approximately, yet is far
        // too small for linear and eased values to be confused at 0.1 s.
        EXPECT_NEAR(sampled_x(c.keys, c.time), c.expected, 0.6f) << c.name;
    }
}

// Two tracks animate different parts of one skeleton, and one apply must show both. The moment
// 0.25 s is half way through the scale keys, giving 1.5 and 2, and a quarter of the way through
// the colour keys, giving 0.75.
TEST(SkeletonKeys, RotateAddsToSetupScaleMultipliesColourReplaces) {
    TestSprites sprites;
    auto data = testing::test_skeleton(sprites);
    Skeleton skeleton(data);
    AnimationState state(data);
    state.set_animation(0, "stop", false);  // hand scale 1 -> (2, 3) over 0.5 s
    state.set_animation(1, "grab", false);  // glove colour white -> clear over 1 s
    state.update(0.25);
    state.apply(skeleton);
    EXPECT_FLOAT_EQ(skeleton.find_bone("hand")->scale_x, 1.5f);
    EXPECT_FLOAT_EQ(skeleton.find_bone("hand")->scale_y, 2.0f);
    // "stop" has no rotate keys, so the hand keeps the 90 degrees of its setup pose.
    EXPECT_FLOAT_EQ(skeleton.find_bone("hand")->rotation, 90.0f);
    // The glove's setup alpha is 0x80, about 0.5. A keyed colour that multiplied it would give
    // about 0.38, so 0.75 shows that the key takes its place.
    const Color c = skeleton.find_slot("glove")->color;
    EXPECT_NEAR(c.r, 0.75f, 1e-4);
    EXPECT_NEAR(c.a, 0.75f, 1e-4);
}

// Every document goes through both entry points: the validator, which returns a list of problems,
// and from_json, which has to return null and log. A new rule needs a row holding a part of its
// message.
TEST(SkeletonData, RefusesBrokenDocumentsNamingTheProblem) {
    struct Case {
        const char* doc;
        const char* problem;
    };
    // In the third row "c" does exist, but after "b": a parent has to come earlier in the list,
    // which also rules out cycles. Key times likewise have to rise, so 1 followed by 0.5 is
    // refused.
    const Case cases[] = {
        {R"([1, 2])", "a skeleton is a JSON object"},
        {R"({"bones": []})", "at least one bone"},
        {R"({"bones": [{"name": "a"}, {"name": "b", "parent": "c"}, {"name": "c", "parent": "a"}]})",
         "parent \"c\" is not a bone defined before it"},
        {R"({"bones": [{"name": "a"}, {"name": "a", "parent": "a"}]})", "defined twice"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "x"}]})",
         "bone \"x\" is not defined"},
        {R"({"bones": [{"name": "a", "rotaton": 4}]})", "unknown field \"rotaton\""},
        {R"({"bones": [{"name": "a"}], "skins": {"default": {"nope": {}}}})",
         "slot \"nope\" is not defined"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate":
            [{"time": 1, "angle": 0}, {"time": 0.5, "angle": 3}]}}}}})",
         "keys must be in increasing time"},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"bones": {"a": {"rotate":
            [{"time": 0, "angle": 0, "curve": "bouncy"}]}}}}})",
         "must be \"linear\", \"stepped\""},
        {R"({"bones": [{"name": "a"}], "animations": {"x": {"events": [{"time": 0, "name": "SE"}]}}})",
         "event \"SE\" is not declared"},
        {R"({"bones": [{"name": "a"}], "slots": [{"name": "s", "bone": "a", "color": "red"}]})",
         "must be a colour"},
    };
    for (const auto& c : cases) {
        const auto check = validate_skeleton_json(nlohmann::json::parse(c.doc));
        ASSERT_FALSE(check.ok()) << c.doc;
        bool found = false;
        // The whole list is searched, so a document may report other problems as well, in whatever
        // order.
        for (const auto& p : check.problems)
            found = found || p.find(c.problem) != std::string::npos;
        EXPECT_TRUE(found) << c.doc << " gave " << check.problems.front();

        // Attached before from_json, since the refusal is logged during that call. The message
        // quotes the name given as second argument, "bad".
        auto capture = LogCapture::attach();
        std::string error;
        EXPECT_EQ(SkeletonData::from_json(nlohmann::json::parse(c.doc), "bad", {}, &error),
                  nullptr);
        EXPECT_TRUE(capture->contains("skeleton \"bad\" is not valid")) << c.doc;
    }
}

TEST(SkeletonData, CheckListsTheSpritesItUses) {
    const auto check = validate_skeleton_json(testing::test_skeleton_json());
    EXPECT_TRUE(check.ok());
    // The vectors are compared element by element, so the order counts. It is by sprite name, not
    // by place in the document: "pics:hat" comes before "pics:red_body" although the red skin
    // lists its body first.
    EXPECT_EQ(check.sprite_names, (std::vector<std::string>{"pics:body", "pics:fist", "pics:glove",
                                                            "pics:hat", "pics:red_body"}));
}

// "spin" and "stop" state no duration, so their last keys at 1 s and 0.5 s set it; "grab" states
// 1.
TEST(SkeletonData, DurationIsTheLastKeyUnlessGiven) {
    TestSprites sprites;
    auto data = testing::test_skeleton(sprites);
    EXPECT_FLOAT_EQ(data->find_animation("spin")->duration(), 1.0f);
    EXPECT_FLOAT_EQ(data->find_animation("stop")->duration(), 0.5f);
    EXPECT_FLOAT_EQ(data->find_animation("grab")->duration(), 1.0f);
}

// The world transforms are read straight after construction, so the constructor must have computed
// them already. Later changes to a bone's fields show only after update_world_transforms.
TEST(SkeletonBones, WorldTransformsFollowTheHierarchy) {
    const auto doc = nlohmann::json::parse(R"({"bones": [
        {"name": "root", "x": 100, "rotation": 90},
        {"name": "child", "parent": "root", "x": 10, "scaleX": 2},
        {"name": "grandchild", "parent": "child", "x": 5, "rotation": -90}]})");
    auto data = SkeletonData::from_json(doc, "tree");
    ASSERT_NE(data, nullptr);
    Skeleton s(data);
    // The child sits 10 along the root's x axis, which the root turned to point up.
    EXPECT_TRUE(near(s.bones()[1].world.apply({0, 0}), {100, 10}));
    // The child's x axis is stretched by 2.
    EXPECT_TRUE(near(s.bones()[1].world.apply({1, 0}), {100, 12}));
    // The grandchild: 5 along the stretched axis (10 units), turned back to face right; the
    // stretch is along its parent's x axis, which for it now points along its y axis.
    EXPECT_TRUE(near(s.bones()[2].world.apply({0, 0}), {100, 20}));
    // apply_vector leaves out the translation, so the result is the bare axis direction and
    // stretch although the bone sits at (100, 20).
    EXPECT_TRUE(near(s.bones()[2].world.apply_vector({1, 0}), {1, 0}));
    EXPECT_TRUE(near(s.bones()[2].world.apply_vector({0, 1}), {0, 2}));

    // Moving the root moves everything below it once the transforms are updated.
    s.bones()[0].x = 0;
    s.bones()[0].rotation = 0;
    s.update_world_transforms();
    // With the root at the origin and unturned, the child is at 10 and the grandchild 5 * 2
    // further along the stretched axis: 20.
    EXPECT_TRUE(near(s.bones()[2].world.apply({0, 0}), {20, 0}));
}

TEST(SkeletonSkins, SwitchByNameAndFallBackToTheDefaultSkin) {
    TestSprites sprites;
    auto data = testing::test_skeleton(sprites);
    // The capture has to exist before the skeleton, because the constructor fills the slots from
    // their setup attachments and logs the ones it can't find.
    auto capture = LogCapture::attach();
    Skeleton s(data);
    // Without a skin the hat (only in "red") is missing: logged, nothing shown.
    EXPECT_EQ(s.find_slot("hat")->attachment, nullptr);
    EXPECT_TRUE(capture->contains("slot \"hat\" has no attachment \"hat\""));
    EXPECT_EQ(s.sprite_of(*s.find_slot("body")->attachment)->name, "pics:body");

    // Changing the skin looks up the slots again at once: the body gets another picture under the
    // same attachment name, and the empty hat slot is filled.
    EXPECT_TRUE(s.set_skin("red"));
    EXPECT_EQ(s.sprite_of(*s.find_slot("body")->attachment)->name, "pics:red_body");
    ASSERT_NE(s.find_slot("hat")->attachment, nullptr);
    // The glove is only in the default skin: found there.
    ASSERT_NE(s.find_slot("glove")->attachment, nullptr);
    EXPECT_EQ(s.sprite_of(*s.find_slot("glove")->attachment)->name, "pics:glove");
    EXPECT_TRUE(s.set_attachment("glove", "fist"));
    EXPECT_EQ(s.sprite_of(*s.find_slot("glove")->attachment)->name, "pics:fist");

    // An unknown skin: logged; only the default skin remains, so the hat draws nothing.
    EXPECT_FALSE(s.set_skin("blue"));
    EXPECT_TRUE(capture->contains("no skin \"blue\""));
    EXPECT_EQ(s.find_slot("hat")->attachment, nullptr);
    EXPECT_EQ(s.sprite_of(*s.find_slot("body")->attachment)->name, "pics:body");
}

TEST(SkeletonSkins, AttachmentsFromANamedSkinAndMissingOnes) {
    TestSprites sprites;
    auto data = testing::test_skeleton(sprites);
    auto capture = LogCapture::attach();
    Skeleton s(data);
    // The skeleton wears no skin here; the picture is taken from "red" for this one slot only.
    EXPECT_TRUE(s.set_attachment_from_skin("red", "hat", "hat"));
    EXPECT_NE(s.find_slot("hat")->attachment, nullptr);
    // Falls back to the default skin for what "red" lacks.
    EXPECT_TRUE(s.set_attachment_from_skin("red", "glove", "fist"));
    EXPECT_EQ(s.sprite_of(*s.find_slot("glove")->attachment)->name, "pics:fist");

    EXPECT_FALSE(s.set_attachment_from_skin("green", "hat", "hat"));
    EXPECT_TRUE(capture->contains("no skin \"green\""));
    // A failed lookup empties the slot instead of leaving the red hat from above in place. The
    // same holds for the glove below, which loses its fist.
    EXPECT_EQ(s.find_slot("hat")->attachment, nullptr);
    EXPECT_FALSE(s.set_attachment("glove", "scarf"));
    EXPECT_TRUE(capture->contains("slot \"glove\" has no attachment \"scarf\""));
    EXPECT_EQ(s.find_slot("glove")->attachment, nullptr);
    EXPECT_FALSE(s.set_attachment("tail", "glove"));
    EXPECT_TRUE(capture->contains("no slot \"tail\""));
    // An empty name empties the slot without complaint.
    EXPECT_TRUE(s.set_attachment("body", ""));
    EXPECT_EQ(s.find_slot("body")->attachment, nullptr);
}

// A sprite that can't be found is no reason to refuse the data. The attachment stays, the slot
// shows it, and sprite_of gives null, so code that uses the sprite has to check for that.
TEST(SkeletonSprites, AnUnknownSpriteIsLoggedWhenTheDataIsMade) {
    auto capture = LogCapture::attach();
    auto data = SkeletonData::from_json(
        nlohmann::json::parse(R"({"bones": [{"name": "r"}], "slots": [{"name": "s", "bone": "r",
            "attachment": "a"}], "skins": {"default": {"s": {"a": {"sprite": "gone"}}}}})"),
        "lost", [](const std::string&) { return nullptr; });
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(capture->contains("sprite \"gone\" of attachment \"a\" not found"));
    Skeleton s(data);
    ASSERT_NE(s.find_slot("s")->attachment, nullptr);
    EXPECT_EQ(s.sprite_of(*s.find_slot("s")->attachment), nullptr);
}

}  // namespace
}  // namespace pelumo
