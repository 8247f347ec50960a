/*
 * Turns a skeleton's JSON into constant data that skeletons share, and evaluates the timelines in
 * it. Loading and validation both run SkeletonDataBuilder, which carries on after most errors to
 * gather problems; from_json() hands the data out only when there are none. Sections are read in
 * the order bones, slots, skins, events, animations, because later ones turn names from earlier
 * ones into indices or pointers. For playback, Timeline::sample() finds the key before the time
 * with key_at(), eases the fraction with Curve::apply() and blends the two keys.
 */
#include "engine/skeleton/skeleton_data.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <nlohmann/json.hpp>

#include "engine/core/log.h"

namespace pelumo {

using nlohmann::json;

// ---- curves and timelines ----------------------------------------------------------------------

Curve Curve::bezier(float cx1, float cy1, float cx2, float cy2) {
    // The curve is sampled once here so that apply() need not solve a cubic. The start (0,0) is
    // not stored, and the last sample, at s = 1, is exactly (1,1). At s = 0.5 the weights are
    // 0.375, 0.375 and 0.125, so cx1 = 0.25 and cx2 = 0.75 give x = 0.5.
    Curve c;
    c.type = CurveType::Bezier;
    for (int i = 0; i < kSamples; ++i) {
        const float s = static_cast<float>(i + 1) / kSamples;
        const float u = 1 - s;
        // Cubic from (0,0) to (1,1) with control points (cx1,cy1) and (cx2,cy2).
        c.xs[i] = 3 * u * u * s * cx1 + 3 * u * s * s * cx2 + s * s * s;
        c.ys[i] = 3 * u * u * s * cy1 + 3 * u * s * s * cy2 + s * s * s;
    }
    return c;
}

// Maps the fraction of time passed between two keys to the fraction of the value change to apply.
float Curve::apply(float p) const {
    switch (type) {
        case CurveType::Stepped:
            // Zero holds the earlier key's value until the next key's time, when sample() moves on
            // to that key.
            return 0;
        case CurveType::Linear:
            return p;
        case CurveType::Bezier:
            break;
    }
    // The search relies on xs never decreasing, which holds because curve() limits the x control
    // values to 0..1. Between samples (0.2, 0.1) and (0.4, 0.5), p = 0.3 gives 0.1 + 0.4 * 0.1 /
    // 0.2 = 0.3.
    float x0 = 0, y0 = 0;
    for (int i = 0; i < kSamples; ++i) {
        if (xs[i] >= p) {
            const float span = xs[i] - x0;
            // A segment of no width takes its end value instead of dividing by zero.
            return span <= 0 ? ys[i] : y0 + (ys[i] - y0) * (p - x0) / span;
        }
        x0 = xs[i];
        y0 = ys[i];
    }
    return 1;
}

// Number of floats each key takes in `values`, which sample() uses as its stride. Attachment keys
// store nothing there; theirs are in `names`.
int Timeline::width() const {
    switch (kind) {
        case TimelineKind::Rotate:
            return 1;
        case TimelineKind::Translate:
        case TimelineKind::Scale:
            return 2;
        case TimelineKind::Color:
            return 4;
        case TimelineKind::Attachment:
            return 0;
    }
    return 0;
}

// Index of the last key at or before `time`, or -1 before the first; the times must be sorted. For
// times 0, 0.5 and 1, both 0.5 and 0.7 give 1. Using upper_bound makes a time exactly on a key
// select that key and not the one before it.
int Timeline::key_at(float time) const {
    const auto it = std::upper_bound(times.begin(), times.end(), time);
    return static_cast<int>(it - times.begin()) - 1;
}

// Needs at least one key, and `out` must have room for width() floats. Times outside the keys hold
// the nearest end key's values.
void Timeline::sample(float time, float* out) const {
    const int w = width();
    const int k = std::max(key_at(time), 0);
    const float* a = &values[static_cast<std::size_t>(k) * w];
    // Covers the last key, which has no successor, and a time before the first key, where the
    // clamped index would otherwise give a negative fraction.
    if (k + 1 >= static_cast<int>(times.size()) || time <= times[k]) {
        std::copy(a, a + w, out);
        return;
    }
    const float* b = a + w;
    // The curve of the earlier key shapes the whole segment, so the last key's curve goes unused.
    // Key times strictly increase, so the divisor is not zero. With linear keys 10 at 0.5 s and 30
    // at 1.0 s, time 0.75 gives p = 0.5 and the value 20.
    const float p = curves[k].apply((time - times[k]) / (times[k + 1] - times[k]));
    // Components are blended as plain numbers, angles included: halfway from 350 to 10 is 180, not
    // 0.
    for (int i = 0; i < w; ++i) out[i] = a[i] + (b[i] - a[i]) * p;
}

bool Animation::drives(std::uint32_t property) const {
    // Needs properties_ sorted, which animations() does once all timelines of the animation are
    // read.
    return std::binary_search(properties_.begin(), properties_.end(), property);
}

// ---- lookups -----------------------------------------------------------------------------------

const RegionAttachment* Skin::find(int slot, std::string_view name) const {
    // Looks up by slot index first and then by name, so the same name can mean different
    // attachments in different slots. The result points into the skin itself and must not outlive
    // it.
    const auto per_slot = attachments_.find(slot);
    if (per_slot == attachments_.end())
        return nullptr;
    const auto it = per_slot->second.find(name);
    return it == per_slot->second.end() ? nullptr : &it->second;
}

namespace {
// Linear search where the first match wins. The result points into the vector and is invalid once
// the vector grows, so the builder stores indices of bones and slots instead of these pointers.
template <class T>
const T* find_named(const std::vector<T>& items, std::string_view name) {
    for (const auto& item : items)
        if (item.name == name)
            return &item;
    return nullptr;
}
// For items held by unique_ptr, whose addresses stay the same when the vector grows.
template <class T>
const T* find_named(const std::vector<std::unique_ptr<T>>& items, std::string_view name) {
    for (const auto& item : items)
        if (item->name() == name)
            return item.get();
    return nullptr;
}
}  // namespace

const BoneData* SkeletonData::find_bone(std::string_view name) const {
    return find_named(bones_, name);
}
const SlotData* SkeletonData::find_slot(std::string_view name) const {
    return find_named(slots_, name);
}
const Skin* SkeletonData::find_skin(std::string_view name) const {
    return find_named(skins_, name);
}
const Animation* SkeletonData::find_animation(std::string_view name) const {
    return find_named(animations_, name);
}
const EventData* SkeletonData::find_event(std::string_view name) const {
    // Loops by itself because events have a `name` field, while find_named() for pointers calls
    // name().
    for (const auto& e : events_)
        if (e->name == name)
            return e.get();
    return nullptr;
}

// ---- parsing -----------------------------------------------------------------------------------

// Builds skeleton data from its JSON document, collecting every problem with the place it is at.
class SkeletonDataBuilder {
public:
    // `sprites` is borrowed and may be null; then no sprite is loaded, though the names are still
    // collected.
    SkeletonDataBuilder(std::string name, const SkeletonSpriteResolver* sprites)
        : data_(new SkeletonData()), sprites_(sprites) {
        data_->name_ = std::move(name);
    }

    void build(const json& doc) {
        if (!doc.is_object()) {
            // Nothing can be looked up in a value that is not an object, so this problem ends the
            // build.
            problem("", "a skeleton is a JSON object");
            return;
        }
        // Unknown fields count as problems, so a misspelt key is rejected instead of quietly
        // leaving a default in place.
        known_keys(doc, "", {"skeleton", "bones", "slots", "skins", "events", "animations"});
        if (const json* s = member(doc, "skeleton", json::value_t::object, "")) {
            known_keys(*s, "skeleton", {"width", "height", "name"});
            data_->size_ = {number(*s, "width", 0, "skeleton"),
                            number(*s, "height", 0, "skeleton")};
        }
        bones(doc);
        slots(doc);
        skins(doc);
        events(doc);
        animations(doc);
    }

    // Kept in the order found; from_json() quotes the first one in its message.
    std::vector<std::string> problems;
    std::vector<std::string> sprite_names;
    std::shared_ptr<SkeletonData> data_;

private:
    // An empty place gives the bare message; otherwise it reads like "bones[2].x: must be a
    // number".
    void problem(const std::string& where, const std::string& what) {
        problems.push_back(where.empty() ? what : where + ": " + what);
    }

    static std::string kind_name(json::value_t t) {
        switch (t) {
            case json::value_t::object:
                return "an object";
            case json::value_t::array:
                return "a list";
            case json::value_t::string:
                return "a string";
            default:
                return "a value";
        }
    }

    // Returns the member only if it has the wanted type. Absent and null both mean "not given" and
    // are no problem; a wrong type is reported and then also looks absent to the caller. The
    // pointer refers into the document, which must outlive its use.
    const json* member(const json& obj, const char* key, json::value_t type,
                       const std::string& where) {
        const auto it = obj.find(key);
        if (it == obj.end() || it->is_null())
            return nullptr;
        if (it->type() != type) {
            // The test keeps a top-level field from being reported with a leading dot.
            problem(where.empty() ? key : where + "." + key, "must be " + kind_name(type));
            return nullptr;
        }
        return &*it;
    }

    // `obj` must already be known to be an object, since key() on an iterator of another JSON type
    // throws.
    void known_keys(const json& obj, const std::string& where,
                    std::initializer_list<std::string_view> keys) {
        for (auto it = obj.begin(); it != obj.end(); ++it) {
            if (std::find(keys.begin(), keys.end(), it.key()) == keys.end())
                problem(where, "unknown field \"" + it.key() + "\"");
        }
    }

    // On bad input this returns the fallback so the build can go on and find more problems; the
    // recorded problem is what rejects the data. Unlike in member() and text(), null is not
    // treated as absent here but reported as not a number.
    float number(const json& obj, const char* key, float fallback, const std::string& where) {
        const auto it = obj.find(key);
        if (it == obj.end())
            return fallback;
        if (!it->is_number()) {
            problem(where + "." + key, "must be a number");
            return fallback;
        }
        const float v = it->get<float>();
        // A value beyond float range, such as 1e39, becomes infinity in IEEE conversion and is
        // turned down here before it can spread through transforms.
        if (!std::isfinite(v)) {
            problem(where + "." + key, "must be a finite number");
            return fallback;
        }
        return v;
    }

    std::string text(const json& obj, const char* key, const std::string& fallback,
                     const std::string& where) {
        const auto it = obj.find(key);
        if (it == obj.end() || it->is_null())
            return fallback;
        if (!it->is_string()) {
            problem(where + "." + key, "must be a string");
            return fallback;
        }
        return it->get<std::string>();
    }

    Color color(const json& obj, const char* key, Color fallback, const std::string& where) {
        const std::string hex = text(obj, key, "", where);
        // An absent colour comes back from text() as empty and takes the fallback without a
        // problem.
        if (hex.empty())
            return fallback;
        if (auto c = Color::from_hex(hex))
            return *c;
        problem(where + "." + key, "must be a colour \"#rrggbb\" or \"#rrggbbaa\"");
        return fallback;
    }

    void bones(const json& doc) {
        const json* list = member(doc, "bones", json::value_t::array, "");
        // Bones are the one section that must be present; the others may be left out.
        if (!list || list->empty()) {
            problem("bones", "a skeleton needs at least one bone");
            return;
        }
        for (std::size_t i = 0; i < list->size(); ++i) {
            const json& b = (*list)[i];
            const std::string where = "bones[" + std::to_string(i) + "]";
            if (!b.is_object()) {
                problem(where, "must be an object");
                continue;
            }
            known_keys(b, where, {"name", "parent", "x", "y", "rotation", "scaleX", "scaleY"});
            BoneData bone;
            bone.name = text(b, "name", "", where);
            // Counts the bones stored so far, not the position in the list. The two differ only
            // after a skipped entry, and that entry's problem already rejects the data.
            bone.index = static_cast<int>(data_->bones_.size());
            if (bone.name.empty())
                problem(where, "a bone needs a name");
            else if (data_->find_bone(bone.name))
                problem(where, "bone \"" + bone.name + "\" is defined twice");
            const std::string parent = text(b, "parent", "", where);
            // The new bone is not stored yet, so only earlier bones can be found. This keeps
            // parents ahead of their children, as Skeleton::update_world_transforms() needs, and
            // rules out cycles.
            if (!parent.empty()) {
                const BoneData* p = data_->find_bone(parent);
                if (!p)
                    problem(where, "parent \"" + parent + "\" is not a bone defined before it");
                else
                    bone.parent = p->index;
            } else if (!data_->bones_.empty()) {
                // A bone without a parent is accepted only while the list of stored bones is
                // empty, which leaves a single root.
                problem(where, "only the first bone is a root; name a parent");
            }
            bone.x = number(b, "x", 0, where);
            bone.y = number(b, "y", 0, where);
            bone.rotation = number(b, "rotation", 0, where);
            bone.scale_x = number(b, "scaleX", 1, where);
            bone.scale_y = number(b, "scaleY", 1, where);
            // Stored even after a problem, so that later bones and slots naming it do not add
            // misleading errors.
            data_->bones_.push_back(std::move(bone));
        }
    }

    void slots(const json& doc) {
        const json* list = member(doc, "slots", json::value_t::array, "");
        if (!list)
            return;
        for (std::size_t i = 0; i < list->size(); ++i) {
            const json& s = (*list)[i];
            const std::string where = "slots[" + std::to_string(i) + "]";
            if (!s.is_object()) {
                problem(where, "must be an object");
                continue;
            }
            known_keys(s, where, {"name", "bone", "color", "attachment"});
            SlotData slot;
            slot.name = text(s, "name", "", where);
            slot.index = static_cast<int>(data_->slots_.size());
            if (slot.name.empty())
                problem(where, "a slot needs a name");
            else if (data_->find_slot(slot.name))
                problem(where, "slot \"" + slot.name + "\" is defined twice");
            // The bone is resolved to an index at once, which is why bones() must have run before.
            const std::string bone = text(s, "bone", "", where);
            if (const BoneData* b = data_->find_bone(bone))
                slot.bone = b->index;
            else
                problem(where, "bone \"" + bone + "\" is not defined");
            slot.color = color(s, "color", Color::white(), where);
            // Not checked against the skins, which are read later. A name without an attachment is
            // no problem here; Skeleton::set_slot_attachment() warns about it when the slot is
            // set.
            slot.attachment = text(s, "attachment", "", where);
            data_->slots_.push_back(std::move(slot));
        }
    }

    // Reads three levels: skin, slot, then attachment. Ids continue across skins, so they are
    // unique within the data and can index a skeleton's own sprite list. A first skin with 2
    // attachments and a second with 3 get ids 0..1 and 2..4, for a count of 5.
    void skins(const json& doc) {
        const json* map = member(doc, "skins", json::value_t::object, "");
        int next_id = 0;
        if (map) {
            for (auto it = map->begin(); it != map->end(); ++it) {
                auto skin = std::make_unique<Skin>(it.key());
                // Passing the skin's name as the key makes problem places read like
                // "skins.default.head.hat".
                per_target(*map, it.key().c_str(), "skins", "slot",
                           [&](int slot, const json& named, const std::string& swhere) {
                               for (auto a = named.begin(); a != named.end(); ++a) {
                                   RegionAttachment att =
                                       region(a.key(), *a, swhere + "." + a.key());
                                   // An id is taken even for an entry with problems, which keeps
                                   // the numbering free of gaps.
                                   att.id = next_id++;
                                   skin->attachments_[slot].emplace(a.key(), std::move(att));
                               }
                           });
                data_->skins_.push_back(std::move(skin));
            }
        }
        // Adds an empty default skin when the document has none, so lookups that fall back to it
        // have a skin to search.
        if (!data_->find_skin("default"))
            data_->skins_.push_back(std::make_unique<Skin>("default"));
        data_->default_skin_ = data_->find_skin("default");
        data_->attachment_count_ = static_cast<std::size_t>(next_id);
        // Filled only now because the attachments were moved into their skins' maps, and the
        // pointers must refer to the stored copies. The position in the list equals the id.
        data_->attachment_list_.assign(data_->attachment_count_, nullptr);
        for (const auto& skin : data_->skins_)
            for (const auto& [slot, named] : skin->attachments_)
                for (const auto& [name, att] : named) data_->attachment_list_[att.id] = &att;
    }

    // Builds one attachment and records its sprite name. An entry that is not an object returns
    // early with only its name set, after reporting the problem.
    RegionAttachment region(const std::string& name, const json& a, const std::string& where) {
        RegionAttachment att;
        att.name = name;
        if (!a.is_object()) {
            problem(where, "must be an object");
            return att;
        }
        known_keys(
            a, where,
            {"sprite", "x", "y", "rotation", "scaleX", "scaleY", "width", "height", "color"});
        // The sprite takes the attachment's own name unless another is given.
        att.sprite_name = text(a, "sprite", name, where);
        att.x = number(a, "x", 0, where);
        att.y = number(a, "y", 0, where);
        att.rotation = number(a, "rotation", 0, where);
        att.scale_x = number(a, "scaleX", 1, where);
        att.scale_y = number(a, "scaleY", 1, where);
        // Tests presence, not value, so a lone width or height is caught even when it is 0. With
        // neither given, size is left untouched.
        const bool has_w = a.contains("width"), has_h = a.contains("height");
        if (has_w != has_h)
            problem(where, "give both width and height, or neither");
        else if (has_w)
            att.size = Vec2{number(a, "width", 0, where), number(a, "height", 0, where)};
        att.color = color(a, "color", Color::white(), where);
        // Collected with or without a resolver, so validation can list the sprites a skeleton
        // needs. Names may repeat here.
        sprite_names.push_back(att.sprite_name);
        // Checks both the pointer and the resolver behind it, as either can be empty. A sprite
        // that is not found is only a warning: the data still loads, and a skeleton can supply its
        // own through resolve_sprites().
        if (sprites_ && *sprites_) {
            att.sprite = (*sprites_)(att.sprite_name);
            if (!att.sprite)
                Log::warn("skeleton \"" + data_->name_ + "\": sprite \"" + att.sprite_name +
                          "\" of attachment \"" + name + "\" not found; it draws nothing");
        }
        return att;
    }

    void events(const json& doc) {
        const json* map = member(doc, "events", json::value_t::object, "");
        if (!map)
            return;
        for (auto it = map->begin(); it != map->end(); ++it) {
            const std::string where = "events." + it.key();
            // Each event is allocated on its own so that the pointer an animation's event key
            // keeps stays valid as the list grows.
            auto e = std::make_unique<EventData>();
            e->name = it.key();
            if (it->is_object()) {
                known_keys(*it, where, {"int", "float", "string"});
                // The number is cut toward zero, so 2.7 gives 2.
                e->int_value = static_cast<int>(number(*it, "int", 0, where));
                e->float_value = number(*it, "float", 0, where);
                e->string_value = text(*it, "string", "", where);
            } else {
                problem(where, "must be an object");
            }
            // Stored even when malformed, so keys that use the event are not also reported as
            // undeclared.
            data_->events_.push_back(std::move(e));
        }
    }

    // Runs last, since timelines name bones and slots and event keys name declared events.
    void animations(const json& doc) {
        const json* map = member(doc, "animations", json::value_t::object, "");
        if (!map)
            return;
        for (auto it = map->begin(); it != map->end(); ++it) {
            const std::string where = "animations." + it.key();
            if (!it->is_object()) {
                problem(where, "must be an object");
                continue;
            }
            auto anim = std::unique_ptr<Animation>(new Animation());
            anim->name_ = it.key();
            known_keys(*it, where, {"duration", "bones", "slots", "events"});
            // Latest key time seen so far; timeline() and event_keys() raise it by reference.
            // Timelines ending at 1.2 and an event at 1.5 give 1.5.
            float end = 0;
            per_target(*it, "bones", where, "bone",
                       [&](int bone, const json& b, const std::string& bw) {
                           known_keys(b, bw, {"translate", "rotate", "scale"});
                           timeline(*anim, b, "translate", TimelineKind::Translate, bone, bw, end);
                           timeline(*anim, b, "rotate", TimelineKind::Rotate, bone, bw, end);
                           timeline(*anim, b, "scale", TimelineKind::Scale, bone, bw, end);
                       });
            per_target(
                *it, "slots", where, "slot", [&](int slot, const json& sl, const std::string& sw) {
                    known_keys(sl, sw, {"attachment", "color"});
                    timeline(*anim, sl, "attachment", TimelineKind::Attachment, slot, sw, end);
                    timeline(*anim, sl, "color", TimelineKind::Color, slot, sw, end);
                });
            if (const json* evs = member(*it, "events", json::value_t::array, where))
                event_keys(*anim, *evs, where, end);
            // A given duration wins even when it is shorter than the last key's time; otherwise
            // the animation ends at its last key.
            anim->duration_ = it->contains("duration") ? number(*it, "duration", end, where) : end;
            if (anim->duration_ < 0)
                problem(where, "duration must not be negative");
            for (const auto& tl : anim->timelines_) anim->properties_.push_back(tl.property());
            // Sorted for the binary search in Animation::drives().
            std::sort(anim->properties_.begin(), anim->properties_.end());
            data_->animations_.push_back(std::move(anim));
        }
    }

    // Calls `each(index, json, where)` for every member of the object `key` of `owner` that names
    // a bone (`what` "bone") or a slot ("slot") of the skeleton.
    template <class Each>
    void per_target(const json& owner, const char* key, const std::string& where, const char* what,
                    Each each) {
        // An absent section is fine and calls nothing.
        const json* map = member(owner, key, json::value_t::object, where);
        if (!map)
            return;
        const bool bones = std::string_view(what) == "bone";
        for (auto t = map->begin(); t != map->end(); ++t) {
            const std::string twhere = where + "." + key + "." + t.key();
            // Stays negative when the name is unknown. That is reported and the member skipped, so
            // `each` receives only valid indices and JSON objects.
            int index = -1;
            if (bones && data_->find_bone(t.key()))
                index = data_->find_bone(t.key())->index;
            else if (!bones && data_->find_slot(t.key()))
                index = data_->find_slot(t.key())->index;
            if (index < 0) {
                problem(twhere, std::string(what) + " \"" + t.key() + "\" is not defined");
                continue;
            }
            if (!t->is_object()) {
                problem(twhere, "must be an object");
                continue;
            }
            each(index, *t, twhere);
        }
    }

    // The first key has nothing before it, so `previous` is ignored then. Equal times are rejected
    // too: 0, 0.5, 0.5 fails at the third key, because sample() divides by the gap between keys. A
    // bad time is still returned so that the remaining keys can be checked.
    float key_time(const json& key, const std::string& where, float previous, bool first) {
        const float t = number(key, "time", 0, where);
        if (t < 0)
            problem(where, "time must not be negative");
        else if (!first && t <= previous)
            problem(where, "keys must be in increasing time");
        return t;
    }

    Curve curve(const json& key, const std::string& where) {
        const auto it = key.find("curve");
        // A key without a curve is linear, the state a default Curve has.
        if (it == key.end() || (it->is_string() && *it == "linear"))
            return {};
        if (it->is_string() && *it == "stepped") {
            Curve c;
            c.type = CurveType::Stepped;
            return c;
        }
        // Size and element types are checked first, since get<float>() on a non-number throws.
        if (it->is_array() && it->size() == 4 &&
            std::all_of(it->begin(), it->end(), [](const json& v) { return v.is_number(); })) {
            const float cx1 = (*it)[0].get<float>(), cx2 = (*it)[2].get<float>();
            // Only x is limited, to keep it from running backwards along the curve. The y values
            // are free, so easing may overshoot: a fraction of 1.1 between 0 and 100 gives 110.
            if (cx1 < 0 || cx1 > 1 || cx2 < 0 || cx2 > 1) {
                problem(where + ".curve", "bezier x values must lie in 0..1");
                return {};
            }
            return Curve::bezier(cx1, (*it)[1].get<float>(), cx2, (*it)[3].get<float>());
        }
        problem(where + ".curve", "must be \"linear\", \"stepped\" or [cx1, cy1, cx2, cy2]");
        return {};
    }

    // Reads one timeline, keeping times, curves and the values or names in step, one entry of each
    // per key. The timeline is added to the animation only after every key has been read, so a key
    // that is not an object drops all of it.
    void timeline(Animation& anim, const json& owner, const char* key, TimelineKind kind,
                  int target, const std::string& where, float& end) {
        const json* keys = member(owner, key, json::value_t::array, where);
        if (!keys)
            return;
        const std::string twhere = where + "." + key;
        if (keys->empty()) {
            problem(twhere, "a timeline needs at least one key");
            return;
        }
        Timeline tl;
        tl.kind = kind;
        tl.target = target;
        for (std::size_t i = 0; i < keys->size(); ++i) {
            const json& k = (*keys)[i];
            const std::string kwhere = twhere + "[" + std::to_string(i) + "]";
            if (!k.is_object()) {
                problem(kwhere, "must be an object");
                return;
            }
            const float t = key_time(k, kwhere, tl.times.empty() ? 0 : tl.times.back(), i == 0);
            tl.times.push_back(t);
            // Raised for each key, so the duration can be derived even if the keys are out of
            // order and a problem is pending.
            end = std::max(end, t);
            switch (kind) {
                case TimelineKind::Translate:
                case TimelineKind::Scale: {
                    known_keys(k, kwhere, {"time", "x", "y", "curve"});
                    // A scale left out means 1, so a key with only "x": 2 stretches one axis and
                    // does not flatten the other.
                    const float fallback = kind == TimelineKind::Scale ? 1.0f : 0.0f;
                    tl.values.push_back(number(k, "x", fallback, kwhere));
                    tl.values.push_back(number(k, "y", fallback, kwhere));
                    break;
                }
                case TimelineKind::Rotate:
                    known_keys(k, kwhere, {"time", "angle", "curve"});
                    tl.values.push_back(number(k, "angle", 0, kwhere));
                    break;
                case TimelineKind::Color: {
                    known_keys(k, kwhere, {"time", "color", "curve"});
                    const Color c = color(k, "color", Color::white(), kwhere);
                    // Four floats in the order r, g, b, a, matching the width() of a colour
                    // timeline.
                    tl.values.insert(tl.values.end(), {c.r, c.g, c.b, c.a});
                    break;
                }
                case TimelineKind::Attachment: {
                    known_keys(k, kwhere, {"time", "name"});
                    const auto n = k.find("name");
                    if (n == k.end() || n->is_null()) {
                        // An absent or null name is a real key that empties the slot.
                        tl.names.emplace_back(std::nullopt);
                    } else if (n->is_string()) {
                        tl.names.emplace_back(n->get<std::string>());
                    } else {
                        problem(kwhere + ".name", "must be a string or null");
                        // The placeholder keeps `names` as long as `times` while the other keys
                        // are checked.
                        tl.names.emplace_back(std::nullopt);
                    }
                    break;
                }
            }
            // Attachments switch at their key and cannot be blended. They still get a default
            // curve, so `curves` has one entry per key for every kind.
            tl.curves.push_back(kind == TimelineKind::Attachment ? Curve{} : curve(k, kwhere));
        }
        anim.timelines_.push_back(std::move(tl));
    }

    // Unlike timeline keys, events may be listed in any order and may share a time.
    void event_keys(Animation& anim, const json& list, const std::string& where, float& end) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const json& k = list[i];
            const std::string kwhere = where + ".events[" + std::to_string(i) + "]";
            if (!k.is_object()) {
                problem(kwhere, "must be an object");
                continue;
            }
            known_keys(k, kwhere, {"time", "name", "int", "float", "string"});
            EventKey key;
            key.time = number(k, "time", 0, kwhere);
            if (key.time < 0)
                problem(kwhere, "time must not be negative");
            const std::string name = text(k, "name", "", kwhere);
            key.data = data_->find_event(name);
            if (!key.data) {
                problem(kwhere, "event \"" + name + "\" is not declared in \"events\"");
                // Skipped at this point because the fallbacks below are read through key.data,
                // which is null here.
                continue;
            }
            // Fields the key leaves out take the declared event's values: one declared with int 3
            // is stored with 3 unless the key gives its own.
            key.int_value =
                static_cast<int>(number(k, "int", static_cast<float>(key.data->int_value), kwhere));
            key.float_value = number(k, "float", key.data->float_value, kwhere);
            key.string_value = text(k, "string", key.data->string_value, kwhere);
            end = std::max(end, key.time);
            anim.events_.push_back(std::move(key));
        }
        // Orders the events by time, and being stable keeps list order for equal times: a at 1.0,
        // b at 0.5, c at 1.0 becomes b, a, c.
        std::stable_sort(anim.events_.begin(), anim.events_.end(),
                         [](const EventKey& a, const EventKey& b) { return a.time < b.time; });
    }

    // Not owned; the resolver must outlive the builder.
    const SkeletonSpriteResolver* sprites_;
};

std::shared_ptr<const SkeletonData> SkeletonData::from_json(const json& document, std::string name,
                                                            const SkeletonSpriteResolver& sprites,
                                                            std::string* error) {
    // `name` is copied, not moved, because the error text below needs it again.
    SkeletonDataBuilder builder(name, &sprites);
    builder.build(document);
    // Any problem rejects the whole skeleton, so half-built data never reaches a caller. Three
    // problems are logged as the first one plus "(and 2 more)".
    if (!builder.problems.empty()) {
        std::string all = "skeleton \"" + name + "\" is not valid: " + builder.problems.front();
        if (builder.problems.size() > 1)
            all += " (and " + std::to_string(builder.problems.size() - 1) + " more)";
        Log::error(all);
        // `error` may be null, in which case the message goes to the log alone.
        if (error)
            *error = all;
        return nullptr;
    }
    return builder.data_;
}

std::shared_ptr<const SkeletonData> SkeletonData::parse(std::string_view json_text,
                                                        std::string name,
                                                        const SkeletonSpriteResolver& sprites,
                                                        std::string* error) {
    // With exceptions off, malformed text yields a discarded value instead of a throw, so syntax
    // errors are reported the same way as invalid content: logged, copied to `error`, and null
    // returned.
    json doc = json::parse(json_text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded()) {
        const std::string e = "skeleton \"" + name + "\" is not valid JSON";
        Log::error(e);
        if (error)
            *error = e;
        return nullptr;
    }
    return from_json(doc, std::move(name), sprites, error);
}

SkeletonCheck validate_skeleton_json(const json& document) {
    // Runs the same checks as loading but without a resolver, so no sprite is loaded and no
    // missing sprite is logged. The data built along the way is thrown away.
    SkeletonDataBuilder builder("", nullptr);
    builder.build(document);
    SkeletonCheck check;
    check.problems = std::move(builder.problems);
    // The set removes repeated names and sorts them, so the list does not depend on the order of
    // the skins.
    std::set<std::string> unique(builder.sprite_names.begin(), builder.sprite_names.end());
    check.sprite_names.assign(unique.begin(), unique.end());
    return check;
}

}  // namespace pelumo
