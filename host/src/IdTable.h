// Live objects by id: an open-addressing table (linear probing, at most
// half full) that owns them. Its size follows the objects alive, not every
// id ever given (ids are never reused), so that a look-up touches a small
// dense array however many objects the scene has made and deleted. Ids are
// scattered over the slots by a multiplicative hash: ids follow one another,
// and the slot of id modulo the size would pack the objects made together
// into runs that later ids, wrapping round, have to probe through.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "Classes.h"

namespace host::detail {

template <typename Object>
class IdTable {
 public:
  // The live object of that id, or null.
  Object* Find(Id id) const {
    if (id == 0 || slots_.empty()) return nullptr;
    for (size_t i = Home(id);; i = (i + 1) & mask_) {
      const Slot& slot = slots_[i];
      if (slot.id == id) return slot.object.get();
      if (slot.id == 0) return nullptr;
    }
  }

  // Takes the object of an id not in the table.
  void Insert(Id id, std::unique_ptr<Object> object) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Place(Slot{id, std::move(object)});
    ++count_;
  }

  // Destroys the object of that id, if it is there.
  void Erase(Id id) {
    if (id == 0 || slots_.empty()) return;
    size_t hole = Home(id);
    while (slots_[hole].id != id) {
      if (slots_[hole].id == 0) return;
      hole = (hole + 1) & mask_;
    }
    std::unique_ptr<Object> doomed = std::move(slots_[hole].object);
    slots_[hole].id = 0;
    --count_;
    // Backward shift: every later entry of the run that may fill the hole
    // moves into it, so that no look-up stops early at an empty slot.
    for (size_t next = (hole + 1) & mask_; slots_[next].id != 0; next = (next + 1) & mask_) {
      const size_t home = Home(slots_[next].id);
      const bool reachesHole =
          hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
      if (!reachesHole) continue;
      slots_[hole] = std::move(slots_[next]);
      slots_[next].id = 0;
      hole = next;
    }
  }

  // Calls visit(object) for every live object, in no particular order.
  template <typename Visit>
  void VisitAll(Visit&& visit) const {
    for (const Slot& slot : slots_) {
      if (slot.id != 0) visit(*slot.object);
    }
  }

 private:
  struct Slot {
    Id id = 0;  // 0: empty
    std::unique_ptr<Object> object;
  };

  size_t Home(Id id) const {
    return static_cast<size_t>((id * 0x9E3779B97F4A7C15ull) >> shift_) & mask_;
  }

  void Place(Slot slot) {
    size_t i = Home(slot.id);
    while (slots_[i].id != 0) i = (i + 1) & mask_;
    slots_[i] = std::move(slot);
  }

  void Grow() {
    std::vector<Slot> old = std::move(slots_);
    const size_t size = old.empty() ? 64 : old.size() * 2;
    slots_ = std::vector<Slot>(size);
    mask_ = size - 1;
    shift_ = 64;
    for (size_t s = size; s > 1; s >>= 1) --shift_;
    for (Slot& slot : old) {
      if (slot.id != 0) Place(std::move(slot));
    }
  }

  std::vector<Slot> slots_;
  size_t mask_ = 0;
  unsigned shift_ = 64;  // 64 - log2(size): the hash's top bits pick the slot
  size_t count_ = 0;
};

}  // namespace host::detail
