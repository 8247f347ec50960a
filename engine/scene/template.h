// Templates: a scene-object tree as one JSON document, copied into the scene as often as needed.
//
//   { "name": "Panel", "active": true,
//     "rect": { "anchorMin": [0,0], "anchorMax": [1,1], "pivot": [0.5,0.5], "pos": [0,0],
//               "size": [0,0], "rot": 0, "scale": [1,1] },
//     "components": [ { "type": "Image", "sprite": "bg", "color": "#ffffffff" } ],
//     "children": [ ... ] }
//
// Every field but "name" may be left out (defaults: active, centred 100 x 100 rectangle, no
// components, no children). Sprites are named by asset name and resolved through the sprite
// resolver the asset system supplies; references between components of one template are
// relative paths and are bound again in every copy. A template that does not parse or does not
// build (bad JSON, unknown component type, wrong property type) logs a line naming the template
// and the problem, and gives no object.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/geometry.h"
#include "engine/gfx/texture.h"
#include "engine/scene/ref.h"

namespace pelumo {

class SceneObject;
class Scene;
class Component;

// Finds a sprite by asset name ("atlas:sprite" names a sprite of an atlas); null when unknown.
using SpriteResolver = std::function<std::shared_ptr<Sprite>(const std::string& name)>;

// Reads one component's properties from its JSON object. Getters leave the value alone when the
// key is absent and record an error when it has the wrong type.
// How a tree is being built: from a template (sprites by name through the resolver), from a
// live copy (sprites taken over as they are), or only checked (nothing resolved).
struct BuildContext {
    std::string template_name;
    const SpriteResolver* sprites = nullptr;
    const std::vector<std::shared_ptr<Sprite>>* copied_sprites = nullptr;
    bool check_only = false;
    std::vector<std::string> errors;
};

class TemplateReader {
public:
    TemplateReader(const nlohmann::json& properties, std::string where, BuildContext& context);

    bool has(std::string_view key) const;
    void get(std::string_view key, bool& out);
    void get(std::string_view key, int& out);
    void get(std::string_view key, float& out);
    void get(std::string_view key, std::string& out);
    void get(std::string_view key, Vec2& out);
    void get(std::string_view key, Color& out);  // "#rrggbb" / "#rrggbbaa"
    // An enumeration written as one of `names`; the index into `names`.
    void get_enum(std::string_view key, int& out, std::span<const std::string_view> names);
    // A sprite by asset name: `name_out` gets the name, `out` the resolved sprite (null with a
    // warning when the resolver does not know it).
    void get_sprite(std::string_view key, std::shared_ptr<Sprite>& out, std::string& name_out);
    // A list of sprites by asset name (an array of names), resolved one by one as above.
    void get_sprites(std::string_view key, std::vector<std::shared_ptr<Sprite>>& out,
                     std::vector<std::string>& names_out);
    // A reference to another object of the same copy, written as a relative path; bound once the
    // whole copy exists (`bind` receives null, with a warning, when the path leads nowhere).
    void get_object(std::string_view key, std::function<void(SceneObject*)> bind);
    // The raw value for properties of other shapes (null when absent).
    const nlohmann::json* raw(std::string_view key) const;
    void fail(std::string problem);

    bool ok() const { return errors_.empty(); }
    const std::vector<std::string>& errors() const { return errors_; }

    struct PendingBind {
        std::string path;
        std::function<void(SceneObject*)> bind;
        std::string where;
    };
    std::vector<PendingBind>& pending() { return pending_; }

private:
    const nlohmann::json* lookup(std::string_view key, nlohmann::json::value_t expect,
                                 const char* type_name);
    const nlohmann::json& props_;
    std::string where_;
    BuildContext& context_;
    std::vector<std::string> errors_;
    std::vector<PendingBind> pending_;
};

// Writes one component's properties into its JSON object.
class TemplateWriter {
public:
    // With `copied_sprites` (a live copy) sprites are handed over as they are, not by name.
    TemplateWriter(nlohmann::json& out, const SceneObject& owner,
                   std::vector<std::shared_ptr<Sprite>>* copied_sprites = nullptr)
        : out_(out), owner_(owner), copied_sprites_(copied_sprites) {}
    void set(std::string_view key, bool v);
    void set(std::string_view key, int v);
    void set(std::string_view key, float v);
    void set(std::string_view key, const std::string& v);
    void set(std::string_view key, const char* v) { set(key, std::string(v)); }
    void set(std::string_view key, Vec2 v);
    void set(std::string_view key, Color v);
    void set_enum(std::string_view key, int v, std::span<const std::string_view> names);
    // Writes the relative path from the component's object to `target` (nothing when null or
    // outside the tree).
    void set_object(std::string_view key, const SceneObject* target);
    // A sprite by its asset name (nothing when both are empty).
    void set_sprite(std::string_view key, const std::shared_ptr<Sprite>& sprite,
                    const std::string& name);
    // A list of sprites by asset name; `names` and `sprites` run in step.
    void set_sprites(std::string_view key, const std::vector<std::shared_ptr<Sprite>>& sprites,
                     const std::vector<std::string>& names);
    nlohmann::json& raw() { return out_; }

private:
    nlohmann::json& out_;
    const SceneObject& owner_;
    std::vector<std::shared_ptr<Sprite>>* copied_sprites_;
};

class Template {
public:
    // Parses and checks a template; null (with a log line naming `name` and the problem) when
    // it is malformed. `sprites` resolves sprite names in every copy (may be empty).
    static std::shared_ptr<Template> parse(std::string_view json_text, std::string name,
                                           SpriteResolver sprites = {});
    // The same for the bytes of a template file (UTF-8 JSON).
    static std::shared_ptr<Template> parse(std::span<const std::byte> bytes, std::string name,
                                           SpriteResolver sprites = {});
    static std::shared_ptr<Template> from_json(nlohmann::json document, std::string name,
                                               SpriteResolver sprites = {});
    // The template of a live subtree (its current state, components' properties included).
    static std::shared_ptr<Template> capture(const SceneObject& root, std::string name = {});

    const std::string& name() const { return name_; }
    const nlohmann::json& document() const { return document_; }
    std::string dump(int indent = 2) const { return document_.dump(indent); }
    void set_sprite_resolver(SpriteResolver sprites) { sprites_ = std::move(sprites); }

    // A detached copy of the tree (not in a scene yet); null when it does not build, with a log
    // line. Its root keeps the template's root name.
    std::unique_ptr<SceneObject> build() const;
    // A copy added to the scene under `parent` (a root when null); null when it does not build.
    SceneObject* instantiate(Scene& scene, SceneObject* parent = nullptr) const;

private:
    Template(nlohmann::json document, std::string name, SpriteResolver sprites);
    nlohmann::json document_;
    std::string name_;
    SpriteResolver sprites_;
};

// Copies a live subtree under `parent` (fresh components with the same properties, references
// inside the subtree bound to the copy). The copy is named like the original, with no suffix.
SceneObject* instantiate(const SceneObject& original, SceneObject* parent);

// The JSON of one object and its subtree, and its reverse (detached; null on an error, with
// the errors in `context.errors`).
nlohmann::json serialize_object(const SceneObject& object,
                                std::vector<std::shared_ptr<Sprite>>* copied_sprites = nullptr);
std::unique_ptr<SceneObject> build_object(const nlohmann::json& node, BuildContext& context);

}  // namespace pelumo
