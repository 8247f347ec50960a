// The layout pieces: preferred sizes (LayoutSource, implemented by text, images and layout
// groups; LayoutElement overrides them), the vertical layout group that stacks its active
// children from the top, and the content size fitter that sizes its rectangle to the preferred
// size. They rebuild at the end of the frame when something they depend on changed, or at once
// with force_rebuild_layout().
#pragma once

#include "engine/core/geometry.h"
#include "engine/scene/component.h"

namespace pelumo {

class SceneObject;

struct LayoutSource {
    virtual ~LayoutSource() = default;
    virtual Vec2 preferred_size() const = 0;
    virtual Vec2 min_size() const { return {0, 0}; }
};

// Overrides an object's preferred and minimum size (values below zero are unset) or takes it
// out of layout groups altogether.
class LayoutElement : public Component {
public:
    static constexpr std::string_view kTypeName = "LayoutElement";
    std::string_view type_name() const override { return kTypeName; }
    bool ignore_layout = false;
    float min_width = -1, min_height = -1;
    float preferred_width = -1, preferred_height = -1;
    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;

protected:
    void on_enable() override;
    void on_disable() override;
};

// The preferred size of an object: the largest of its layout sources', overridden by a layout
// element, falling back to its current size where nothing says otherwise.
Vec2 preferred_size_of(const SceneObject& object);
Vec2 min_size_of(const SceneObject& object);
// Asks the layout pieces that depend on `object` (its own, its parent's) to rebuild.
void request_layout_around(SceneObject& object);
// Rebuilds every layout piece in `root`'s subtree now, deepest first (an immediate rebuild).
void force_rebuild_layout(SceneObject& root);

// Base of the layout pieces: asks for a rebuild whenever something it depends on changed.
class LayoutController : public Component {
public:
    void on_rect_changed() override { request(); }
    void on_children_changed() override { request(); }
    void request();

protected:
    void on_enable() override { request(); }
    void on_disable() override;
    bool rebuilding_ = false;
};

class VerticalLayoutGroup : public LayoutController, public LayoutSource {
public:
    enum class Alignment {
        UpperLeft,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight
    };
    static constexpr std::string_view kTypeName = "VerticalLayoutGroup";
    std::string_view type_name() const override { return kTypeName; }

    float padding_left = 0, padding_right = 0, padding_top = 0, padding_bottom = 0;
    float spacing = 0;
    Alignment child_alignment = Alignment::UpperLeft;
    bool control_child_width = true;
    bool control_child_height = true;
    bool force_expand_width = true;
    bool force_expand_height = false;

    void rebuild_layout() override;
    Vec2 preferred_size() const override;
    Vec2 min_size() const override;
    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;
};

class ContentSizeFitter : public LayoutController {
public:
    enum class Fit { Unconstrained, MinSize, PreferredSize };
    static constexpr std::string_view kTypeName = "ContentSizeFitter";
    std::string_view type_name() const override { return kTypeName; }

    Fit horizontal_fit = Fit::Unconstrained;
    Fit vertical_fit = Fit::Unconstrained;

    void rebuild_layout() override;
    // Its own size changes come from itself; only content changes matter.
    void on_rect_changed() override {}
    void write(TemplateWriter& out) const override;
    void read(TemplateReader& in) override;
};

}  // namespace pelumo
