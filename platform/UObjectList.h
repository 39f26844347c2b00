// The owning object list: holds its items, frees them when they are removed, cleared or
// when the list dies. Plain access out of range throws EListError.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class EListError : public std::out_of_range {
public:
  explicit EListError(const std::string& Msg) : std::out_of_range(Msg) {}
};

template <class T>
class TObjectList {
public:
  TObjectList() = default;
  virtual ~TObjectList() = default;
  TObjectList(const TObjectList&) = delete;
  TObjectList& operator=(const TObjectList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  bool Empty() const { return FItems.empty(); }
  // Takes ownership; returns the new index.
  int32_t Add(std::unique_ptr<T> Item) {
    FItems.push_back(std::move(Item));
    return Count() - 1;
  }
  int32_t Add(T* Item) { return Add(std::unique_ptr<T>(Item)); }
  void Insert(int32_t Index, std::unique_ptr<T> Item) {
    if (Index < 0 || Index > Count()) Error(Index);
    FItems.insert(FItems.begin() + Index, std::move(Item));
  }
  // Plain indexed access.
  T* Get(int32_t Index) const {
    if (Index < 0 || Index >= Count()) Error(Index);
    return FItems[static_cast<size_t>(Index)].get();
  }
  T* operator[](int32_t Index) const { return Get(Index); }
  T* First() const { return Get(0); }
  T* Last() const { return Get(Count() - 1); }
  void Delete(int32_t Index) {  // frees the item
    if (Index < 0 || Index >= Count()) Error(Index);
    FItems.erase(FItems.begin() + Index);
  }
  bool Remove(const T* Item) {  // frees the first slot holding Item
    int32_t I = IndexOf(Item);
    if (I < 0) return false;
    Delete(I);
    return true;
  }
  // Takes the item out without freeing it.
  std::unique_ptr<T> Extract(int32_t Index) {
    if (Index < 0 || Index >= Count()) Error(Index);
    std::unique_ptr<T> R = std::move(FItems[static_cast<size_t>(Index)]);
    FItems.erase(FItems.begin() + Index);
    return R;
  }
  void Clear() { FItems.clear(); }
  int32_t IndexOf(const T* Item) const {
    for (size_t I = 0; I < FItems.size(); ++I)
      if (FItems[I].get() == Item) return static_cast<int32_t>(I);
    return -1;
  }
  void Exchange(int32_t A, int32_t B) {
    if (A < 0 || A >= Count()) Error(A);
    if (B < 0 || B >= Count()) Error(B);
    std::swap(FItems[static_cast<size_t>(A)], FItems[static_cast<size_t>(B)]);
  }
  void SetCapacity(int32_t N) {
    if (N > 0) FItems.reserve(static_cast<size_t>(N));
  }
  // Stable sort with a comparer answering <0 when A sorts first, 0 when equal, >0 otherwise.
  template <class Cmp>
  void Sort(Cmp Compare) {
    std::stable_sort(FItems.begin(), FItems.end(),
                     [&](const std::unique_ptr<T>& A, const std::unique_ptr<T>& B) {
                       return Compare(A.get(), B.get()) < 0;
                     });
  }

  // Range loops over the owned items (yield std::unique_ptr<T>&).
  auto begin() { return FItems.begin(); }
  auto end() { return FItems.end(); }
  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

protected:
  [[noreturn]] static void Error(int32_t Index) {
    throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  }
  std::vector<std::unique_ptr<T>> FItems;
};

// An owning list that takes a fresh number at every change of its slots, each number shared by
// all lists of its item type, so that a list made at a freed one's address never shows that
// one's: a walk kept over the list holds while the number has not moved. Its changing members
// move it; a slot is changed through them only (iteration hands the slots out read-only), and
// an owner that moves slots itself calls Touch.
template <class T>
class TStampedList : public TObjectList<T> {
  using TBase = TObjectList<T>;

public:
  uint64_t Changed() const { return FStamp; }
  void Touch() { FStamp = ++FStamps; }
  // The last number any list of the type took: while it stays, none has changed (nor has a
  // list been made).
  static uint64_t LastTouched() { return FStamps; }
  int32_t Add(std::unique_ptr<T> Item) {
    Touch();
    return TBase::Add(std::move(Item));
  }
  int32_t Add(T* Item) { return Add(std::unique_ptr<T>(Item)); }
  void Insert(int32_t Index, std::unique_ptr<T> Item) {
    Touch();
    TBase::Insert(Index, std::move(Item));
  }
  void Delete(int32_t Index) {
    Touch();
    TBase::Delete(Index);
  }
  bool Remove(const T* Item) {
    Touch();
    return TBase::Remove(Item);
  }
  std::unique_ptr<T> Extract(int32_t Index) {
    Touch();
    return TBase::Extract(Index);
  }
  void Clear() {
    Touch();
    TBase::Clear();
  }
  void Exchange(int32_t A, int32_t B) {
    Touch();
    TBase::Exchange(A, B);
  }
  template <class Cmp>
  void Sort(Cmp Compare) {
    Touch();
    TBase::Sort(Compare);
  }
  auto begin() const { return this->FItems.cbegin(); }
  auto end() const { return this->FItems.cend(); }

private:
  static inline uint64_t FStamps = 0;
  uint64_t FStamp = ++FStamps;
};
