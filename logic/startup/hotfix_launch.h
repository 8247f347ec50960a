// `HotfixLaunch`: the single entry point of the logic. The start screen calls Start once, after
// its content update: linked into the app Start(false), loaded as a code module Start(true).
// Start makes the run's `LogicContext` (which owns every manager, controller and panel), finds
// the managers among the module's classes, lets the tag collectors register the tagged classes,
// runs every Init, installs the frame hooks on the program's `LogicHost`, runs every Start, and
// opens the transition overlay behind which the stored sign-in is checked. It returns the
// context to the program, which keeps it for the run and destroys it before the engine goes.
// From then on the managers are ticked every frame, in discovery order.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/logic_host.h"
#include "logic/core/global_define.h"
#include "logic/core/i_manager.h"
#include "logic/startup/manager_discovery.h"

namespace Hotfix {

class HotfixLaunch {
public:
    static inline const std::string VersionTestKey = GlobalDefine::LOGIC_VERSION_KEY;

    // The logic of one run: its context, bootstrapped over the module's classes.
    static std::unique_ptr<pelumo::LogicInstance> Start(bool isHotfix);
    // The bootstrap in the current context over a given class list (null: the module's classes
    // could not be found). Start calls it with the module's table; tests pass their own classes.
    static void StartWithClasses(const ClassList* classes);
    // The managers the bootstrap found in the current context, in discovery order.
    static const std::vector<Manager::IManager*>& Managers();

    static void GameLauch();
    // Makes sure the routine host (IEnumeratorTool) is registered and in the scene.
    static void EnsureRoutineHost();
    static void Update();
    static void LateUpdate();
    static void FixedUpdate();
    static void OnApplicationQuit();
};

}  // namespace Hotfix
