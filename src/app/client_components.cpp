#include "app/client_components.hpp"

#include "app/demo_screen.hpp"

namespace rorizar {

const ComponentRegistry& ClientComponents() {
  static const ComponentRegistry registry = [] {
    ComponentRegistry r;
    RegisterElements(r);
    r.Register<DemoScreen>();
    r.Register<DemoRow>();
    return r;
  }();
  return registry;
}

}  // namespace rorizar
