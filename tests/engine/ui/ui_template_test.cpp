// Templates with every control: load, save, copy (references rebound to the copy), sprites by
// asset name through the resolver, and wrongly typed control properties.
#include "engine/scene/template.h"
#include "engine/ui/layout.h"
#include "engine/ui/mask.h"
#include "engine/ui/pointer_relay.h"
#include "engine/ui/scroll_area.h"
#include "engine/ui/scroll_bar.h"
#include "engine/ui/slider.h"
#include "engine/ui/text.h"
#include "engine/ui/text_input.h"
#include "engine/ui/toggle.h"
#include "engine/ui/ui_fixture.h"

namespace pelumo {
namespace {

using testing::UiFixture;

// References are paths starting at the object that holds the component: "Fill Area/Fill" leads
// down from Loading, and "../Bar" leads up from List to its sibling. Components stand before the
// children they name, so a reference can be bound only once those objects exist. The tests repeat
// these names and values, so a change here needs the same change there.
constexpr const char* kPanel = R"({
  "name": "FastLogin",
  "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
  "components": [{"type": "Image", "sprite": "bg", "color": "#202020ff"}],
  "children": [
    {"name": "Title", "components": [{"type": "Text", "text": "<#ff0000>登录</color>",
       "fontSize": 40, "alignment": "Center", "lineSpacing": 1.2, "wrap": false}]},
    {"name": "ButtonNext", "rect": {"pos": [0, -200], "size": [300, 80]},
     "components": [{"type": "Image", "sprite": "btn", "imageType": "Sliced"},
                    {"type": "Button", "interactable": false, "pressedSprite": "btn_down"}]},
    {"name": "Agree", "components": [{"type": "Image"},
        {"type": "Toggle", "isOn": false, "checkmark": "Check"}],
     "children": [{"name": "Check", "components": [{"type": "Image", "sprite": "tick"}]}]},
    {"name": "Loading", "components": [{"type": "Slider", "minValue": 0, "maxValue": 1,
        "value": 0.25, "fill": "Fill Area/Fill", "handle": "Handle"}],
     "children": [{"name": "Fill Area", "children": [{"name": "Fill"}]}, {"name": "Handle"}]},
    {"name": "Phone", "components": [{"type": "Image"},
        {"type": "TextInput", "characterLimit": 11, "contentType": "IntegerNumber",
         "textObject": "Text", "placeholder": "Placeholder"}],
     "children": [{"name": "Text", "components": [{"type": "Text"}]},
                  {"name": "Placeholder", "components": [{"type": "Text", "text": "手机号"}]}]},
    {"name": "List", "components": [{"type": "Image"}, {"type": "Mask", "showGraphic": false},
        {"type": "ScrollArea", "content": "Content", "verticalBar": "../Bar",
         "movement": "Clamped", "decelerationRate": 0.2}],
     "children": [{"name": "Content", "components": [
        {"type": "VerticalLayoutGroup", "spacing": 8, "childAlignment": "UpperCenter"},
        {"type": "ContentSizeFitter", "verticalFit": "PreferredSize"}]}]},
    {"name": "Bar", "components": [{"type": "ScrollBar", "direction": "BottomToTop",
        "handle": "Handle", "size": 0.5}], "children": [{"name": "Handle"}]},
    {"name": "Spine", "components": [{"type": "PointerEventRelay"},
        {"type": "LayoutElement", "preferredHeight": 12}]}
  ]})";

struct UiTemplates : UiFixture {
    std::shared_ptr<LogCapture> log = LogCapture::attach();
    std::map<std::string, std::shared_ptr<Sprite>> sprites;
    // Looks the name up at the time of the call, so it sees the sprites that SetUp adds later. It
    // uses find because indexing the map would insert an empty entry for every unknown name. The
    // captured `this` ties the resolver to the fixture's lifetime.
    SpriteResolver resolver = [this](const std::string& name) -> std::shared_ptr<Sprite> {
        const auto it = sprites.find(name);
        return it == sprites.end() ? nullptr : it->second;
    };
    void SetUp() override {
        // Creates the canvas under which the tests instantiate their panels.
        UiFixture::SetUp();
        // Messages are expected in these tests and are read from the capture. The setting is
        // global, so TearDown has to switch stderr on again or later tests would run without it.
        Log::set_stderr(false);
        // "tick" is not among the names, so the panel always has one sprite that cannot be
        // resolved. The null textures are enough, since the tests compare sprites by pointer.
        for (const char* n : {"bg", "btn", "btn_down"}) {
            sprites[n] = std::make_shared<Sprite>(Sprite{n, nullptr, {0, 0, 8, 8}});
        }
    }
    void TearDown() override { Log::set_stderr(true); }
};

TEST_F(UiTemplates, EveryControlLoadsWithItsPropertiesAndReferences) {
    auto t = Template::parse(kPanel, "FastLogin", resolver);
    // Stops the test on a failed parse, because the next line dereferences the template.
    ASSERT_TRUE(t);
    SceneObject* p = t->instantiate(scene, canvas);
    ASSERT_NE(p, nullptr);
    // The image holds the very sprite the resolver returned, not an equal copy.
    EXPECT_EQ(p->get_component<Image>()->sprite(), sprites["bg"]);
    // A missing sprite is no reason to refuse the template: the load goes on, the name is logged
    // and the image stays without a sprite.
    EXPECT_TRUE(log->contains("sprite \"tick\" not found")) << "unresolved names are logged";
    EXPECT_EQ(p->find("Agree/Check")->get_component<Image>()->sprite(), nullptr);

    Text* title = p->find("Title")->get_component<Text>();
    // The text property goes through the same tag parsing as text set by code, so the colour tag
    // is not shown.
    EXPECT_EQ(title->shown_text(), "登录");
    EXPECT_EQ(title->font_size(), 40);
    EXPECT_EQ(title->alignment(), Text::Alignment::Center);
    EXPECT_FALSE(title->wrap());

    auto* next = p->find("ButtonNext")->get_component<Button>();
    EXPECT_FALSE(next->interactable());
    // The pressed sprite is a name in the document too, and goes through the same resolver as the
    // image's own.
    EXPECT_EQ(next->state_sprite(Selectable::State::Pressed).sprite, sprites["btn_down"]);
    EXPECT_EQ(p->find("ButtonNext")->get_component<Image>()->type(), Image::Type::Sliced);

    auto* agree = p->find("Agree")->get_component<Toggle>();
    EXPECT_FALSE(agree->is_on());
    EXPECT_EQ(agree->checkmark(), p->find("Agree/Check"));
    // Loading applies the off state to the referenced object as well. The path lookup still finds
    // the object although it is inactive.
    EXPECT_FALSE(p->find("Agree/Check")->active_self()) << "off: the checkmark is hidden";

    auto* loading = p->find("Loading")->get_component<Slider>();
    EXPECT_EQ(loading->fill(), p->find("Loading/Fill Area/Fill"));
    EXPECT_EQ(loading->handle(), p->find("Loading/Handle"));
    // The value reaches the fill as well as the slider: 0.25 in the range 0 to 1 puts the right
    // anchor at 0.25.
    EXPECT_FLOAT_EQ(loading->fill()->rect().anchor_max().x, 0.25f);

    auto* phone = p->find("Phone")->get_component<TextInput>();
    EXPECT_EQ(phone->character_limit(), 11);
    EXPECT_EQ(phone->content_type(), TextInput::ContentType::IntegerNumber);
    // The panel gives the input no text, so the placeholder shows.
    EXPECT_TRUE(phone->placeholder()->active_self());

    auto* list = p->find("List")->get_component<ScrollArea>();
    EXPECT_EQ(list->content(), p->find("List/Content"));
    EXPECT_EQ(list->movement, ScrollArea::Movement::Clamped);
    EXPECT_FLOAT_EQ(list->deceleration_rate, 0.2f);
    // The mask goes on clipping the children although its own graphic is hidden.
    EXPECT_TRUE(p->find("List")->clips_children());
    EXPECT_FALSE(p->find("List")->get_component<Mask>()->show_graphic());
    auto* group = p->find("List/Content")->get_component<VerticalLayoutGroup>();
    EXPECT_EQ(group->child_alignment, VerticalLayoutGroup::Alignment::UpperCenter);
    EXPECT_FLOAT_EQ(group->spacing, 8);

    auto* bar = p->find("Bar")->get_component<ScrollBar>();
    EXPECT_EQ(bar->handle(), p->find("Bar/Handle"));
    EXPECT_NE(p->find("Spine")->get_component<PointerEventRelay>(), nullptr);
    // The dump has a line for the object and one for its child, each with the full path from the
    // canvas and the components in the order the document lists them. The comparison covers the
    // whole string, so an extra or reordered component fails it.
    EXPECT_EQ(scene.dump(p->find("List")),
              "Canvas/FastLogin/List + Image Mask ScrollArea\n"
              "Canvas/FastLogin/List/Content + VerticalLayoutGroup ContentSizeFitter\n");
}

TEST_F(UiTemplates, SaveAndLoadAgainGivesTheSameDocument) {
    auto t = Template::parse(kPanel, "FastLogin", resolver);
    SceneObject* first = t->instantiate(scene, canvas);
    // The panel makes a full round: captured from live objects, written as text, parsed,
    // instantiated and captured again. A property lost on saving or on loading would make the two
    // captures differ.
    const auto saved = Template::capture(*first);
    auto again = Template::parse(saved->dump(), "FastLogin", resolver);
    ASSERT_TRUE(again);
    // Both panels now live under the canvas with the same name, so the test reaches each through
    // its own pointer and not by path.
    SceneObject* second = again->instantiate(scene, canvas);
    // Two captures are compared with each other and not with kPanel, so the way kPanel is written
    // plays no part. Comparing documents instead of their text leaves formatting out as well.
    EXPECT_EQ(Template::capture(*second)->document(), saved->document());
}

TEST_F(UiTemplates, ACopyBindsItsReferencesToItselfAndKeepsSpritesSetByCode) {
    auto t = Template::parse(kPanel, "FastLogin", resolver);
    SceneObject* original = t->instantiate(scene, canvas);
    // This sprite has no name that the resolver knows, so a copy made by saving and loading names
    // alone would lose it. The copy has to take over the pointer.
    auto code_sprite = std::make_shared<Sprite>();
    original->find("Agree/Check")->get_component<Image>()->set_sprite(code_sprite);
    SceneObject* copy = instantiate(*original, canvas);
    ASSERT_NE(copy, nullptr);
    // The copy keeps the plain name, with nothing added to tell it from the original.
    EXPECT_EQ(copy->name(), "FastLogin");
    // Both sides are looked up in the copy. A reference still bound to the original's child would
    // be a different pointer and fail here, as in the checks on the list and the toggle.
    EXPECT_EQ(copy->find("Loading")->get_component<Slider>()->fill(),
              copy->find("Loading/Fill Area/Fill"));
    EXPECT_EQ(copy->find("List")->get_component<ScrollArea>()->content(),
              copy->find("List/Content"));
    EXPECT_EQ(copy->find("Agree")->get_component<Toggle>()->checkmark(), copy->find("Agree/Check"));
    EXPECT_EQ(copy->find("Agree/Check")->get_component<Image>()->sprite(), code_sprite);
    // Changing the copy leaves the original alone.
    copy->find("Loading")->get_component<Slider>()->set_value(1.0f);
    // Had the copy shared its slider or fill with the original, setting 1.0 there would have
    // changed this 0.25.
    EXPECT_FLOAT_EQ(original->find("Loading")->get_component<Slider>()->value(), 0.25f);
}

TEST_F(UiTemplates, WronglyTypedControlPropertiesAreRejected) {
    struct Case {
        const char* component;
        // The start of the message is enough, as with "must be one of", where the list of allowed
        // values may follow.
        const char* problem;
    };
    // Some values have the right JSON type and are still refused: 12.5 is a number but not a whole
    // one, and "Middle" is a string but no known alignment. The number 1 is not taken for true.
    const Case cases[] = {
        {R"({"type": "Image", "fillAmount": "full"})", "Image.fillAmount must be a number"},
        {R"({"type": "Text", "fontSize": 12.5})", "Text.fontSize must be a whole number"},
        {R"({"type": "Text", "alignment": "Middle"})", "Text.alignment must be one of"},
        {R"({"type": "Button", "interactable": 1})", "Button.interactable must be true or false"},
        {R"({"type": "Slider", "fill": 3})", "Slider.fill must be a relative path"},
        {R"({"type": "Image", "sprite": 7})", "Image.sprite must be a sprite name"},
        {R"({"type": "Image", "color": "red"})", "Image.color must be a colour"},
    };
    for (const Case& c : cases) {
        // Without this a message from an earlier case could satisfy the checks of the current one.
        log->clear();
        // Wraps the component in the smallest object that can carry it, so the wrong property is
        // the one thing that can make the parse fail.
        const std::string doc =
            std::string(R"({"name": "Bad", "components": [)") + c.component + "]}";
        // One bad property makes the whole template null, so nothing is instantiated from a
        // half-read document. The log then has to name both the template and the property.
        EXPECT_EQ(Template::parse(doc, "Bad"), nullptr) << c.component;
        EXPECT_TRUE(log->contains("Template \"Bad\" is malformed: Bad: ")) << c.component;
        EXPECT_TRUE(log->contains(c.problem)) << c.component;
    }
}

}  // namespace
}  // namespace pelumo
