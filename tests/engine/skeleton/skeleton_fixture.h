// A small skeleton for the tests: a root, an arm under it and a hand under the arm; slots with
// pictures in a default and a "red" skin; a looping 1 s "spin" with events, a 1 s "move" and
// attachment and colour keys.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/skeleton/skeleton_data.h"

namespace pelumo::testing {

// Parses a new document on each call, so a test may change its copy. Many tests depend on the
// numbers: the hand sits at (30, 0), turned by 90 degrees; the hat exists only in "red"; the glove
// starts at alpha 0x80; no skin has "missing_picture". Changing one of these means recomputing the
// positions, colours and durations expected elsewhere.
inline nlohmann::json test_skeleton_json() {
    return nlohmann::json::parse(R"({
      "skeleton": {"width": 200, "height": 200},
      "bones": [
        {"name": "root"},
        {"name": "arm", "parent": "root", "x": 10, "y": 0},
        {"name": "hand", "parent": "arm", "x": 20, "rotation": 90}
      ],
      "slots": [
        {"name": "body", "bone": "root", "attachment": "body"},
        {"name": "hat", "bone": "arm", "attachment": "hat"},
        {"name": "glove", "bone": "hand", "attachment": "glove", "color": "#ffffff80"}
      ],
      "skins": {
        "default": {
          "body": {"body": {"sprite": "pics:body", "width": 40, "height": 20}},
          "glove": {"glove": {"sprite": "pics:glove", "x": 5, "width": 10, "height": 10},
                    "fist": {"sprite": "pics:fist"}}
        },
        "red": {
          "body": {"body": {"sprite": "pics:red_body", "width": 40, "height": 20}},
          "hat": {"hat": {"sprite": "pics:hat", "width": 8, "height": 8}}
        }
      },
      "events": {"tick": {"int": 3}, "start": {}, "end": {}},
      "animations": {
        "spin": {
          "bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 360}]}},
          "events": [{"time": 0, "name": "start"}, {"time": 0.25, "name": "tick"},
                     {"time": 1, "name": "end"}]
        },
        "move": {
          "bones": {"arm": {"translate": [{"time": 0, "x": 0, "y": 0}, {"time": 1, "x": 100, "y": 50}]}}
        },
        "grab": {
          "duration": 1,
          "slots": {
            "glove": {
              "attachment": [{"time": 0, "name": "glove"}, {"time": 0.5, "name": "fist"},
                             {"time": 0.75, "name": "missing_picture"}],
              "color": [{"time": 0, "color": "#ffffffff"}, {"time": 1, "color": "#00000000"}]
            }
          }
        },
        "stop": {
          "bones": {"hand": {"scale": [{"time": 0, "x": 1, "y": 1}, {"time": 0.5, "x": 2, "y": 3}]}}
        }
      }
    })");
}

// Sprites of one 64 x 32 texture, by "pics:name"; "pics:fist" has no explicit size in the skin,
// so it is drawn at its pixel size (16 x 8).
struct TestSprites {
    // Every sprite points at this one texture, which is why different attachments can be drawn in
    // a single batch.
    std::shared_ptr<Texture> texture = Texture::solid(64, 32, Color::white(), "pics");
    // Makes a new Sprite on each call, so two lookups of one name give different objects; compare
    // them by name or texture, not by address.
    std::shared_ptr<Sprite> make(const std::string& name, Rect r) {
        auto s = std::make_shared<Sprite>();
        s->name = name;
        s->texture = texture;
        s->rect = r;
        return s;
    }
    // The returned function holds this, so the TestSprites object must outlive every use of it.
    SkeletonSpriteResolver resolver() {
        return [this](const std::string& name) -> std::shared_ptr<Sprite> {
            // The rectangles are in texture pixels: 32 x 16 at the origin of the 64 x 32 texture
            // is the left half in u and half the height in v, as the drawing test expects.
            if (name == "pics:body" || name == "pics:red_body")
                return make(name, {0, 0, 32, 16});
            if (name == "pics:glove" || name == "pics:hat")
                return make(name, {32, 0, 16, 16});
            if (name == "pics:fist")
                return make(name, {48, 16, 16, 8});
            return nullptr;
        };
    }
};

inline std::shared_ptr<const SkeletonData> test_skeleton(TestSprites& sprites,
                                                         const std::string& name = "test") {
    auto data = SkeletonData::from_json(test_skeleton_json(), name, sprites.resolver());
    // EXPECT rather than ASSERT, because ASSERT works only in functions returning void. On failure
    // the caller receives null.
    EXPECT_NE(data, nullptr);
    return data;
}

// Compares each axis by itself, with a difference of exactly eps still accepted. A NAN coordinate
// makes the comparison false and so fails. Returning an AssertionResult lets EXPECT_TRUE print
// both points.
inline ::testing::AssertionResult near(Vec2 a, Vec2 b, float eps = 1e-3f) {
    if (std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << a.x << ", " << a.y << ") is not (" << b.x << ", " << b.y << ")";
}

}  // namespace pelumo::testing
