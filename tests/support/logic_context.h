// A logic context owned by a test fixture: made when the fixture is, closed (every manager,
// controller and panel destroyed) by Close() or when the fixture goes. A fixture that owns
// engine parts (a scene, an asset system, a sound pool) declares it after them and calls Close()
// first in its TearDown, as the app closes its logic before its engine parts.
#pragma once

#include <memory>

#include "logic/core/logic_context.h"

namespace pelumo::testing {

class OwnLogicContext {
public:
    OwnLogicContext() : context_(std::make_unique<Hotfix::LogicContext>()) {}
    void Close() { context_.reset(); }
    // Closes the current one and opens a fresh context (a second run of the logic).
    void Renew() {
        context_.reset();
        context_ = std::make_unique<Hotfix::LogicContext>();
    }
    Hotfix::LogicContext* get() const { return context_.get(); }

private:
    std::unique_ptr<Hotfix::LogicContext> context_;
};

}  // namespace pelumo::testing
