#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/runtime/sequence_ended.hpp"
#include "platform/runtime/task.hpp"

namespace rorizar {

class AppManager;
class AppState;
class Component;
class MachineCatalogue;
class PopUp;
class Scene;
class WebHandler;

// How a screen controller reaches what the app owns (the shared records, the backend client,
// the machine catalogue) and the two controllers of the scene (the manager, the pop-up). Nothing
// is kept between calls: every call asks the scene the controller belongs to afresh, so a
// sequence that asks again after each suspension never touches what went while it waited. Copy
// it freely; a copy is a scene handle and a flag.
//
// What the app owns is there for as long as the scene stands: a sequence needs no wait for it.
// Hooks and handlers run inside a live scene and use the Find* calls, which give nothing once the
// scene is going (and, for the manager and the pop-up, when the layout has none). Sequences use
// the reference calls: when the scene is going they end the sequence quietly (SequenceEnded,
// which spawned tasks and routines do not log), and a manager missing from a scene that stands
// is a broken layout, which fails the sequence with a message.
//
//   const ScreenContext ctx(*this);
//   Task<Regions> asking = ctx.Web().GetRegions(ctx.State().regions);
//   Regions cities = co_await ctx.Step(std::move(asking));
//   ctx.State().regions = std::move(cities);   // looked up again after the await
class ScreenContext {
 public:
  explicit ScreenContext(const Component& owner);

  // True once unloading has begun, and for good after.
  bool SceneGoing() const { return !*sceneLife_; }
  AppManager* FindManager() const;
  WebHandler* FindWeb() const;
  PopUp* FindPopUp() const;
  // What the app owns; none once the scene is going.
  MachineCatalogue* FindCatalogue() const;
  AppState* FindState() const;

  AppManager& Manager() const;
  WebHandler& Web() const;
  MachineCatalogue& Catalogue() const;
  AppState& State() const;

  // Ends the sequence (SequenceEnded) when the scene is going.
  void Check() const {
    if (SceneGoing()) throw SequenceEnded();
  }

  // Awaits one step of a sequence and then checks the scene again. A step that fails because the
  // scene went while it was under way (a request abandoned by the unloading backend client) ends
  // the sequence quietly too; any other failure stays a failure.
  template <class T>
  Task<T> Step(Task<T> step) const {
    const ScreenContext self = *this;  // the caller's context may be a temporary
    std::exception_ptr failure;
    if constexpr (std::is_void_v<T>) {
      try {
        co_await step;
      } catch (...) {
        failure = std::current_exception();
      }
      self.EndOrRethrow(failure);
    } else {
      std::optional<T> value;
      try {
        value.emplace(co_await step);
      } catch (...) {
        failure = std::current_exception();
      }
      self.EndOrRethrow(failure);
      co_return std::move(*value);
    }
  }

 private:
  void EndOrRethrow(const std::exception_ptr& failure) const {
    Check();
    if (failure) std::rethrow_exception(failure);
  }

  Scene* scene_;
  std::shared_ptr<const bool> sceneLife_;
};

}  // namespace rorizar
