/*
 * Keeps the UI lock as one flag on the current context: setting it needs a run, while without one
 * clearing does nothing and asking gives false.
 */
#include "logic/core/global_define.h"

#include "logic/core/logic_context.h"

namespace Hotfix {

void GlobalDefine::GlobalUILock() {
    LogicContext::Require("GlobalUILock").globalUILock = true;
}

void GlobalDefine::GlobalUIUnLock() {
    if (LogicContext* context = LogicContext::current())
        context->globalUILock = false;
}

bool GlobalDefine::CheckGlobalUILock() {
    LogicContext* context = LogicContext::current();
    return context && context->globalUILock;
}

}  // namespace Hotfix
