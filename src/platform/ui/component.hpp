#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/runtime/task.hpp"
#include "platform/ui/list_source.hpp"
#include "platform/ui/weak.hpp"

namespace rorizar {

class View;
class Scene;
struct Platform;

// Gives a component class the name by which layouts, look-ups and logs know it.
#define RORIZAR_COMPONENT(Type)                        \
 public:                                               \
  static constexpr std::string_view kTypeName = #Type; \
  std::string_view TypeName() const override {         \
    return kTypeName;                                  \
  }

// Behaviour attached to a view. Hooks, in the order the view tree guarantees:
// Awake when the component joins a live scene; OnEnable whenever it becomes active in the
// hierarchy (parents before children); Start once, before its first Update; Update every frame
// while active; OnDisable when it leaves the active hierarchy (children before parents);
// OnDestroy when its memory is about to be freed, at the end of the frame it was destroyed in.
class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component();

  virtual std::string_view TypeName() const = 0;

  View& view() const { return *view_; }
  Scene& scene() const;
  Platform& platform() const;
  bool Destroyed() const { return !lifetime_.Alive(); }
  // Attached to a view that belongs to a scene.
  bool InScene() const;
  bool ActiveAndEnabled() const;

  // A frame-driven routine owned by this component: it ends when StopRoutines is called, when the
  // view leaves the active hierarchy and when the component is destroyed. A stopped routine never
  // resumes; its frames are freed at the end of the frame.
  void StartRoutine(Task<void> routine);
  void StopRoutines();
  std::size_t RunningRoutines() const;

  template <class T>
  Weak<T> WeakAs(T* self) const {
    return Weak<T>(self, lifetime_.Flag());
  }
  Weak<Component> GetWeak() { return Weak<Component>(this, lifetime_.Flag()); }

  // The layout's bindings of this component's events ("onClick" -> "HomeScreen.ShowHistory"),
  // kept for tree dumps and scripts that name a view by the handler it triggers.
  struct EventBinding {
    std::string event;
    std::string handler;
  };
  std::vector<EventBinding> layoutBindings;

 protected:
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

 private:
  friend class View;
  friend class Scene;
  friend void Destroy(Component& component);
  void SweepRoutines();

  View* view_ = nullptr;
  bool awoken_ = false;
  bool enabled_ = false;  // OnEnable delivered and not yet matched by OnDisable
  bool started_ = false;
  std::vector<Task<void>> routines_;
  Lifetime lifetime_;
};

// Implemented by row controllers that a list fills by index. The list hands the row its source
// before each index, and the row shows the source's entry there (CellEntry), never reaching into
// whoever holds the entries.
class CellReceiver {
 public:
  virtual ~CellReceiver() = default;
  virtual void ScrollCellIndex(int index) = 0;
  void ShowFrom(std::shared_ptr<const ListSource> source) { cellSource_ = std::move(source); }

 protected:
  // The entry at `index` of the source the row was last filled from; null without a source, for
  // an index it does not have, or for a source of another kind.
  template <class T>
  const T* CellEntry(int index) const {
    const auto* typed = dynamic_cast<const ListSourceOf<T>*>(cellSource_.get());
    if (typed == nullptr || index < 0) return nullptr;
    return typed->At(static_cast<std::size_t>(index));
  }
  std::size_t CellCount() const { return cellSource_ ? cellSource_->Count() : 0; }

 private:
  std::shared_ptr<const ListSource> cellSource_;
};

}  // namespace rorizar
