// The sample scene the app opens with --sample-scene (an engine demonstration): a counter button, a
// button that another picture covers and a hidden one, so a scripted run can tap through it and see
// that a tap reaches only what is on top.
#pragma once

#include "engine/scene/component.h"
#include "engine/scene/component_registry.h"

namespace pelumo::app {

class SampleSceneController final : public Component {
public:
    static constexpr std::string_view kTypeName = "SampleSceneController";
    std::string_view type_name() const override { return kTypeName; }

protected:
    void start() override;

private:
    int count_ = 0;
};

void register_sample_components(ComponentRegistry& registry = ComponentRegistry::global());

}  // namespace pelumo::app
