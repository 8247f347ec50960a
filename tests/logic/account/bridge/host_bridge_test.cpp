// Host messages reach the broadcaster through the scene's AndroidBridge; calls to the host are
// logged on the desktop.
#include <gtest/gtest.h>

#include <optional>

#include "engine/core/frame_loop.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "engine/scene/scene_object.h"
#include "logic/account/android_bridge.h"
#include "logic/account/android_msg.h"
#include "logic/account/host_bridge.h"
#include "logic/core/event_manager.h"

namespace {

using Hotfix::AndroidBridge;
using Hotfix::AndroidMsg;
using Hotfix::HostBridge;

class HostBridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        EventManager::AddListener<AndroidMsg>(AndroidMsg::kEventId, listener);
        log = pelumo::LogCapture::attach();
    }
    void TearDown() override {
        EventManager::RemoveListener<AndroidMsg>(AndroidMsg::kEventId, listener);
    }

    pelumo::FrameLoop loop{0.02};
    pelumo::Scene scene{&loop};
    std::vector<AndroidMsg> received;
    Callback<AndroidMsg> listener =
        Callback<AndroidMsg>::From([this](AndroidMsg msg) { received.push_back(msg); });
    std::shared_ptr<pelumo::LogCapture> log;
};

TEST_F(HostBridgeTest, TipJsonMsgBroadcastsTheDecodedMessage) {
    pelumo::SceneObject* holder = scene.create_object("Bridge");
    scene.create_object("Inner", holder)->set_active(false);
    scene.find("Bridge/Inner")->add_component<AndroidBridge>();
    const std::string text = R"({"MsgTypeID":102,"StrValue":"x","Other":1})";
    EXPECT_EQ(HostBridge::Deliver("TipJsonMsg", text, &scene), "");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].MsgTypeID, AndroidMsg::OneKeyLogin);
    EXPECT_EQ(received[0].StrValue, "x");
    EXPECT_TRUE(log->contains("TipJsonMSg" + text));
}

TEST_F(HostBridgeTest, UndecodableMessagesAndTipMsgBroadcastNothing) {
    scene.create_object("Bridge")->add_component<AndroidBridge>();
    for (const std::string text : {"", "{", "[1,2]", R"({"MsgTypeID":"102"})"})
        EXPECT_EQ(HostBridge::Deliver("TipJsonMsg", text, &scene), "") << text;
    EXPECT_EQ(HostBridge::Deliver("TipMsg", R"({"MsgTypeID":102})", &scene), "");
    EXPECT_TRUE(received.empty());
    EXPECT_EQ(log->count("host message dropped"), 4u);
    EXPECT_NE(HostBridge::Deliver("Other", "x", &scene), "");
}

TEST_F(HostBridgeTest, DeliveryWithoutABridgeFails) {
    scene.create_object("Nothing");
    EXPECT_EQ(HostBridge::Deliver("TipJsonMsg", R"({"MsgTypeID":1})", &scene),
              "no AndroidBridge in the scene");
    EXPECT_TRUE(received.empty());
}

TEST_F(HostBridgeTest, HostCallsAreLoggedAndNotDoneOnTheDesktop) {
    HostBridge host;
    EXPECT_FALSE(host.Call("launchOtherApp", {"com.tencent.mm"}));
    EXPECT_TRUE(log->contains("HostBridge.launchOtherApp(com.tencent.mm): no host application"));
    EXPECT_FALSE(host.Call("TryOneKey"));
    EXPECT_FALSE(host.Call("nosuch"));
    EXPECT_TRUE(log->contains("HostBridge.nosuch(): the host offers no such method"));
}

}  // namespace
