// The vertical layout group and the content size fitter.
#include "engine/ui/layout.h"
#include "engine/ui/text.h"
#include "engine/ui/ui_fixture.h"

namespace pelumo {
namespace {

using testing::UiFixture;
using LayoutPieces = UiFixture;

TEST_F(LayoutPieces, VerticalGroupStacksActiveChildrenAndTheFitterSizesToThem) {
    SceneObject* list = scene.create_object("List", canvas);
    // The height of 100 is replaced by the fitter. The width of 300 stays, as no horizontal fit is
    // set.
    list->rect().set_size_delta({300, 100});
    auto* group = list->add_component<VerticalLayoutGroup>();
    group->padding_top = 10;
    group->padding_bottom = 5;
    group->padding_left = 20;
    group->spacing = 4;
    auto* fitter = list->add_component<ContentSizeFitter>();
    fitter->vertical_fit = ContentSizeFitter::Fit::PreferredSize;
    SceneObject* items[3];
    for (int i = 0; i < 3; ++i) {
        items[i] = scene.create_object("Item" + std::to_string(i), list);
        auto* e = items[i]->add_component<LayoutElement>();
        // The preferred heights are 30, 40 and 50.
        e->preferred_height = 30.0f + 10.0f * static_cast<float>(i);
    }
    // An inactive child takes neither height nor spacing. Were it counted, the sum below would
    // hold one more gap of 4.
    SceneObject* hidden = scene.create_object("Hidden", list);
    hidden->set_active(false);
    loop.run_frame();  // rebuilt at the end of the frame

    EXPECT_FLOAT_EQ(list->rect().size().y, 10 + 30 + 4 + 40 + 4 + 50 + 5);
    const float top = list->rect().rect().max().y;
    // Adds a child's position to the upper edge of its own rectangle, which gives the edge in the
    // list's coordinates. It can then be compared with `top` wherever the pivots are.
    const auto top_of = [&](SceneObject* o) {
        return o->rect().local_position().y + o->rect().rect().max().y;
    };
    EXPECT_FLOAT_EQ(top_of(items[0]), top - 10);
    EXPECT_FLOAT_EQ(top_of(items[1]), top - 10 - 30 - 4);
    EXPECT_FLOAT_EQ(top_of(items[2]), top - 10 - 30 - 4 - 40 - 4);
    // The list is 300 wide and the left padding takes 20. No right padding is set.
    EXPECT_FLOAT_EQ(items[1]->rect().size().x, 280) << "expanded to the width inside the padding";
    EXPECT_FLOAT_EQ(items[1]->rect().rect().min().x + items[1]->rect().local_position().x,
                    list->rect().rect().min().x + 20);

    hidden->set_active(true);  // a change below asks for a rebuild
    hidden->add_component<LayoutElement>()->preferred_height = 20;
    loop.run_frame();
    // The list grows from 143 to 167, by the new child's 20 and one more gap of 4.
    EXPECT_FLOAT_EQ(list->rect().size().y, 10 + 30 + 4 + 40 + 4 + 50 + 4 + 20 + 5);

    items[0]->destroy();
    // Two frames let the removal and the rebuild it causes fall in different frames. The height
    // then drops by 34, the item's 30 and one gap.
    loop.run_frame();
    loop.run_frame();
    EXPECT_FLOAT_EQ(list->rect().size().y, 10 + 40 + 4 + 50 + 4 + 20 + 5);
}

TEST_F(LayoutPieces, ForcedRebuildIsImmediate) {
    SceneObject* list = scene.create_object("List", canvas);
    list->add_component<VerticalLayoutGroup>();
    list->add_component<ContentSizeFitter>()->vertical_fit = ContentSizeFitter::Fit::PreferredSize;
    scene.create_object("A", list)->add_component<LayoutElement>()->preferred_height = 70;
    // No frame runs in this test, so the height can come from this call alone.
    force_rebuild_layout(*list);
    EXPECT_FLOAT_EQ(list->rect().size().y, 70);
}

TEST_F(LayoutPieces, TextSizesItsRectangleThroughTheFitterAndWrapsWhenNarrow) {
    SceneObject* label = scene.create_object("Label", canvas);
    Text* text = label->add_component<Text>();
    text->set_font_size(40);
    text->set_wrap(false);
    auto* fitter = label->add_component<ContentSizeFitter>();
    fitter->horizontal_fit = ContentSizeFitter::Fit::PreferredSize;
    fitter->vertical_fit = ContentSizeFitter::Fit::PreferredSize;
    text->set_text("床前明月光");
    text->rebuild_layout_now();
    // One unwrapped line serves as the measure for the later checks, so they do not depend on the
    // exact metrics of the font.
    const Vec2 one_line = label->rect().size();
    EXPECT_NEAR(one_line.x, 200.0f, 20.0f) << "five ideographs at 40";
    EXPECT_GT(one_line.y, 40.0f * 0.9f);
    EXPECT_LT(one_line.y, 40.0f * 2.0f);

    text->set_text("床前明月光疑是地上霜");  // twice as long: the fitter follows
    loop.run_frame();
    EXPECT_NEAR(label->rect().size().x, 2 * one_line.x, 20.0f);

    // The horizontal fit has to be off first, or the fitter would replace the width of 110 set
    // next.
    fitter->horizontal_fit = ContentSizeFitter::Fit::Unconstrained;
    label->rect().set_width(110);  // room for two ideographs a line
    text->set_wrap(true);
    text->rebuild_layout_now();
    // At about 40 units each, two ideographs fit in 110, so ten of them need five lines. The
    // tolerance of half a line would catch a result of four or six.
    EXPECT_NEAR(label->rect().size().y, 5 * one_line.y, one_line.y * 0.5f);
}

}  // namespace
}  // namespace pelumo
