#pragma once

#include <cassert>
#include <memory>

namespace engine {

// Anything a Ref can point at. The token dies with the object, so every Ref to it reads
// empty afterwards instead of dangling.
class Tracked {
 public:
  Tracked() : token_(std::make_shared<char>(0)) {}
  Tracked(const Tracked&) = delete;
  Tracked& operator=(const Tracked&) = delete;
  virtual ~Tracked() = default;

  std::weak_ptr<const void> lifeToken() const { return token_; }

 private:
  std::shared_ptr<const void> token_;
};

// A reference to a scene object, component or asset that survives the destruction of its
// target as an empty reference.
template <typename T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) { Reset(target); }  // NOLINT: implicit like a pointer

  template <typename U>
  Ref(const Ref<U>& other) : target_(other.target_), token_(other.token_) {}

  void Reset(T* target = nullptr) {
    target_ = target;
    if (target) {
      token_ = target->lifeToken();
    } else {
      token_.reset();
    }
  }

  T* get() const { return token_.expired() ? nullptr : target_; }
  T* operator->() const {
    T* target = get();
    assert(target && "dereferenced an empty or destroyed reference");
    return target;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return get() != nullptr; }

  bool operator==(const Ref& other) const { return get() == other.get(); }
  bool operator==(const T* other) const { return get() == other; }

 private:
  template <typename U>
  friend class Ref;

  T* target_ = nullptr;
  std::weak_ptr<const void> token_;
};

}  // namespace engine
