// `SettingPanel` ("Settings", loading layer): opened from the reading hall. The sound tab has
// four volume sliders (master, music, sounds, recording gain) that open at the audio service's
// values and store every move at once; the account tab shows the signed-in phone number, the
// logout button and four links to the legal and account pages. Logout clears both sign-in
// tokens and the consent flag, closes the hall and this panel and shows the logo panel.
#pragma once

#include <string>
#include <vector>

#include "engine/scene/ref.h"
#include "engine/ui/button.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "logic/hall/class_item_face.h"
#include "logic/ui/ui_panel.h"

namespace Hotfix::UI {

class SettingPanel : public UIPanel {
public:
    explicit SettingPanel(std::string url) : UIPanel(std::move(url)) {}
    ~SettingPanel() override;

    void GetChild() override;
    void Init() override;

    void ClickAccount();
    void ClickSound();
    void ClickLogout();
    void ClickClose();
    void OnSet01Change(float v);
    void OnSet02Change(float v);
    void OnSet03Change(float v);
    void OnSet04Change(float v);
    void ClickTip01();
    void ClickTip02();
    void ClickTip03();
    void ClickTip04();

    pelumo::Ref<pelumo::Button> closeBtn;
    pelumo::Ref<pelumo::SceneObject> soundTf;
    pelumo::Ref<pelumo::Slider> slider01;
    pelumo::Ref<pelumo::Slider> slider02;
    pelumo::Ref<pelumo::Slider> slider03;
    pelumo::Ref<pelumo::Slider> slider04;
    pelumo::Ref<pelumo::Button> studyBtn;
    pelumo::Ref<pelumo::Button> accountBtn;
    pelumo::Ref<pelumo::SceneObject> infoTf;
    pelumo::Ref<pelumo::Text> accountName;
    pelumo::Ref<pelumo::Button> logoutBtn;
    pelumo::Ref<pelumo::Text> agreementTip;
    pelumo::Ref<pelumo::Button> tip01;
    pelumo::Ref<pelumo::Button> tip02;
    pelumo::Ref<pelumo::Button> tip03;
    pelumo::Ref<pelumo::Button> tip04;

private:
    void Listen(const pelumo::Ref<pelumo::Button>& button, void (SettingPanel::*handler)());
    void Listen(const pelumo::Ref<pelumo::Slider>& slider, void (SettingPanel::*handler)(float));

    std::vector<ClickListener> m_clicks;
    struct SliderListener {
        pelumo::Ref<pelumo::Slider> slider;
        pelumo::Event<float>::ListenerId id = 0;
    };
    std::vector<SliderListener> m_sliders;
};

}  // namespace Hotfix::UI
