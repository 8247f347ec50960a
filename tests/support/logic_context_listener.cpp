// Gives every test case of a logic test binary its own `LogicContext`, so cases never share
// managers, controllers, panels, broadcaster handlers or the UI lock, also when a binary runs
// all its cases in one process. Fixtures that own engine parts make their own context on top of
// this one (see tests/support/logic_context.h) and close it before their parts go.
#include <gtest/gtest.h>

#include <memory>

#include "logic/core/logic_context.h"

namespace {

class ContextPerCase : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override {
        context_ = std::make_unique<Hotfix::LogicContext>();
    }
    void OnTestEnd(const ::testing::TestInfo& info) override {
        if (Hotfix::LogicContext::current() != context_.get())
            ADD_FAILURE() << info.name() << " left a logic context open";
        context_.reset();
    }

private:
    std::unique_ptr<Hotfix::LogicContext> context_;
};

const bool registered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new ContextPerCase);
    return true;
}();

}  // namespace
