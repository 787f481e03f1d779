#pragma once

#include <algorithm>
#include <compare>
#include <cstddef>
#include <iterator>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace base {

// A list that owns its objects and is read as plain pointers: iteration, [], front() and
// back() give T*, so code that walks it reads as it did over a vector of pointers (the names
// are std::vector's for the same reason). Objects leave it either deleted (erase, keepIf,
// clear) or handed out (take). Whatever deletes takes the object out of the list first, so a
// destructor that looks at the list no longer finds itself there; clear() and the destructor
// go front to back.
template <class T>
class OwnedList {
  using Slots = std::vector<std::unique_ptr<T>>;

 public:
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using reference = T*;
    using pointer = void;

    const_iterator() = default;
    explicit const_iterator(typename Slots::const_iterator slot) : mSlot(slot) {}

    T* operator*() const { return mSlot->get(); }
    T* operator[](difference_type n) const { return mSlot[n].get(); }
    const_iterator& operator++() {
      ++mSlot;
      return *this;
    }
    const_iterator operator++(int) { return const_iterator(mSlot++); }
    const_iterator& operator--() {
      --mSlot;
      return *this;
    }
    const_iterator operator--(int) { return const_iterator(mSlot--); }
    const_iterator& operator+=(difference_type n) {
      mSlot += n;
      return *this;
    }
    const_iterator& operator-=(difference_type n) {
      mSlot -= n;
      return *this;
    }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator& a, const const_iterator& b) { return a.mSlot - b.mSlot; }
    friend bool operator==(const const_iterator& a, const const_iterator& b) { return a.mSlot == b.mSlot; }
    friend auto operator<=>(const const_iterator& a, const const_iterator& b) { return a.mSlot <=> b.mSlot; }

    typename Slots::const_iterator slot() const { return mSlot; }

   private:
    typename Slots::const_iterator mSlot{};
  };
  using iterator = const_iterator;
  using value_type = T*;
  using size_type = std::size_t;

  OwnedList() = default;
  OwnedList(const OwnedList&) = delete;
  OwnedList& operator=(const OwnedList&) = delete;
  OwnedList(OwnedList&& other) noexcept = default;
  OwnedList& operator=(OwnedList&& other) noexcept {
    if (this != &other) {
      clear();
      mSlots = std::move(other.mSlots);
    }
    return *this;
  }
  ~OwnedList() { clear(); }

  std::size_t size() const { return mSlots.size(); }
  bool empty() const { return mSlots.empty(); }
  void reserve(std::size_t n) { mSlots.reserve(n); }

  T* operator[](std::size_t i) const { return mSlots[i].get(); }
  T* front() const { return mSlots.front().get(); }
  T* back() const { return mSlots.back().get(); }
  const_iterator begin() const { return const_iterator(mSlots.begin()); }
  const_iterator end() const { return const_iterator(mSlots.end()); }

  // Takes the object over (a raw pointer straight from `new`, as the list's users make them).
  void push_back(T* object) { mSlots.emplace_back(object); }
  template <class U>
  void push_back(std::unique_ptr<U> object) {
    mSlots.push_back(std::move(object));
  }
  template <class U = T, class... Args>
  U* emplace_back(Args&&... args) {
    auto object = std::make_unique<U>(std::forward<Args>(args)...);
    U* made = object.get();
    mSlots.push_back(std::move(object));
    return made;
  }

  // Takes every object of the other list over, after this list's own, in their order.
  void append(OwnedList&& other) {
    for (std::unique_ptr<T>& object : other.mSlots) mSlots.push_back(std::move(object));
    other.mSlots.clear();
  }

  // Takes the object over, placed before `at`.
  void insert(const_iterator at, T* object) { mSlots.emplace(mSlots.begin() + (at.slot() - mSlots.cbegin()), object); }

  // Deletes the object at `at` (after taking it out); gives the place after it.
  const_iterator erase(const_iterator at) {
    const std::size_t index = static_cast<std::size_t>(at - begin());
    take(at).reset();
    return begin() + static_cast<std::ptrdiff_t>(index);
  }

  // Hands the object at `at` out, undeleted.
  std::unique_ptr<T> take(const_iterator at) {
    auto slot = mSlots.begin() + (at.slot() - mSlots.cbegin());
    std::unique_ptr<T> object = std::move(*slot);
    mSlots.erase(slot);
    return object;
  }

  // Walks the list front to back, `keep(T*)` (or `keep(T*, index)`) deciding for each
  // object; one not kept is deleted at once, before the next is asked, and the kept ones
  // move down in order. Objects pushed meanwhile are walked too.
  template <class Keep>
  void keepIf(Keep&& keep) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mSlots.size(); ++i) {
      T* object = mSlots[i].get();
      bool stays;
      if constexpr (std::is_invocable_v<Keep&, T*, std::size_t>) {
        stays = keep(object, i);
      } else {
        stays = keep(object);
      }
      if (stays) {
        if (kept != i) mSlots[kept] = std::move(mSlots[i]);
        ++kept;
      } else {
        std::unique_ptr<T> gone = std::move(mSlots[i]);
      }
    }
    mSlots.resize(kept);
  }

  // Takes out, in order, the objects `keep(T*)` refuses, the kept ones moving down; the caller
  // deletes them once the list is whole again (where a destructor looks at the list).
  template <class Keep>
  std::vector<std::unique_ptr<T>> takeUnless(Keep&& keep) {
    std::vector<std::unique_ptr<T>> taken;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < mSlots.size(); ++i) {
      if (keep(mSlots[i].get())) {
        if (kept != i) mSlots[kept] = std::move(mSlots[i]);
        ++kept;
      } else {
        taken.push_back(std::move(mSlots[i]));
      }
    }
    mSlots.resize(kept);
    return taken;
  }

  // Deletes every object, the first first.
  void clear() {
    while (!mSlots.empty()) take(begin()).reset();
  }

  void reverse() { std::reverse(mSlots.begin(), mSlots.end()); }

  template <class Less>
  void stableSort(Less less) {
    std::stable_sort(mSlots.begin(), mSlots.end(), [&less](const std::unique_ptr<T>& a, const std::unique_ptr<T>& b) {
      return less(a.get(), b.get());
    });
  }

 private:
  Slots mSlots;
};

}  // namespace base
