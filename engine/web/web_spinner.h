// WebSpinner: the web view's loading spinner, on the page's object while a page loads. A wheel of
// twelve dots whose darkness runs round it, turned a twelfth of a circle twelve times a second of
// frame time (so it moves on the simulated clock too), with an optional line of text below.
//
//   Spinner          this component; its object is placed over the whole page
//     Wheel          an image of the wheel, turned
//     Text           the text ("加载中..."), hidden when empty
#pragma once

#include <memory>
#include <string>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace pelumo {

class Image;
class Text;
class Texture;

class WebSpinner : public Component {
public:
    static constexpr std::string_view kTypeName = "WebSpinner";
    static constexpr int kWheelPixels = 96;
    static constexpr int kDots = 12;
    std::string_view type_name() const override { return kTypeName; }
    unsigned frame_work() const override { return kPerFrame; }

    void set_text(const std::string& text);
    // Degrees the wheel is turned by now (clockwise steps, as a negative rotation).
    float wheel_rotation() const;

    // A picture of the wheel, `size` pixels square: twelve round dots on a circle, dot 0 (at the
    // top) darkest and each one after it, going counter-clockwise, lighter.
    static std::shared_ptr<Texture> make_wheel(int size);

protected:
    void awake() override;
    void on_enable() override;
    void update() override;

private:
    void turn();

    Ref<SceneObject> wheel_;
    Ref<Text> text_;
    double elapsed_ = 0;
};

}  // namespace pelumo
