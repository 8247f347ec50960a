/*
 * Measures objects from the bottom of the tree up and then sizes and places them. The measuring
 * functions combine layout sources with LayoutElement overrides; the vertical group both uses them
 * on its children and is itself a source, which is how nested groups add up. Controllers are
 * rebuilt either through a request to the scene or at once by force_rebuild_layout(). While one
 * rebuilds, its rebuilding_ flag makes its own request() do nothing.
 */
#include "engine/ui/layout.h"

#include <algorithm>
#include <functional>

#include "engine/scene/scene.h"
#include "engine/scene/template.h"

namespace pelumo {

namespace {
// Indexed by the value of child_alignment; rebuild_layout() also relies on this order of three
// rows of three.
constexpr std::string_view kAlignments[] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                            "MiddleLeft", "MiddleCenter", "MiddleRight",
                                            "LowerLeft",  "LowerCenter",  "LowerRight"};
constexpr std::string_view kFits[] = {"Unconstrained", "MinSize", "PreferredSize"};

// A disabled or inactive element counts as none, so its overrides and its ignore flag have no
// effect.
const LayoutElement* element_of(const SceneObject& o) {
    const LayoutElement* e = o.get_component<LayoutElement>();
    return e && e->active_and_enabled() ? e : nullptr;
}

bool in_layout(const SceneObject& o) {
    // Looks at the object's own switch, not at its parents, so children can be measured under an
    // inactive parent.
    if (!o.active_self())
        return false;
    const LayoutElement* e = element_of(o);
    return !(e && e->ignore_layout);
}

// Largest size over the object's layout sources (excluding `skip`); nullopt without any.
std::optional<Vec2> source_size(const SceneObject& o, bool preferred) {
    std::optional<Vec2> out;
    for (const auto& c : o.components()) {
        if (!c->active_and_enabled())
            continue;
        if (auto* s = dynamic_cast<const LayoutSource*>(c.get())) {
            const Vec2 v = preferred ? s->preferred_size() : s->min_size();
            // Each axis takes its own maximum: sources of 100 x 20 and 60 x 50 give 100 x 50.
            out = out ? Vec2{std::max(out->x, v.x), std::max(out->y, v.y)} : v;
        }
    }
    return out;
}
}  // namespace

void LayoutElement::on_enable() {
    request_layout_around(object());
}
void LayoutElement::on_disable() {
    request_layout_around(object());
}

void LayoutElement::write(TemplateWriter& out) const {
    out.set("ignoreLayout", ignore_layout);
    out.set("minWidth", min_width);
    out.set("minHeight", min_height);
    out.set("preferredWidth", preferred_width);
    out.set("preferredHeight", preferred_height);
}

void LayoutElement::read(TemplateReader& in) {
    in.get("ignoreLayout", ignore_layout);
    in.get("minWidth", min_width);
    in.get("minHeight", min_height);
    in.get("preferredWidth", preferred_width);
    in.get("preferredHeight", preferred_height);
}

// Without a source the current size stands in, so a plain object prefers the size it has. An
// override of zero or more replaces its axis, and a negative one means not set. The minimum is
// applied last and wins: a preferred height of 20 with a minimum of 30 gives 30.
Vec2 preferred_size_of(const SceneObject& o) {
    Vec2 size = source_size(o, true).value_or(o.rect().size());
    if (const LayoutElement* e = element_of(o)) {
        if (e->preferred_width >= 0)
            size.x = e->preferred_width;
        if (e->preferred_height >= 0)
            size.y = e->preferred_height;
    }
    const Vec2 m = min_size_of(o);
    return {std::max(size.x, m.x), std::max(size.y, m.y)};
}

Vec2 min_size_of(const SceneObject& o) {
    // Falls back to zero rather than the current size, so an object without sources or overrides
    // can shrink to nothing.
    Vec2 size = source_size(o, false).value_or(Vec2{0, 0});
    if (const LayoutElement* e = element_of(o)) {
        if (e->min_width >= 0)
            size.x = e->min_width;
        if (e->min_height >= 0)
            size.y = e->min_height;
    }
    return size;
}

// Asks the controllers on the object itself, which may fit its size, and on its parent, which may
// place it. Ancestors further up are not asked here. An object outside a scene has nowhere to send
// the request, so nothing happens.
void request_layout_around(SceneObject& object) {
    Scene* scene = object.scene();
    if (!scene)
        return;
    const auto ask = [&](SceneObject* o) {
        if (!o)
            return;
        for (const auto& c : o->components()) {
            if (c->active_and_enabled() && dynamic_cast<LayoutController*>(c.get())) {
                scene->request_layout(c.get());
            }
        }
    };
    ask(&object);
    ask(object.parent());
}

void force_rebuild_layout(SceneObject& root) {
    std::vector<std::pair<std::size_t, LayoutController*>> pieces;
    const std::function<void(SceneObject&, std::size_t)> collect = [&](SceneObject& o,
                                                                       std::size_t depth) {
        for (const auto& c : o.components()) {
            if (auto* l = dynamic_cast<LayoutController*>(c.get()); l && l->active_and_enabled()) {
                pieces.emplace_back(depth, l);
            }
        }
        for (const auto& ch : o.children()) collect(*ch, depth + 1);
    };
    collect(root, 0);
    // Deepest first, so inner sizes are set before the groups around them read them. The stable
    // sort keeps the collected order among controllers of equal depth, such as a group and a
    // fitter on one object.
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    // Fitters may change what groups above them see; two passes settle nested content.
    for (int pass = 0; pass < 2; ++pass) {
        for (auto& [depth, piece] : pieces) piece->rebuild_layout();
    }
}

void LayoutController::request() {
    // Changes made during a rebuild would otherwise ask for another rebuild of the same
    // controller.
    if (rebuilding_ || !active_and_enabled())
        return;
    if (Scene* s = object().scene())
        s->request_layout(this);
}

void LayoutController::on_disable() {
    // The parent and its own parent are asked, since the size they saw for this object may no
    // longer hold.
    if (SceneObject* p = object().parent())
        request_layout_around(*p);
}

// --- vertical layout group

Vec2 VerticalLayoutGroup::preferred_size() const {
    float width = 0, height = 0;
    int count = 0;
    for (const auto& ch : object().children()) {
        if (!in_layout(*ch))
            continue;
        // Measuring a child walks its sources, so it is skipped when neither axis is controlled.
        // An axis that is not controlled counts with the child's current size, the same size
        // rebuild_layout() will leave it.
        const Vec2 p = control_child_height || control_child_width ? preferred_size_of(*ch)
                                                                   : ch->rect().size();
        width = std::max(width, control_child_width ? p.x : ch->rect().size().x);
        height += control_child_height ? p.y : ch->rect().size().y;
        ++count;
    }
    // Spacing lies between children only: three children have two gaps, and one or none has no
    // gap.
    if (count > 1)
        height += spacing * static_cast<float>(count - 1);
    return {width + padding_left + padding_right, height + padding_top + padding_bottom};
}

Vec2 VerticalLayoutGroup::min_size() const {
    float width = 0, height = 0;
    int count = 0;
    for (const auto& ch : object().children()) {
        if (!in_layout(*ch))
            continue;
        // Uses the minimum on both axes whatever the control flags say, unlike preferred_size().
        const Vec2 m = min_size_of(*ch);
        width = std::max(width, m.x);
        height += m.y;
        ++count;
    }
    if (count > 1)
        height += spacing * static_cast<float>(count - 1);
    return {width + padding_left + padding_right, height + padding_top + padding_bottom};
}

void VerticalLayoutGroup::rebuild_layout() {
    rebuilding_ = true;
    const Rect own = rect().rect();
    // Padding larger than the group leaves an inner size of zero instead of a negative one.
    const float inner_w = std::max(0.0f, own.width - padding_left - padding_right);
    const float inner_h = std::max(0.0f, own.height - padding_top - padding_bottom);
    std::vector<SceneObject*> items;
    for (const auto& ch : object().children()) {
        if (in_layout(*ch))
            items.push_back(ch.get());
    }
    // Heights first: preferred (when controlled), extra space shared out when expanding.
    std::vector<Vec2> sizes;
    float total = 0;
    for (SceneObject* ch : items) {
        Vec2 s = ch->rect().size();
        if (control_child_width || control_child_height) {
            const Vec2 p = preferred_size_of(*ch);
            // Expanding the width works only when the width is controlled: the child then fills
            // the inner width, otherwise it gets its preferred width up to that limit. Heights
            // have no such limit, so a tall column may run past the bottom.
            if (control_child_width)
                s.x = force_expand_width ? inner_w : std::min(p.x, inner_w);
            if (control_child_height)
                s.y = p.y;
        }
        sizes.push_back(s);
        total += s.y;
    }
    if (items.size() > 1)
        total += spacing * static_cast<float>(items.size() - 1);
    // The free space is split evenly, whatever the children's sizes. With an inner height of 300,
    // two children of 100 and a spacing of 20, total is 220, so each gets 40 more and becomes 140
    // high.
    if (control_child_height && force_expand_height && !items.empty() && total < inner_h) {
        const float extra = (inner_h - total) / static_cast<float>(items.size());
        for (Vec2& s : sizes) s.y += extra;
        total = inner_h;
    }
    // Splits the alignment into column and row: MiddleRight is 5, which gives column 2 and row 1.
    const int column = static_cast<int>(child_alignment) % 3;  // 0 left, 1 centre, 2 right
    const int row = static_cast<int>(child_alignment) / 3;     // 0 upper, 1 middle, 2 lower
    float y = padding_top;
    // A column too tall for the group starts at the top padding whatever its alignment.
    if (total < inner_h)
        y += (inner_h - total) * (row == 0 ? 0.0f : row == 1 ? 0.5f : 1.0f);
    for (std::size_t i = 0; i < items.size(); ++i) {
        RectTransform& r = items[i]->rect();
        const Vec2 s = sizes[i];
        // A child wider than the inner width makes the difference negative, so centring spills it
        // over both sides and right alignment over the left.
        const float x = padding_left + (inner_w - s.x) * (column == 0   ? 0.0f
                                                          : column == 1 ? 0.5f
                                                                        : 1.0f);
        // Anchored to the top-left corner of the group.
        r.set_anchors({0, 1}, {0, 1});
        r.set_size_delta(s);
        const Vec2 pivot = r.pivot();
        // The anchored position places the pivot, and y grows upwards from the top edge, hence the
        // minus signs. A 100 x 40 child with a centred pivot at x 10 and y 20 goes to (60, -40).
        r.set_anchored_position({x + pivot.x * s.x, -y - (1.0f - pivot.y) * s.y});
        y += s.y + spacing;
    }
    rebuilding_ = false;
}

void VerticalLayoutGroup::write(TemplateWriter& out) const {
    out.set("paddingLeft", padding_left);
    out.set("paddingRight", padding_right);
    out.set("paddingTop", padding_top);
    out.set("paddingBottom", padding_bottom);
    out.set("spacing", spacing);
    out.set_enum("childAlignment", static_cast<int>(child_alignment), kAlignments);
    out.set("controlChildWidth", control_child_width);
    out.set("controlChildHeight", control_child_height);
    out.set("forceExpandWidth", force_expand_width);
    out.set("forceExpandHeight", force_expand_height);
}

void VerticalLayoutGroup::read(TemplateReader& in) {
    in.get("paddingLeft", padding_left);
    in.get("paddingRight", padding_right);
    in.get("paddingTop", padding_top);
    in.get("paddingBottom", padding_bottom);
    in.get("spacing", spacing);
    int a = static_cast<int>(child_alignment);
    in.get_enum("childAlignment", a, kAlignments);
    child_alignment = static_cast<Alignment>(a);
    in.get("controlChildWidth", control_child_width);
    in.get("controlChildHeight", control_child_height);
    in.get("forceExpandWidth", force_expand_width);
    in.get("forceExpandHeight", force_expand_height);
}

// --- content size fitter

void ContentSizeFitter::rebuild_layout() {
    if (horizontal_fit == Fit::Unconstrained && vertical_fit == Fit::Unconstrained)
        return;
    rebuilding_ = true;
    // Both sizes are measured before set_size(), because the preferred size can fall back to the
    // current one.
    const Vec2 pref = preferred_size_of(object());
    const Vec2 mins = min_size_of(object());
    // Starting from the current size keeps an unconstrained axis as it is.
    Vec2 size = rect().size();
    if (horizontal_fit != Fit::Unconstrained) {
        size.x = horizontal_fit == Fit::PreferredSize ? pref.x : mins.x;
    }
    if (vertical_fit != Fit::Unconstrained) {
        size.y = vertical_fit == Fit::PreferredSize ? pref.y : mins.y;
    }
    rect().set_size(size);
    rebuilding_ = false;
}

void ContentSizeFitter::write(TemplateWriter& out) const {
    out.set_enum("horizontalFit", static_cast<int>(horizontal_fit), kFits);
    out.set_enum("verticalFit", static_cast<int>(vertical_fit), kFits);
}

void ContentSizeFitter::read(TemplateReader& in) {
    int h = static_cast<int>(horizontal_fit), v = static_cast<int>(vertical_fit);
    in.get_enum("horizontalFit", h, kFits);
    in.get_enum("verticalFit", v, kFits);
    horizontal_fit = static_cast<Fit>(h);
    vertical_fit = static_cast<Fit>(v);
}

}  // namespace pelumo
