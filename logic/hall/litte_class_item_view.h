// `LitteClassItemView`: one item object of the hall's navigation list: the class's icon, title
// and number. A tap hands the list position the number names (number minus 1, or 0 when the
// number text is not a number) to OnClickIndex.
#pragma once

#include <memory>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text.h"
#include "logic/core/hot_callback.h"
#include "logic/hall/class_item_face.h"
#include "logic/hall/custom_base_item_model.h"

namespace Hotfix::UI {

class LitteClassItemView {
public:
    LitteClassItemView() = default;
    ~LitteClassItemView() { m_click.Remove(); }
    LitteClassItemView(const LitteClassItemView&) = delete;
    LitteClassItemView& operator=(const LitteClassItemView&) = delete;

    void CollectViews(pelumo::SceneObject* root);
    void UpdateByData(const std::shared_ptr<CustomBaseItemModel>& model);
    void OnTitleBtnClick();

    pelumo::Ref<pelumo::Text> indexText;
    pelumo::Ref<pelumo::Text> titleText;
    pelumo::Ref<pelumo::Image> iconPic;
    pelumo::Ref<pelumo::Button> titleBtn;
    HotCallback<int> OnClickIndex;

private:
    ClickListener m_click;
};

}  // namespace Hotfix::UI
