// The broadcaster: signature checks with their exact texts, removal by an equal handler, call
// order and the snapshot taken by a broadcast, permanent ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.h"
#include "logic/core/event_manager.h"

namespace {

// Receivers point to one shared list, so the calls of several receivers are recorded in the order
// they happened.
struct Receiver {
    std::vector<std::string>* calls;
    std::string name;
    void OnInt(int v) { calls->push_back(name + ":" + std::to_string(v)); }
    void OnPair(int id, float p) {
        calls->push_back(name + ":" + std::to_string(id) + "/" + std::to_string(p));
    }
    void OnNothing() { calls->push_back(name); }
};

class EventManagerTest : public ::testing::Test {
protected:
    // The event table is static and outlives a test, so it is cleared on both sides. Cleanup keeps
    // permanent ids, so a test that marks one has to remove its own handler.
    void SetUp() override { EventManager::Cleanup(); }
    void TearDown() override { EventManager::Cleanup(); }
    std::vector<std::string> calls;
    Receiver a{&calls, "A"};
    Receiver b{&calls, "B"};
};

// Runs f and returns the text of its exception. The marker at the end makes a missing exception
// fail the comparison with a readable value.
template <class F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<nothing raised>";
}

TEST_F(EventManagerTest, AddingAnotherSignatureFailsAndKeepsTheFirstHandler) {
    EventManager::AddListener<int>(501, Callback<int>(&a, &Receiver::OnInt));
    using IntFloat = Callback<int, float>;
    // Here the signature is deduced from the handler, and below it is spelled out; both forms must
    // be refused.
    EXPECT_THROW(EventManager::AddListener(501, IntFloat(&a, &Receiver::OnPair)),
                 EventManager::ListenerException);
    EXPECT_EQ(MessageOf([&] {
                  EventManager::AddListener<int, float>(
                      501, Callback<int, float>(&a, &Receiver::OnPair));
              }),
              "Attempting to add listener with inconsistent signature for event type 501. Current "
              "listeners have type Callback<int> and listener being added has type "
              "Callback<int, float>");
    // The refused handlers left no trace: the broadcast reaches A once and the id still has one
    // handler.
    EventManager::Broadcast<int>(501, 7);
    EXPECT_EQ(calls, std::vector<std::string>{"A:7"});
    EXPECT_EQ(EventManager::HandlerCount(501), 1u);
}

TEST_F(EventManagerTest, RemovalTextsForUnknownIdsAndOtherSignatures) {
    EventManager::AddListener<int>(502, Callback<int>(&a, &Receiver::OnInt));
    EventManager::RemoveListener<int>(502, Callback<int>(&a, &Receiver::OnInt));
    // Removing the last handler drops the id itself. That is why the same removal again raises the
    // "doesn't know" text instead of passing silently.
    EXPECT_FALSE(EventManager::HasEvent(502));
    EXPECT_EQ(
        MessageOf(
            [&] { EventManager::RemoveListener<int>(502, Callback<int>(&a, &Receiver::OnInt)); }),
        "Attempting to remove listener for type \"502\" but Messenger doesn't know about this "
        "event type.");

    EventManager::AddListener<int>(503, Callback<int>(&a, &Receiver::OnInt));
    EXPECT_EQ(
        MessageOf([&] {
            EventManager::RemoveListener<int, float>(503,
                                                     Callback<int, float>(&a, &Receiver::OnPair));
        }),
        "Attempting to remove listener with inconsistent signature for event type 503. Current "
        "listeners have type Callback<int> and listener being removed has type "
        "Callback<int, float>");
    // A handler without arguments also counts as another signature than Callback<int>.
    EXPECT_THROW(EventManager::RemoveListener(503, Callback<>(&a, &Receiver::OnNothing)),
                 EventManager::ListenerException);
}

TEST_F(EventManagerTest, AnIdHoldingAnEmptyValueReportsTheNullListener) {
    // An empty callback still creates the entry, with its signature but no handler. The id is then
    // known, so removal reports a null listener and a broadcast raises, where an unknown id would
    // be silent.
    EventManager::AddListener<int>(504, Callback<int>());
    EXPECT_TRUE(EventManager::HasEvent(504));
    EXPECT_EQ(MessageOf([&] {
                  EventManager::RemoveListener<int>(504, Callback<int>(&a, &Receiver::OnInt));
              }),
              "Attempting to remove listener with for event type \"504\" but current listener is "
              "null.");
    EXPECT_THROW(EventManager::Broadcast<int>(504, 1), EventManager::BroadcastException);
}

TEST_F(EventManagerTest, AFreshlyBuiltEqualHandlerRemovesTheRegisteredOne) {
    EventManager::AddListener<int>(505, Callback<int>(&a, &Receiver::OnInt));
    EventManager::AddListener<int>(505, Callback<int>(&b, &Receiver::OnInt));
    // Never added: nothing changes, nothing is raised.
    Receiver c{&calls, "C"};
    // The id is known and the signature fits, so an unmatched handler is ignored; an unknown id
    // would raise.
    EventManager::RemoveListener<int>(505, Callback<int>(&c, &Receiver::OnInt));
    EXPECT_EQ(EventManager::HandlerCount(505), 2u);

    // This callback is a new object. It matches the registered one because it names the same
    // receiver and the same method.
    EventManager::RemoveListener<int>(505, Callback<int>(&a, &Receiver::OnInt));
    EventManager::Broadcast<int>(505, 1);
    EXPECT_EQ(calls, std::vector<std::string>{"B:1"});
}

struct DerivedReceiver : Receiver {};

TEST_F(EventManagerTest, AnOperationOfABaseClassIsTheSameHandlerThroughEitherPointer) {
    DerivedReceiver d;
    // The calls pointer has no default value, so it must be set before a handler could use it.
    d.calls = &calls;
    d.name = "D";
    EventManager::AddListener<int>(512, Callback<int>(&d, &Receiver::OnInt));
    // The callback was added through the derived pointer and is removed through the base one. The
    // id disappears, which shows that the two compared equal.
    EventManager::RemoveListener<int>(512,
                                      Callback<int>(static_cast<Receiver*>(&d), &Receiver::OnInt));
    EXPECT_FALSE(EventManager::HasEvent(512));
}

TEST_F(EventManagerTest, AHandlerAddedTwiceRunsTwiceAndOneRemovalTakesTheLastOccurrence) {
    EventManager::AddListener<int>(506, Callback<int>(&a, &Receiver::OnInt));
    EventManager::AddListener<int>(506, Callback<int>(&b, &Receiver::OnInt));
    EventManager::AddListener<int>(506, Callback<int>(&a, &Receiver::OnInt));
    EventManager::Broadcast<int>(506, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"A:2", "B:2", "A:2"}));
    calls.clear();
    // The list is A, B, A, and taking the last A leaves A, B. Taking the first would leave B, A
    // and record "B:3" before "A:3".
    EventManager::RemoveListener<int>(506, Callback<int>(&a, &Receiver::OnInt));
    EventManager::Broadcast<int>(506, 3);
    EXPECT_EQ(calls, (std::vector<std::string>{"A:3", "B:3"}));
}

TEST_F(EventManagerTest, BroadcastWithAnotherSignatureNamesTheIdInQuotes) {
    EventManager::AddListener<int, float>(102, Callback<int, float>(&a, &Receiver::OnPair));
    const std::string text = MessageOf([] { EventManager::Broadcast<int>(102, 5); });
    EXPECT_EQ(text,
              "Broadcasting message \"102\" but listeners have a different signature than the "
              "broadcaster.");
    EXPECT_THROW(EventManager::Broadcast<int>(102, 5), EventManager::BroadcastException);
    // 0.5 is a double, so the deduced signature is <int, double>. Arguments aren't converted to
    // fit the listeners; the call below matches with 0.5f.
    EXPECT_THROW(EventManager::Broadcast(102, 5, 0.5), EventManager::BroadcastException);
    EventManager::Broadcast<int, float>(102, 5, 0.5f);
    // The one recorded call is from the matching broadcast, so the refused ones ran no handler.
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(EventManagerTest, BroadcastWithoutListenersIsSilent) {
    auto log = pelumo::LogCapture::attach();
    // An id without listeners is a normal case for a sender: no exception and no log line, with or
    // without arguments.
    EXPECT_NO_THROW(EventManager::Broadcast<int>(1, 0));
    EXPECT_NO_THROW(EventManager::Broadcast(507));
    EXPECT_TRUE(log->messages().empty());
}

TEST_F(EventManagerTest, HandlersChangedDuringABroadcastCountFromTheNextOne) {
    Callback<int> bHandler(&b, &Receiver::OnInt);
    // The first broadcast works on a snapshot of both handlers, so B still runs after being
    // removed: "A:1", "B:1". The second finds this handler alone, and its repeated removal of B is
    // ignored because the id still exists.
    EventManager::AddListener<int>(508, Callback<int>::From([&](int v) {
                                       calls.push_back("A:" + std::to_string(v));
                                       EventManager::RemoveListener<int>(508, bHandler);
                                   }));
    EventManager::AddListener<int>(508, bHandler);
    EventManager::Broadcast<int>(508, 1);
    EventManager::Broadcast<int>(508, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"A:1", "B:1", "A:2"}));
}

TEST_F(EventManagerTest, AFailingHandlerStopsTheRestAndReachesTheBroadcaster) {
    EventManager::AddListenerSingle(509,
                                    Callback<>::From([] { throw std::runtime_error("boom"); }));
    EventManager::AddListenerSingle(509, Callback<>(&b, &Receiver::OnNothing));
    // The handler's own exception comes through unwrapped, not as a BroadcastException. B was
    // registered second and is not reached.
    EXPECT_THROW(EventManager::Broadcast(509), std::runtime_error);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventManagerTest, CleanupKeepsOnlyPermanentIds) {
    EventManager::AddListener<int>(10, Callback<int>(&a, &Receiver::OnInt));
    EventManager::AddListener<int>(101, Callback<int>(&a, &Receiver::OnInt));
    EventManager::AddListenerSingle(510, Callback<>(&a, &Receiver::OnNothing));
    EventManager::MarkAsPermanent(10);
    EventManager::Cleanup();
    EXPECT_TRUE(EventManager::HasEvent(10));
    EXPECT_FALSE(EventManager::HasEvent(101));
    EXPECT_FALSE(EventManager::HasEvent(510));
    // Id 10 survives the Cleanup in TearDown too, and its handler points into this fixture.
    // Without this removal the table would hold a dangling receiver in later tests.
    EventManager::RemoveListener<int>(10, Callback<int>(&a, &Receiver::OnInt));
}

TEST_F(EventManagerTest, PrintEventTableWritesItsHeaderOneLinePerIdAndALineFeed) {
    EventManager::AddListener<int, float>(511, Callback<int, float>(&a, &Receiver::OnPair));
    // The log is attached after the registration, so it holds just what the printing writes.
    auto log = pelumo::LogCapture::attach();
    EventManager::PrintEventTable();
    const auto lines = log->messages();
    // Three messages are the header, one id and the line feed. An id left behind by another test
    // would add a line.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "\t\t\t=== MESSENGER PrintEventTable ===");
    EXPECT_EQ(lines[1], "\t\t\t511\t\tCallback<int, float>");
    EXPECT_EQ(lines[2], "\n");
}

}  // namespace
