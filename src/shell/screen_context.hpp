#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "platform/runtime/sequence_ended.hpp"
#include "platform/runtime/task.hpp"
#include "platform/runtime/waits.hpp"

namespace rorizar {

class AppManager;
class Component;
class MachineCatalogue;
class PopUp;
class Scene;
class WebHandler;

// How a screen controller reaches the shared services: the manager, the backend client, the
// pop-up and the machine catalogue. Nothing is kept between calls: every call looks the service up
// afresh in the scene the controller belongs to, so a sequence that asks again after each
// suspension never touches what went while it waited. Copy it freely; a copy is a scene handle and
// a flag.
//
// Hooks and handlers run inside a live scene and use the Find* calls, which give nothing when a
// service is missing. Sequences use the reference calls: when the scene is going they end the
// sequence quietly (SequenceEnded, which spawned tasks and routines do not log), and a service
// missing from a scene that stands is a broken layout, which fails the sequence with a message.
//
//   const ScreenContext ctx(*this);
//   co_await ctx.UntilReady();
//   Task<Regions> asking = ctx.Web().GetRegions(ctx.Manager().regions);
//   Regions cities = co_await ctx.Step(std::move(asking));
//   ctx.Manager().regions = std::move(cities);   // looked up again after the await
class ScreenContext {
 public:
  explicit ScreenContext(const Component& owner);

  // True once unloading has begun, and for good after.
  bool SceneGoing() const { return !*sceneLife_; }
  // The manager and the backend client both exist.
  bool Ready() const;

  AppManager* FindManager() const;
  WebHandler* FindWeb() const;
  PopUp* FindPopUp() const;
  // The app's machine catalogue; none once the scene is going.
  MachineCatalogue* FindCatalogue() const;

  AppManager& Manager() const;
  WebHandler& Web() const;
  MachineCatalogue& Catalogue() const;

  // Ends the sequence (SequenceEnded) when the scene is going.
  void Check() const {
    if (SceneGoing()) throw SequenceEnded();
  }

  // Waits, testing once per frame, until the manager and the backend client exist, or until the
  // scene goes (after which the reference calls end the sequence).
  ConditionWait UntilReady() const;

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
