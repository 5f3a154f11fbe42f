#include "app/frame_steps.hpp"

namespace rorizar {

void WireFrameSteps(Runtime& runtime, Scene& scene, Platform& platform) {
  runtime.On(FrameStep::Completions, [&platform] {
    platform.http.DeliverCompletions();
    platform.location.DeliverCompletions();
    platform.webView.DeliverCompletions();
    platform.gallery.DeliverCompletions();
    platform.push.DeliverCompletions();
    // Last, so that work a reply above asked for is, with the fakes, done in this same step.
    platform.background.DeliverCompletions();
  });
  runtime.On(FrameStep::Update, [&scene] { scene.UpdateComponents(); });
  runtime.On(FrameStep::Destroy, [&scene] { scene.FreeDestroyed(); });
}

}  // namespace rorizar
