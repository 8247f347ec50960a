// `HotfixLaunch`: the single entry point of the logic. The start screen calls Start once, after
// its content update: linked into the app Start(false), loaded as a code module Start(true).
// Start finds the managers among the module's classes, lets the tag collectors register the
// tagged classes, runs every Init, installs the frame hooks on `Launch`, runs every Start, and
// opens the transition overlay behind which the stored sign-in is checked. From then on the
// managers are ticked every frame, in discovery order.
#pragma once

#include <string>
#include <vector>

#include "logic/core/i_manager.h"
#include "logic/startup/manager_discovery.h"

namespace Hotfix {

class HotfixLaunch {
public:
    static inline const std::string VersionTestKey = "22_09_06_1002";
    // The managers found, in discovery order; empty until Start, never changed after it.
    static inline std::vector<Manager::IManager*> m_managerList;

    static void Start(bool isHotfix);
    // The bootstrap over a given class list (null: the module's classes could not be found).
    // Start calls it with the module's table; tests pass their own classes.
    static void StartWithClasses(const ClassList* classes);

    static void GameLauch();
    static void Update();
    static void LateUpdate();
    static void FixedUpdate();
    static void OnApplicationQuit();
};

}  // namespace Hotfix
