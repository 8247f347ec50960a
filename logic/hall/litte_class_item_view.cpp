/*
 * Shows a class in the navigation list and turns a tap back into a list position. The position is
 * read from the number text on screen, not stored at bind time, so a tap relies on UpdateByData
 * having filled that text.
 */
#include "logic/hall/litte_class_item_view.h"

#include <charconv>
#include <string>

#include "engine/core/log.h"

namespace Hotfix::UI {

void LitteClassItemView::CollectViews(pelumo::SceneObject* root) {
    iconPic = ComponentAt<pelumo::Image>(root, "TitlePic");
    titleBtn = ComponentAt<pelumo::Button>(root, "TitlePic");
    indexText = ComponentAt<pelumo::Text>(root, "IndexBg/Text");
    titleText = ComponentAt<pelumo::Text>(root, "TitleText");
    if (pelumo::Button* b = titleBtn.get())
        m_click = {titleBtn, b->on_click.add_listener([this] { OnTitleBtnClick(); })};
}

void LitteClassItemView::UpdateByData(const std::shared_ptr<CustomBaseItemModel>& model) {
    if (auto item = std::dynamic_pointer_cast<HallClassItemModel>(model))
        ClassItemFace{iconPic, titleText, indexText}.Show(*item);
}

void LitteClassItemView::OnTitleBtnClick() {
    const std::string number = ClassItemFace{{}, {}, indexText}.NumberText();
    pelumo::Log::info("点击了index:" + number);
    int value = 0;
    const char* end = number.data() + number.size();
    const auto [at, ec] = std::from_chars(number.data(), end, value);
    // The whole text has to parse: "7" gives 6, while "7a" gives 0. A "0" gives -1, which the hall
    // panel rejects.
    const int index = (ec == std::errc() && at == end) ? value - 1 : 0;
    if (OnClickIndex)
        OnClickIndex(index);
}

}  // namespace Hotfix::UI
