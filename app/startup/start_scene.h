// The first scene's template, built into the app: the interface root "UI" with its four layer
// roots (drawn Default, Banner, Loading, Popup from the bottom up), the start-up object "Launch"
// (start screen and back key) and the log console "DevConsole", hidden at start.
#pragma once

namespace pelumo::app {
extern const char* const kStartSceneJson;
}
