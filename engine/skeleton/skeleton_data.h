// Skeleton data: what one skeleton file describes, parsed once and shared by every instance that
// shows it. Bones (a hierarchy with translate, rotate and scale), slots (draw order, the bone they
// ride on, a colour and a starting attachment), skins (region attachments by slot and name; the
// skin "default" is the fallback of every other), events, and animations made of keyed timelines.
// The JSON format is described in docs/skeleton.md.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/geometry.h"
#include "engine/gfx/texture.h"

namespace pelumo {

// Finds a sprite by asset name ("atlas:sprite" names a sprite of an atlas); null when unknown.
using SkeletonSpriteResolver = std::function<std::shared_ptr<Sprite>(const std::string& name)>;

struct BoneData {
    std::string name;
    int index = 0;
    int parent = -1;  // index of the parent bone, -1 for a root; parents come before children
    float x = 0, y = 0;
    float rotation = 0;  // degrees, counter-clockwise (y up)
    float scale_x = 1, scale_y = 1;
};

// A picture on a slot: a sprite drawn as a rectangle centred on its offset in the bone's space.
struct RegionAttachment {
    std::string name;
    std::string sprite_name;
    int id = 0;  // index among all region attachments of the skeleton data
    float x = 0, y = 0, rotation = 0, scale_x = 1, scale_y = 1;
    // Drawn size; nullopt: the sprite's pixel size.
    std::optional<Vec2> size;
    Color color = Color::white();
    // The sprite resolved when the data was made (null when it was not found then).
    std::shared_ptr<Sprite> sprite;
};

struct SlotData {
    std::string name;
    int index = 0;
    int bone = 0;
    Color color = Color::white();
    std::string attachment;  // the setup attachment's name, "" for none
};

class Skin {
public:
    explicit Skin(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }
    const RegionAttachment* find(int slot, std::string_view name) const;

private:
    friend class SkeletonDataBuilder;
    std::string name_;
    // Slot index -> attachment name -> attachment.
    std::map<int, std::map<std::string, RegionAttachment, std::less<>>> attachments_;
};

struct EventData {
    std::string name;
    int int_value = 0;
    float float_value = 0;
    std::string string_value;
};

// One event key of an animation; the values default to the event's declared ones.
struct EventKey {
    float time = 0;
    const EventData* data = nullptr;
    int int_value = 0;
    float float_value = 0;
    std::string string_value;
    const std::string& name() const { return data->name; }
};

enum class CurveType : std::uint8_t { Linear, Stepped, Bezier };

// The interpolation from one key to the next. A bezier curve ("curve": [cx1, cy1, cx2, cy2],
// control points of a cubic from (0, 0) to (1, 1)) is sampled once when the data is parsed.
struct Curve {
    static constexpr int kSamples = 16;
    CurveType type = CurveType::Linear;
    std::array<float, kSamples> xs{};
    std::array<float, kSamples> ys{};
    // The eased fraction for a linear fraction `p` (0..1) of the interval.
    float apply(float p) const;
    static Curve bezier(float cx1, float cy1, float cx2, float cy2);
};

enum class TimelineKind : std::uint8_t { Translate, Rotate, Scale, Attachment, Color };

struct Timeline {
    TimelineKind kind = TimelineKind::Translate;
    int target = 0;  // bone index, or slot index for attachment and colour
    std::vector<float> times;
    // Values per key: 1 (rotate), 2 (translate, scale) or 4 (colour) floats; none for attachments.
    std::vector<float> values;
    std::vector<Curve> curves;  // per key: how it runs to the next key
    // Attachment keys: the attachment name per key (nullopt clears the slot).
    std::vector<std::optional<std::string>> names;

    int width() const;
    // The index of the last key at or before `time`, -1 before the first key.
    int key_at(float time) const;
    // The interpolated value at `time` into `out` (width() floats); before the first key the first
    // key's value, after the last the last's.
    void sample(float time, float* out) const;
    // A number naming what the timeline drives (kind and target), unique within an animation.
    std::uint32_t property() const {
        return (static_cast<std::uint32_t>(kind) << 24) | static_cast<std::uint32_t>(target);
    }
};

class Animation {
public:
    const std::string& name() const { return name_; }
    float duration() const { return duration_; }
    const std::vector<Timeline>& timelines() const { return timelines_; }
    const std::vector<EventKey>& events() const { return events_; }  // sorted by time
    // Sorted properties of all timelines.
    const std::vector<std::uint32_t>& properties() const { return properties_; }
    bool drives(std::uint32_t property) const;

private:
    friend class SkeletonDataBuilder;
    std::string name_;
    float duration_ = 0;
    std::vector<Timeline> timelines_;
    std::vector<EventKey> events_;
    std::vector<std::uint32_t> properties_;
};

class SkeletonData {
public:
    // Parses a skeleton file. Region sprites are resolved through `sprites` (when given); one that
    // is not found is logged and draws nothing. Null, with `error` set and logged, when the
    // document is not a valid skeleton.
    static std::shared_ptr<const SkeletonData> parse(std::string_view json_text, std::string name,
                                                     const SkeletonSpriteResolver& sprites = {},
                                                     std::string* error = nullptr);
    static std::shared_ptr<const SkeletonData> from_json(const nlohmann::json& document,
                                                         std::string name,
                                                         const SkeletonSpriteResolver& sprites = {},
                                                         std::string* error = nullptr);

    const std::string& name() const { return name_; }
    // The skeleton's own size (for fitting it into a rectangle); zero when not given.
    Vec2 size() const { return size_; }
    const std::vector<BoneData>& bones() const { return bones_; }
    const std::vector<SlotData>& slots() const { return slots_; }
    const std::vector<std::unique_ptr<Skin>>& skins() const { return skins_; }
    const std::vector<std::unique_ptr<EventData>>& events() const { return events_; }
    const std::vector<std::unique_ptr<Animation>>& animations() const { return animations_; }
    std::size_t attachment_count() const { return attachment_count_; }

    const BoneData* find_bone(std::string_view name) const;
    const SlotData* find_slot(std::string_view name) const;
    const Skin* find_skin(std::string_view name) const;
    const Skin* default_skin() const { return default_skin_; }
    const Animation* find_animation(std::string_view name) const;
    const EventData* find_event(std::string_view name) const;
    // Every region attachment of every skin, by id.
    const std::vector<const RegionAttachment*>& attachments() const { return attachment_list_; }

private:
    friend class SkeletonDataBuilder;
    SkeletonData() = default;
    std::string name_;
    Vec2 size_;
    std::vector<BoneData> bones_;
    std::vector<SlotData> slots_;
    std::vector<std::unique_ptr<Skin>> skins_;
    const Skin* default_skin_ = nullptr;
    std::vector<std::unique_ptr<EventData>> events_;
    std::vector<std::unique_ptr<Animation>> animations_;
    std::vector<const RegionAttachment*> attachment_list_;
    std::size_t attachment_count_ = 0;
};

// The checks a content build runs on a skeleton file: every problem found (empty when it is
// valid), and the sprite names its region attachments use, so the build can check that they are
// in the pack.
struct SkeletonCheck {
    std::vector<std::string> problems;
    std::vector<std::string> sprite_names;
    bool ok() const { return problems.empty(); }
};
SkeletonCheck validate_skeleton_json(const nlohmann::json& document);

}  // namespace pelumo
