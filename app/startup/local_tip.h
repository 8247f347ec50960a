// `LocalTip`: the component of the built-in dialog template "DialogView" (the quit dialog of the
// back key). Its buttons `Confirm` and `Cancel` call `OnConfirm` and `OnCancel`, each only when
// set. The template names the two buttons ("confirm", "cancel": paths below the dialog); without
// them the objects named "Confirm" and "Cancel" are used.
#pragma once

#include <functional>
#include <string_view>

#include "engine/scene/component.h"
#include "engine/scene/ref.h"

namespace pelumo {
class Button;
}

class LocalTip : public pelumo::Component {
public:
    static constexpr std::string_view kTypeName = "LocalTip";
    std::string_view type_name() const override { return kTypeName; }

    std::function<void()> OnConfirm;
    std::function<void()> OnCancel;

    pelumo::Button* Confirm() const { return confirm_.get(); }
    pelumo::Button* Cancel() const { return cancel_.get(); }

    void write(pelumo::TemplateWriter& out) const override;
    void read(pelumo::TemplateReader& in) override;

protected:
    void start() override;

private:
    pelumo::Ref<pelumo::Button> confirm_;
    pelumo::Ref<pelumo::Button> cancel_;
};
