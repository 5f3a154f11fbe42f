/*
 * Finds the session's owner by casting each component of a scene to SessionHost; the first match
 * wins.
 */
#include "backend/session_host.hpp"

#include "platform/ui/scene.hpp"

namespace rorizar {

SessionHost* SessionHost::InScene(const Scene& scene) {
  for (Component* c : scene.FindAll<Component>()) {
    if (auto* host = dynamic_cast<SessionHost*>(c)) return host;
  }
  return nullptr;
}

}  // namespace rorizar
