#pragma once

#include "platform/platform.hpp"
#include "platform/runtime/runtime.hpp"
#include "platform/ui/scene.hpp"

namespace rorizar {

// Hooks a loaded scene and the platform's completions into the frame steps of a runtime. The
// scene must outlive every frame run afterwards.
void WireFrameSteps(Runtime& runtime, Scene& scene, Platform& platform);

}  // namespace rorizar
