// The sample scene's template, built into the app.
#pragma once

namespace pelumo::app {
extern const char* const kSampleSceneJson;
}
