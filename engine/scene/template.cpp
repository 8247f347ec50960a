/*
 * Turns JSON documents into detached SceneObject trees and live trees back into JSON. Building
 * takes two passes: build_node creates objects and lets components read their properties through a
 * TemplateReader, while references to other objects are queued; build_object then resolves the
 * queue once the whole tree exists. A BuildContext passed down through the build carries the error
 * list, the sprite sources and the check_only switch. Template::from_json makes a trial build and
 * discards the tree, so a malformed document is refused before a Template exists. The free
 * instantiate copies a live object by serializing and rebuilding it, with a side table of sprite
 * pointers next to the JSON.
 */
#include "engine/scene/template.h"

#include "engine/core/log.h"
#include "engine/scene/component_registry.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"

namespace pelumo {

using nlohmann::json;

namespace {

// Marks the companion key that holds indices into the copied sprite table: a sprite under "icon"
// has its index under "icon@copied". Component property names must not end this way, or the two
// would collide.
constexpr const char* kCopiedSuffix = "@copied";

// Leaves `out` untouched on failure, which lets callers keep their default after a bad value.
// Whole numbers are accepted too, so [1, 2.5] is valid and [1] or [1, 2, 3] is not.
bool read_vec2(const json& v, Vec2& out) {
    if (!v.is_array() || v.size() != 2 || !v[0].is_number() || !v[1].is_number())
        return false;
    out = {v[0].get<float>(), v[1].get<float>()};
    return true;
}

json vec2_json(Vec2 v) {
    return json::array({v.x, v.y});
}

// `owner` is the object the path starts from. The raw pointer stays valid while the tree is
// assembled, because moving a unique_ptr into its parent does not move the object itself.
struct PendingBind {
    SceneObject* owner;
    TemplateReader::PendingBind bind;
};

std::unique_ptr<SceneObject> build_node(const json& node, const std::string& parent_path,
                                        BuildContext& ctx, std::vector<PendingBind>& binds) {
    if (!node.is_object()) {
        ctx.errors.push_back((parent_path.empty() ? std::string("root") : parent_path) +
                             ": an object must be a JSON object");
        return nullptr;
    }
    const auto name_it = node.find("name");
    if (name_it == node.end() || !name_it->is_string()) {
        // With no name to show, the node appears as "root" or as its parent's path plus "/?", for
        // instance "UI/?".
        ctx.errors.push_back((parent_path.empty() ? std::string("root") : parent_path + "/?") +
                             ": \"name\" must be a string");
        return nullptr;
    }
    const std::string name = name_it->get<std::string>();
    // This path labels errors and warnings: below "UI", a node named "Logo" reports as "UI/Logo".
    const std::string where = parent_path.empty() ? name : parent_path + "/" + name;
    auto object = SceneObject::create(name);
    bool ok = true;
    auto fail = [&](const std::string& problem) {
        ctx.errors.push_back(where + ": " + problem);
        ok = false;
    };

    if (const auto it = node.find("active"); it != node.end()) {
        if (it->is_boolean()) {
            object->set_active(it->get<bool>());
        } else {
            fail("\"active\" must be true or false");
        }
    }
    if (const auto it = node.find("rect"); it != node.end()) {
        if (!it->is_object()) {
            fail("\"rect\" must be an object");
        } else {
            RectTransform& r = object->rect();
            // Applies one optional two-number key through a setter of RectTransform. A missing key
            // leaves the rectangle's own default; a bad value fails the node but still lets the
            // other keys be checked.
            auto vec = [&](const char* key, auto setter) {
                if (const auto f = it->find(key); f != it->end()) {
                    Vec2 v;
                    if (read_vec2(*f, v)) {
                        (r.*setter)(v);
                    } else {
                        fail(std::string("rect.") + key + " must be two numbers");
                    }
                }
            };
            vec("anchorMin", &RectTransform::set_anchor_min);
            vec("anchorMax", &RectTransform::set_anchor_max);
            vec("pivot", &RectTransform::set_pivot);
            vec("pos", &RectTransform::set_anchored_position);
            vec("size", &RectTransform::set_size_delta);
            vec("scale", &RectTransform::set_scale);
            if (const auto f = it->find("rot"); f != it->end()) {
                if (f->is_number()) {
                    r.set_rotation(f->get<float>());
                } else {
                    fail("rect.rot must be a number");
                }
            }
        }
    }
    if (const auto it = node.find("components"); it != node.end()) {
        if (!it->is_array()) {
            fail("\"components\" must be an array");
        } else {
            for (const json& cj : *it) {
                // Looks for "type" only in an object, so a stray number or string in the list ends
                // in the error below, not in a lookup on the wrong kind of value.
                const auto type_it = cj.is_object() ? cj.find("type") : cj.end();
                if (!cj.is_object() || type_it == cj.end() || !type_it->is_string()) {
                    fail("a component needs a \"type\" string");
                    continue;
                }
                const std::string type = type_it->get<std::string>();
                auto component = ComponentRegistry::global().create(type);
                if (!component) {
                    fail("unknown component type \"" + type + "\"");
                    continue;
                }
                TemplateReader reader(cj, where + ": " + type, ctx);
                // The enabled flag is set before read() and before attaching, so the component
                // already has its final state when the object receives it. "enabled" and "type"
                // share the JSON object with the component's own properties, so a component must
                // not use these two names itself.
                if (const auto en = cj.find("enabled"); en != cj.end()) {
                    if (en->is_boolean()) {
                        component->set_enabled(en->get<bool>());
                    } else {
                        reader.fail("\"enabled\" must be true or false");
                    }
                }
                component->read(reader);
                // The reader gathers its own errors while the component reads; they have to be
                // moved over here, or a bad property would pass unnoticed and the node would count
                // as built.
                for (const auto& e : reader.errors()) {
                    ctx.errors.push_back(e);
                    ok = false;
                }
                Component* raw = object->attach_component(std::move(component));
                (void)raw;
                // Paths can't be followed yet, since siblings and parents of this object may not
                // be attached. If this node fails later, the stored owner pointer dangles, but the
                // failure climbs to the root and build_object returns before it looks at the
                // queue.
                for (auto& b : reader.pending()) binds.push_back({object.get(), std::move(b)});
            }
        }
    }
    if (const auto it = node.find("children"); it != node.end()) {
        if (!it->is_array()) {
            fail("\"children\" must be an array");
        } else {
            for (const json& child : *it) {
                auto built = build_node(child, where, ctx, binds);
                if (!built) {
                    ok = false;
                    continue;
                }
                // Children are appended in document order, which keeps the sibling order and with
                // it the drawing order.
                object->add_child(std::move(built));
            }
        }
    }
    // The check comes last so that errors in components and children are collected even when an
    // earlier key was already wrong.
    if (!ok)
        return nullptr;
    return object;
}

}  // namespace

// --- reader

TemplateReader::TemplateReader(const json& properties, std::string where, BuildContext& context)
    : props_(properties), where_(std::move(where)), context_(context) {}

// True for a key whose value is null as well; most getters then report such a value as an error,
// while get_object treats it as absent.
bool TemplateReader::has(std::string_view key) const {
    return props_.is_object() && props_.contains(key);
}

// Null means the key is absent. The getters rely on this to leave `out` alone, so a component's
// defaults stand for whatever the document omits. The pointer refers into the document and lives
// no longer than it.
const json* TemplateReader::raw(std::string_view key) const {
    if (!props_.is_object())
        return nullptr;
    const auto it = props_.find(key);
    return it == props_.end() ? nullptr : &*it;
}

// Callers start the text with the key, so where_ "UI/Logo: T" and "size must be two numbers" join
// as "UI/Logo: T.size must be two numbers".
void TemplateReader::fail(std::string problem) {
    errors_.push_back(where_ + "." + problem);
}

void TemplateReader::get(std::string_view key, bool& out) {
    if (const json* v = raw(key)) {
        if (v->is_boolean()) {
            out = v->get<bool>();
        } else {
            fail(std::string(key) + " must be true or false");
        }
    }
}

void TemplateReader::get(std::string_view key, int& out) {
    if (const json* v = raw(key)) {
        // Stricter than the float getter: 3 is accepted here but 3.0 is not, whereas a float
        // property takes both.
        if (v->is_number_integer()) {
            out = v->get<int>();
        } else {
            fail(std::string(key) + " must be a whole number");
        }
    }
}

void TemplateReader::get(std::string_view key, float& out) {
    if (const json* v = raw(key)) {
        if (v->is_number()) {
            out = v->get<float>();
        } else {
            fail(std::string(key) + " must be a number");
        }
    }
}

void TemplateReader::get(std::string_view key, std::string& out) {
    if (const json* v = raw(key)) {
        if (v->is_string()) {
            out = v->get<std::string>();
        } else {
            fail(std::string(key) + " must be a string");
        }
    }
}

void TemplateReader::get(std::string_view key, Vec2& out) {
    if (const json* v = raw(key)) {
        if (!read_vec2(*v, out))
            fail(std::string(key) + " must be two numbers");
    }
}

void TemplateReader::get(std::string_view key, Color& out) {
    if (const json* v = raw(key)) {
        // Stays empty for a non-string value and for text that from_hex rejects, so both cases
        // share one error message.
        std::optional<Color> c;
        if (v->is_string())
            c = Color::from_hex(v->get<std::string>());
        if (c) {
            out = *c;
        } else {
            fail(std::string(key) + " must be a colour \"#rrggbb\" or \"#rrggbbaa\"");
        }
    }
}

// Stores the position of the matching name: with names {"a", "b", "c"}, "b" gives 1. The order of
// `names` must therefore match the values of the enum behind `out`, and the match is
// case-sensitive. A value of another type and an unknown name both get the list of allowed names.
void TemplateReader::get_enum(std::string_view key, int& out,
                              std::span<const std::string_view> names) {
    if (const json* v = raw(key)) {
        if (v->is_string()) {
            const std::string s = v->get<std::string>();
            for (std::size_t i = 0; i < names.size(); ++i) {
                if (names[i] == s) {
                    out = static_cast<int>(i);
                    return;
                }
            }
        }
        std::string allowed;
        for (auto n : names) allowed += (allowed.empty() ? "" : ", ") + std::string(n);
        fail(std::string(key) + " must be one of " + allowed);
    }
}

void TemplateReader::get_sprite(std::string_view key, std::shared_ptr<Sprite>& out,
                                std::string& name_out) {
    const json* v = raw(key);
    if (!v)
        return;
    if (!v->is_string()) {
        fail(std::string(key) + " must be a sprite name");
        return;
    }
    // From here on the old sprite is gone and the name is kept even if no sprite turns up, so
    // writing the component out again still yields the name.
    name_out = v->get<std::string>();
    out.reset();
    // When copying a live object the sprite comes from the table by index, not by name, so sprites
    // that no resolver knows survive as well. The return also covers an empty table entry: a
    // sprite that was missing in the original stays missing in the copy, with no lookup and no
    // warning.
    if (context_.copied_sprites) {
        if (const json* idx = raw(std::string(key) + kCopiedSuffix)) {
            const auto i = idx->get<std::size_t>();
            if (i < context_.copied_sprites->size())
                out = (*context_.copied_sprites)[i];
            return;
        }
    }
    // A trial build stops after checking the type and storing the name, so validating a template
    // neither loads sprites nor warns about them.
    if (name_out.empty() || context_.check_only)
        return;
    if (context_.sprites && *context_.sprites)
        out = (*context_.sprites)(name_out);
    // A missing sprite is a warning and not an error: it isn't added to errors_, so the tree is
    // still built.
    if (!out) {
        Log::warn("Template \"" + context_.template_name + "\": " + where_ + ": sprite \"" +
                  name_out + "\" not found; the image stays empty");
    }
}

void TemplateReader::get_sprites(std::string_view key, std::vector<std::shared_ptr<Sprite>>& out,
                                 std::vector<std::string>& names_out) {
    const json* v = raw(key);
    if (!v)
        return;
    if (!v->is_array()) {
        fail(std::string(key) + " must be a list of sprite names");
        return;
    }
    // The whole list is checked before anything is cleared, so one bad item leaves both output
    // vectors as they were.
    for (const json& item : *v) {
        if (!item.is_string()) {
            fail(std::string(key) + " must be a list of sprite names");
            return;
        }
    }
    out.clear();
    names_out.clear();
    const json* copied = context_.copied_sprites ? raw(std::string(key) + kCopiedSuffix) : nullptr;
    // Both vectors grow together, one entry per item, with a null sprite where none was found.
    // Index i thus means the same frame in both, and missing frames don't shift the later ones.
    for (std::size_t i = 0; i < v->size(); ++i) {
        const std::string name = (*v)[i].get<std::string>();
        std::shared_ptr<Sprite> sprite;
        if (copied && copied->is_array() && i < copied->size()) {
            const auto k = (*copied)[i].get<std::size_t>();
            if (k < context_.copied_sprites->size())
                sprite = (*context_.copied_sprites)[k];
        } else if (!name.empty() && !context_.check_only) {
            if (context_.sprites && *context_.sprites)
                sprite = (*context_.sprites)(name);
            if (!sprite)
                Log::warn("Template \"" + context_.template_name + "\": " + where_ + ": sprite \"" +
                          name + "\" not found; that frame stays empty");
        }
        names_out.push_back(name);
        out.push_back(std::move(sprite));
    }
}

// Queues the path for build_object instead of resolving it. `bind` runs after read() has returned,
// so whatever it captures must live until the build ends. It is not called for an absent or null
// key nor in a trial build, and it gets null when the path leads nowhere.
void TemplateReader::get_object(std::string_view key, std::function<void(SceneObject*)> bind) {
    const json* v = raw(key);
    if (!v || v->is_null())
        return;
    if (!v->is_string()) {
        fail(std::string(key) + " must be a relative path");
        return;
    }
    pending_.push_back({v->get<std::string>(), std::move(bind), where_ + "." + std::string(key)});
}

// --- writer

void TemplateWriter::set(std::string_view key, bool v) {
    out_[std::string(key)] = v;
}
void TemplateWriter::set(std::string_view key, int v) {
    out_[std::string(key)] = v;
}
void TemplateWriter::set(std::string_view key, float v) {
    out_[std::string(key)] = v;
}
void TemplateWriter::set(std::string_view key, const std::string& v) {
    out_[std::string(key)] = v;
}
void TemplateWriter::set(std::string_view key, Vec2 v) {
    out_[std::string(key)] = vec2_json(v);
}
void TemplateWriter::set(std::string_view key, Color v) {
    out_[std::string(key)] = v.to_hex();
}
void TemplateWriter::set_enum(std::string_view key, int v,
                              std::span<const std::string_view> names) {
    // A value outside `names` writes no key, so the reader keeps its default instead of failing on
    // an unknown name.
    if (v >= 0 && static_cast<std::size_t>(v) < names.size()) {
        out_[std::string(key)] = std::string(names[static_cast<std::size_t>(v)]);
    }
}
void TemplateWriter::set_object(std::string_view key, const SceneObject* target) {
    if (!target)
        return;
    // A target in a different tree has no relative path, and the key is then left out.
    if (auto path = owner_.relative_path_to(target))
        out_[std::string(key)] = *path;
}
void TemplateWriter::set_sprite(std::string_view key, const std::shared_ptr<Sprite>& sprite,
                                const std::string& name) {
    // Nothing to record when both are missing. A name without a sprite is still written, as is a
    // sprite without a name, which a copy can recover through its index.
    if (!sprite && name.empty())
        return;
    out_[std::string(key)] = name;
    if (copied_sprites_) {
        // The size is taken before the push, so it is the index of the new entry: with two sprites
        // in the table, 2 is written and the sprite lands at [2]. Swapping the two lines would
        // make every index one too high.
        out_[std::string(key) + kCopiedSuffix] = copied_sprites_->size();
        copied_sprites_->push_back(sprite);
    }
}

void TemplateWriter::set_sprites(std::string_view key,
                                 const std::vector<std::shared_ptr<Sprite>>& sprites,
                                 const std::vector<std::string>& names) {
    json list = json::array();
    json copied = json::array();
    for (std::size_t i = 0; i < sprites.size(); ++i) {
        // The sprite count decides the length: missing names become empty strings and surplus
        // names are dropped. With three sprites already in the table, a list of two writes the
        // indices [3, 4].
        list.push_back(i < names.size() ? names[i] : std::string());
        if (copied_sprites_) {
            copied.push_back(copied_sprites_->size());
            copied_sprites_->push_back(sprites[i]);
        }
    }
    out_[std::string(key)] = std::move(list);
    if (copied_sprites_)
        out_[std::string(key) + kCopiedSuffix] = std::move(copied);
}

// --- trees

json serialize_object(const SceneObject& object, std::vector<std::shared_ptr<Sprite>>* copied) {
    json j;
    j["name"] = object.name();
    // Uses the object's own flag, not the one in the hierarchy; otherwise a copy taken below an
    // inactive parent would stay inactive under an active one.
    j["active"] = object.active_self();
    const RectTransform& r = object.rect();
    j["rect"] = {
        {"anchorMin", vec2_json(r.anchor_min())}, {"anchorMax", vec2_json(r.anchor_max())},
        {"pivot", vec2_json(r.pivot())},          {"pos", vec2_json(r.anchored_position())},
        {"size", vec2_json(r.size_delta())},      {"rot", r.rotation()},
        {"scale", vec2_json(r.scale())}};
    json comps = json::array();
    for (const auto& c : object.components()) {
        // Destroyed components can still be in the list, and children marked for destruction stay
        // in the tree until the frame ends; both are skipped so a copy doesn't revive them. The
        // root passed in is not tested.
        if (c->destroyed())
            continue;
        json cj;
        cj["type"] = std::string(c->type_name());
        if (!c->enabled())
            cj["enabled"] = false;
        TemplateWriter writer(cj, object, copied);
        // The writer fills cj in place, so cj may be moved into the list only after write() has
        // returned.
        c->write(writer);
        comps.push_back(std::move(cj));
    }
    if (!comps.empty())
        j["components"] = std::move(comps);
    json kids = json::array();
    for (const auto& k : object.children()) {
        if (k->destroy_pending())
            continue;
        kids.push_back(serialize_object(*k, copied));
    }
    if (!kids.empty())
        j["children"] = std::move(kids);
    return j;
}

// Returns a detached tree owned by the caller, or null with the reasons in ctx.errors. The tree is
// in no scene while paths are resolved, so ".." can't climb above its root and references reach
// only objects inside it.
std::unique_ptr<SceneObject> build_object(const json& node, BuildContext& ctx) {
    std::vector<PendingBind> binds;
    auto root = build_node(node, "", ctx, binds);
    if (!root)
        return nullptr;
    for (auto& b : binds) {
        SceneObject* target = b.owner->find(b.bind.path);
        // "." stands for the owner itself and replaces whatever find() made of it.
        if (b.bind.path == ".")
            target = b.owner;
        if (!target && !ctx.check_only) {
            Log::warn("Template \"" + ctx.template_name + "\": " + b.bind.where + ": \"" +
                      b.bind.path + "\" leads to no object");
        }
        // Binding happens even with a null target, so the component learns that its reference is
        // empty. A trial build skips it because its tree is about to be thrown away.
        if (!ctx.check_only)
            b.bind.bind(target);
    }
    return root;
}

// --- Template

Template::Template(json document, std::string name, SpriteResolver sprites)
    : document_(std::move(document)), name_(std::move(name)), sprites_(std::move(sprites)) {}

std::shared_ptr<Template> Template::parse(std::string_view json_text, std::string name,
                                          SpriteResolver sprites) {
    json document;
    try {
        // Parsing works on the iterator range, so the text needs no terminating zero.
        document = json::parse(json_text.begin(), json_text.end());
    } catch (const json::exception& e) {  // also numbers too large to hold
        Log::error("Template \"" + name + "\" is malformed: bad JSON: " + e.what());
        return nullptr;
    }
    return from_json(std::move(document), std::move(name), std::move(sprites));
}

std::shared_ptr<Template> Template::parse(std::span<const std::byte> bytes, std::string name,
                                          SpriteResolver sprites) {
    // Views the bytes without copying them; they have to stay alive only for the duration of this
    // call.
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return parse(text, std::move(name), std::move(sprites));
}

std::shared_ptr<Template> Template::from_json(json document, std::string name,
                                              SpriteResolver sprites) {
    BuildContext ctx;
    ctx.template_name = name;
    ctx.check_only = true;
    // The trial tree is destroyed as soon as the condition is evaluated; what counts is whether it
    // could be built. Components are really created and read here, so their constructors and
    // read() must cope with a tree that never enters a scene.
    if (!build_object(document, ctx)) {
        for (const auto& e : ctx.errors) Log::error("Template \"" + name + "\" is malformed: " + e);
        if (ctx.errors.empty())
            Log::error("Template \"" + name + "\" is malformed");
        return nullptr;
    }
    // The document and name are moved only now, since the trial build and the error messages above
    // still use them.
    return std::shared_ptr<Template>(
        new Template(std::move(document), std::move(name), std::move(sprites)));
}

// Takes a snapshot, so later changes to `root` don't affect the template. Sprites are kept by name
// only and there is no resolver, so build() leaves named sprites empty and warns about them.
std::shared_ptr<Template> Template::capture(const SceneObject& root, std::string name) {
    if (name.empty())
        name = root.name();
    return std::shared_ptr<Template>(new Template(serialize_object(root), std::move(name), {}));
}

// Each call builds a separate tree from the stored document and asks the resolver for its sprites
// again.
std::unique_ptr<SceneObject> Template::build() const {
    BuildContext ctx;
    ctx.template_name = name_;
    ctx.sprites = &sprites_;
    auto root = build_object(document_, ctx);
    if (!root) {
        for (const auto& e : ctx.errors)
            Log::error("Template \"" + name_ + "\" is malformed: " + e);
    }
    return root;
}

SceneObject* Template::instantiate(Scene& scene, SceneObject* parent) const {
    // Builds fully before touching the scene, so a failed build adds nothing to it.
    auto root = build();
    if (!root)
        return nullptr;
    return scene.add(std::move(root), parent);
}

SceneObject* instantiate(const SceneObject& original, SceneObject* parent) {
    // The parent decides the scene when there is one, so a detached parent ends in the error below
    // even if the original is in a scene.
    Scene* scene = parent ? parent->scene() : original.scene();
    if (!scene) {
        Log::error("instantiate: \"" + original.name() + "\" has no scene to copy into");
        return nullptr;
    }
    // The context keeps a pointer to this table, so it must outlive build_object. The copy shares
    // the original's Sprite objects and does not duplicate them.
    std::vector<std::shared_ptr<Sprite>> sprites;
    // The snapshot is complete before the copy joins the scene, so `parent` may be the original or
    // an object below it without the copy containing itself.
    const json doc = serialize_object(original, &sprites);
    BuildContext ctx;
    ctx.template_name = original.name();
    ctx.copied_sprites = &sprites;
    auto copy = build_object(doc, ctx);
    if (!copy) {
        for (const auto& e : ctx.errors)
            Log::error("instantiate \"" + original.name() + "\": " + e);
        return nullptr;
    }
    return scene->add(std::move(copy), parent);
}

}  // namespace pelumo
