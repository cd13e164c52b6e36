#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

// A multicast list of (receiver, operation) pairs. Subscribing appends; raising calls them
// in subscription order (nothing when empty); unsubscribing removes the first matching
// pair; clearing empties the list. A handler may subscribe or unsubscribe while the list
// is raised: the raise works on the list as it was when it began. The list is shared with
// the raises in progress and copied only when it is changed during one, so raising never
// allocates.
template <typename... Args>
class Callback {
 public:
  using Operation = std::function<void(Args...)>;

  // A receiver and one of its member operations.
  template <typename R>
  void Subscribe(R* receiver, void (R::*operation)(Args...)) {
    Edit().push_back({receiver, MemberKey(operation),
                      [receiver, operation](Args... args) { (receiver->*operation)(args...); }});
  }
  // A free operation, identified by `key` (for example its owner) for unsubscribing.
  void Subscribe(const void* key, Operation operation) {
    Edit().push_back({key, 0, std::move(operation)});
  }

  template <typename R>
  void Unsubscribe(R* receiver, void (R::*operation)(Args...)) {
    Remove(receiver, MemberKey(operation));
  }
  void Unsubscribe(const void* key) { Remove(key, 0); }

  void Clear() { entries_.reset(); }
  bool empty() const { return !entries_ || entries_->empty(); }
  size_t size() const { return entries_ ? entries_->size() : 0; }

  void Raise(Args... args) const {
    if (empty()) return;
    // Holding the list keeps it as it is now while handlers change the callback.
    const std::shared_ptr<const std::vector<Entry>> list = entries_;
    for (const Entry& entry : *list) entry.call(args...);
  }
  void operator()(Args... args) const { Raise(args...); }

 private:
  struct Entry {
    const void* receiver;
    uint64_t operationKey;
    Operation call;
  };

  // Member pointers cannot be ordered or hashed portably: hash their bytes (FNV-1a). The
  // key is 64 bits wide on every target: a 32-bit size_t would cut the constants.
  template <typename M>
  static uint64_t MemberKey(M operation) {
    uint64_t key = 1469598103934665603ull;
    const auto* bytes = reinterpret_cast<const unsigned char*>(&operation);
    for (size_t i = 0; i < sizeof(operation); ++i) key = (key ^ bytes[i]) * 1099511628211ull;
    return key | 1u;  // never 0, the key of free operations
  }

  void Remove(const void* receiver, uint64_t operationKey) {
    if (!entries_) return;
    const auto matches = [&](const Entry& e) {
      return e.receiver == receiver && e.operationKey == operationKey;
    };
    if (std::none_of(entries_->begin(), entries_->end(), matches)) return;
    std::vector<Entry>& entries = Edit();
    entries.erase(std::find_if(entries.begin(), entries.end(), matches));
  }

  // The list to change: a copy of its own when a raise (or a copied callback) shares it.
  std::vector<Entry>& Edit() {
    if (!entries_) {
      entries_ = std::make_shared<std::vector<Entry>>();
    } else if (entries_.use_count() > 1) {
      entries_ = std::make_shared<std::vector<Entry>>(*entries_);
    }
    return *entries_;
  }

  std::shared_ptr<std::vector<Entry>> entries_;
};

}  // namespace engine
