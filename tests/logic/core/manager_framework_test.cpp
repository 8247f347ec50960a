// The manager framework: one instance per manager, registration of tagged classes by key,
// creation by key, and the one-copy rule of ComponentInstance.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "logic/core/component_instance.h"
#include "logic/core/manager_base_with_attr.h"

namespace {

using namespace Hotfix::Manager;

// Exercises managers that exist once per type, a collector that maps tag keys to classes and
// builds objects from them, and a component kind that allows one live copy. Classes reach the
// collector as Type values made by Tagged and handed to CheckType; lookup and CreateInstance then
// work from the key stored there. Each collector test fills its own local PanelCollector with the
// classes it needs. CountedManager's counter and the component's instance are static instead, so
// those checks depend on the order of steps.
struct CountedManager : ManagerBase<CountedManager> {
    static inline int constructed = 0;
    CountedManager() { ++constructed; }
};

// The counter is never reset, so the zero check holds only while nothing earlier in the process
// has asked for this instance.
TEST(ManagerBaseTest, InstanceIsMadeOnceOnFirstRead) {
    EXPECT_EQ(CountedManager::constructed, 0);
    CountedManager* first = CountedManager::instance();
    CountedManager* second = CountedManager::instance();
    EXPECT_EQ(first, second);
    EXPECT_EQ(CountedManager::constructed, 1);
}

// Tag kinds and classes of a small module.
struct PanelTag : ManagerAttribute {
    using ManagerAttribute::ManagerAttribute;
};
// A second kind with the same base lets one tag list mix kinds, so the collector has to select by
// type and not by position.
struct OtherTag : ManagerAttribute {
    using ManagerAttribute::ManagerAttribute;
};
struct Panel : HotObject {
    explicit Panel(std::string k) : key(std::move(k)) {}
    std::string key;
};
struct FirstPanel : Panel {
    using Panel::Panel;
};
struct SecondPanel : Panel {
    using Panel::Panel;
};
// Takes the same string as Panel, so it can be built from a key, but it is unrelated to Panel and
// cannot be returned as one.
struct NotAPanel : HotObject {
    explicit NotAPanel(std::string) {}
};
struct FailingPanel : Panel {
    explicit FailingPanel(std::string k) : Panel(std::move(k)) {
        throw std::runtime_error("no template");
    }
};

struct PanelCollector : ManagerBaseWithAttr<PanelCollector, PanelTag> {};

template <class C>
Type Tagged(const std::string& name, std::vector<std::shared_ptr<const ManagerAttribute>> tags,
            Type base = nullptr) {
    // The class and the name are independent: Tagged<SecondPanel>("Derived") describes SecondPanel
    // under the names "Derived" and "Tests.Derived".
    return Types::Tagged<C>(name, "Tests." + name, std::move(base), std::move(tags));
}

TEST(ManagerBaseWithAttrTest, RegistersTheFirstTagOfItsKindDeclaredOnTheClass) {
    PanelCollector collector;
    const Type twoTags = Tagged<FirstPanel>(
        "FirstPanel", {std::make_shared<OtherTag>("other"), std::make_shared<PanelTag>("one"),
                       std::make_shared<PanelTag>("two")});
    collector.CheckType(twoTags);
    collector.CheckType(Tagged<SecondPanel>("Untagged", {std::make_shared<OtherTag>("x")}));
    // A tag on the base class does not count for the derived class.
    collector.CheckType(Tagged<SecondPanel>("Derived", {}, twoTags));

    // Three classes were offered and one is kept: "Untagged" has only the other kind, and
    // "Derived" has an empty list of its own.
    ASSERT_EQ(collector.Registrations().size(), 1u);
    const AttributeData* data = collector.GetAtrributeData("one");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->type, twoTags);
    EXPECT_EQ(data->attribute->value, "one");
    EXPECT_EQ(collector.GetAtrributeData("two"), nullptr);
    EXPECT_EQ(collector.GetAtrributeData("One"), nullptr);  // keys are case-sensitive
}

TEST(ManagerBaseWithAttrTest, TheLaterClassWithTheSameKeyWins) {
    PanelCollector collector;
    collector.CheckType(Tagged<FirstPanel>("FirstPanel", {std::make_shared<PanelTag>("Logo")}));
    const Type later = Tagged<SecondPanel>("SecondPanel", {std::make_shared<PanelTag>("Logo")});
    collector.CheckType(later);
    EXPECT_EQ(collector.GetAtrributeData("Logo")->type, later);
    auto panel = collector.CreateInstance<Panel>("Logo");
    ASSERT_NE(panel, nullptr);
    // Both classes convert to Panel, so a non-null result alone would not show which registration
    // was used.
    EXPECT_NE(dynamic_cast<SecondPanel*>(panel.get()), nullptr);
}

TEST(ManagerBaseWithAttrTest, CreateInstancePassesTheKeyAndMakesANewObjectEachTime) {
    PanelCollector collector;
    collector.CheckType(Tagged<FirstPanel>("FirstPanel", {std::make_shared<PanelTag>("Hall")}));
    EXPECT_EQ(collector.GetInstanceParams(*collector.GetAtrributeData("Hall")),
              std::vector<std::string>{"Hall"});
    auto a = collector.CreateInstance<Panel>("Hall");
    auto b = collector.CreateInstance<FirstPanel>("Hall");
    ASSERT_TRUE(a && b);
    // Both objects are still held here, so a reused address cannot make two separate objects look
    // equal.
    EXPECT_NE(a.get(), static_cast<Panel*>(b.get()));
    EXPECT_EQ(a->key, "Hall");
}

TEST(ManagerBaseWithAttrTest, CreateInstanceFailures) {
    PanelCollector collector;
    collector.CheckType(Tagged<NotAPanel>("NotAPanel", {std::make_shared<PanelTag>("Odd")}));
    collector.CheckType(Tagged<FailingPanel>("FailingPanel", {std::make_shared<PanelTag>("Bad")}));
    auto log = pelumo::LogCapture::attach();

    EXPECT_EQ(collector.CreateInstance<Panel>("Missing"), nullptr);
    // Comparing the whole list also proves that one message is written, holding the key and the
    // requested type's name.
    EXPECT_EQ(log->messages(), std::vector<std::string>{"没有找到:Missing -Panel"});
    log->clear();

    EXPECT_EQ(collector.CreateInstance<Panel>("Odd"), nullptr);  // not a Panel: no message
    EXPECT_TRUE(log->messages().empty());

    // A constructor's exception reaches the caller; it is not turned into a null result like the
    // two cases above.
    EXPECT_THROW(collector.CreateInstance<Panel>("Bad"), std::runtime_error);
}

// A component kind with one live copy.
struct Singleton : Tool::ComponentInstance<Singleton> {
    std::string_view type_name() const override { return "Singleton"; }
};

TEST(ComponentInstanceTest, ASecondCopyDestroysItsOwnObjectWhenItWakes) {
    pelumo::FrameLoop loop(0.02);
    pelumo::Scene scene(&loop);
    pelumo::SceneObject* first = scene.create_object("First");
    Singleton* kept = first->add_component<Singleton>();
    EXPECT_EQ(Singleton::instance(), kept);

    pelumo::SceneObject* second = scene.create_object("Second");
    // Taken before the component is added, because that call destroys the object and leaves the
    // raw pointer dangling.
    pelumo::Ref<pelumo::SceneObject> secondRef = second->ref();
    second->add_component<Singleton>();
    EXPECT_FALSE(secondRef.alive());  // at once, not at the end of the frame
    EXPECT_EQ(scene.find("Second"), nullptr);
    EXPECT_EQ(Singleton::instance(), kept);

    // A full frame shows that no delayed clean-up of the second copy clears the instance of the
    // first.
    loop.run_frame();
    EXPECT_EQ(Singleton::instance(), kept);
    // Once the live copy is gone the instance reads as null, and a new copy may take over.
    first->destroy_immediate();
    EXPECT_EQ(Singleton::instance(), nullptr);
    Singleton* next = scene.create_object("Third")->add_component<Singleton>();
    EXPECT_EQ(Singleton::instance(), next);
}

}  // namespace
