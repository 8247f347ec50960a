// Host messages reach the broadcaster through the scene's AndroidBridge and the logic's hook on
// the program's host; calls to the host are logged on the desktop.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/runtime/android_bridge.h"
#include "engine/runtime/logic_host.h"
#include "engine/runtime/services.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "logic/account/android_msg.h"
#include "logic/account/host_bridge.h"
#include "logic/core/event_manager.h"

namespace {

using Hotfix::AndroidMsg;
using Hotfix::HostBridge;
using pelumo::AndroidBridge;

class HostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // EventManager is reached through static calls and its list is not part of the fixture.
        // The listener captures this, so TearDown must remove the same callback, or a later
        // broadcast would write into a destroyed test.
        EventManager::AddListener<AndroidMsg>(AndroidMsg::kEventId, listener);
        log = pelumo::LogCapture::attach();
        pelumo::LogicHooks hooks;
        hooks.host_json_message = &AndroidMsg::Receive;  // as the bootstrap installs it
        host.set_hooks(std::move(hooks));
        pelumo::Services services;
        services.host = &host;
        pelumo::Services::install(services);
    }
    void TearDown() override {
        EventManager::RemoveListener<AndroidMsg>(AndroidMsg::kEventId, listener);
        pelumo::Services::clear();
    }
    std::string Deliver(const std::string& method, const std::string& text) {
        // An empty result means the bridge took the call; otherwise the text says why it did not.
        return AndroidBridge::Deliver(scene, method, text);
    }

    pelumo::LogicHost host;

    pelumo::FrameLoop loop{0.02};
    pelumo::Scene scene{&loop};
    std::vector<AndroidMsg> received;
    Callback<AndroidMsg> listener =
        Callback<AndroidMsg>::From([this](AndroidMsg msg) { received.push_back(msg); });
    std::shared_ptr<pelumo::LogCapture> log;
};

TEST_F(HostBridgeTest, TipJsonMsgBroadcastsTheDecodedMessage) {
    pelumo::SceneObject* holder = scene.create_object("Bridge");
    // The bridge sits on an inactive child, so the search must reach below the roots and include
    // objects that are switched off.
    scene.create_object("Inner", holder)->set_active(false);
    scene.find("Bridge/Inner")->add_component<AndroidBridge>();
    // 102 is the number of OneKeyLogin, and the unknown field Other must not stop the decoding.
    const std::string text = R"({"MsgTypeID":102,"StrValue":"x","Other":1})";
    EXPECT_EQ(Deliver("TipJsonMsg", text), "");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].MsgTypeID, AndroidMsg::OneKeyLogin);
    EXPECT_EQ(received[0].StrValue, "x");
    // The logged prefix is spelled TipJsonMSg, unlike the method name passed to Deliver.
    EXPECT_TRUE(log->contains("TipJsonMSg" + text));
}

// 4294967398 is 2^32 + 102: cut down to 32 bits it would turn into 102 and pass for a login
// message, so the range has to be checked before the number is narrowed.
TEST_F(HostBridgeTest, UndecodableMessagesAndTipMsgBroadcastNothing) {
    scene.create_object("Bridge")->add_component<AndroidBridge>();
    // The last three were found by fuzzing: a number no int holds, read as one, had no defined
    // value, and one too large for a double stopped the app.
    for (const std::string text :
         {"", "{", "[1,2]", R"({"MsgTypeID":"102"})", R"({"MsgTypeID":4.4e108})",
          R"({"MsgTypeID":4294967398})", R"({"MsgTypeID":1e999})"})
        EXPECT_EQ(Deliver("TipJsonMsg", text), "") << text;
    // TipMsg is accepted, yet even a well-formed message sent through it is not broadcast.
    EXPECT_EQ(Deliver("TipMsg", R"({"MsgTypeID":102})"), "");
    EXPECT_TRUE(received.empty());
    // One line for each of the seven bad texts; TipMsg adds none.
    EXPECT_EQ(log->count("host message dropped"), 7u);
    EXPECT_NE(Deliver("Other", "x"), "");
}

TEST_F(HostBridgeTest, DeliveryWithoutABridgeFails) {
    scene.create_object("Nothing");
    EXPECT_EQ(Deliver("TipJsonMsg", R"({"MsgTypeID":1})"), "no AndroidBridge in the scene");
    EXPECT_TRUE(received.empty());
}

TEST_F(HostBridgeTest, AMessageBeforeTheLogicRunsIsDroppedWithALine) {
    scene.create_object("Bridge")->add_component<AndroidBridge>();
    // Closing the host stops the logic while the bridge stays in the scene. Deliver therefore
    // still reports success, and only the log shows that the message was lost.
    host.close();
    EXPECT_EQ(Deliver("TipJsonMsg", R"({"MsgTypeID":102,"StrValue":"x"})"), "");
    EXPECT_TRUE(received.empty());
    EXPECT_TRUE(log->contains("host message dropped: the logic is not running"));
}

TEST_F(HostBridgeTest, HostCallsAreLoggedAndNotDoneOnTheDesktop) {
    // This local HostBridge hides the fixture's LogicHost of the same name.
    HostBridge host;
    // Call returns false both for a method the host knows and for one it does not, so only the log
    // line tells the two apart.
    EXPECT_FALSE(host.Call("launchOtherApp", {"com.tencent.mm"}));
    EXPECT_TRUE(log->contains("HostBridge.launchOtherApp(com.tencent.mm): no host application"));
    EXPECT_FALSE(host.Call("TryOneKey"));
    EXPECT_FALSE(host.Call("nosuch"));
    EXPECT_TRUE(log->contains("HostBridge.nosuch(): the host offers no such method"));
}

}  // namespace
