#pragma once
// The growable list that holds the game's live objects (aliens, bullets, debris).
//
// Objects remove themselves from their own list while the list is being walked (a bullet that
// leaves the screen, an alien hit by a bullet, the alien that launches and re-sorts the whole alien
// list). A walk therefore goes through ForEach, which registers its position with the list:
// Remove and Sort move every running walk so that it carries on with the objects that remain,
// never skipping past the end or touching a freed object. Objects appended during a walk are
// reached by the same walk.
//
// The list does not own its objects: TGame frees them.
#include <cassert>
#include <cstddef>
#include <utility>
#include <vector>

namespace wendry {

template <class T>
class TObjectList {
public:
    explicit TObjectList(size_t capacity = 64) { Items.reserve(capacity); }
    TObjectList(const TObjectList&) = delete;
    TObjectList& operator=(const TObjectList&) = delete;

    int Count() const { return static_cast<int>(Items.size()); }
    T* operator[](int index) const { return Items[static_cast<size_t>(index)]; }

    int Add(T* item) {
        Items.push_back(item);
        return Count() - 1;
    }

    int IndexOf(const T* item) const {
        for (size_t i = 0; i < Items.size(); ++i)
            if (Items[i] == item) return static_cast<int>(i);
        return -1;
    }

    // Takes the object out of the list (it is not freed). Walks in progress step back over the
    // gap so that the next object is not skipped.
    bool Remove(const T* item) {
        const int index = IndexOf(item);
        if (index < 0) return false;
        Items.erase(Items.begin() + index);
        for (int w = 0; w < WalkCount; ++w) {
            if (index <= Walks[w].Cursor) --Walks[w].Cursor;
            if (Walks[w].Current == item) Walks[w].Current = nullptr;
        }
        return true;
    }

    void Clear() {
        Items.clear();
        for (int w = 0; w < WalkCount; ++w) {
            Walks[w].Cursor = -1;
            Walks[w].Current = nullptr;
        }
    }

    // Quicksort with a Hoare partition around the middle element; not stable. The comparer has
    // Compare(const T*, const T*) returning <0, 0 or >0. A walk in progress continues after the
    // object it was visiting, wherever the sort put it.
    template <class Comparer>
    void Sort(const Comparer& comparer) {
        if (Items.size() > 1) QuickSort(comparer, 0, Count() - 1);
        for (int w = 0; w < WalkCount; ++w) {
            if (Walks[w].Current) {
                Walks[w].Cursor = IndexOf(Walks[w].Current);
            } else if (Walks[w].Cursor >= Count()) {
                Walks[w].Cursor = Count() - 1;
            }
        }
    }

    // Calls f(object) for every object in list order, staying safe when f removes, appends or
    // re-sorts objects of this list.
    template <class F>
    void ForEach(F&& f) {
        assert(WalkCount < MaxWalks && "ForEach nested too deeply: raise MaxWalks");
        Walk& walk = Walks[WalkCount++];
        for (walk.Cursor = 0; walk.Cursor < Count(); ++walk.Cursor) {
            walk.Current = Items[static_cast<size_t>(walk.Cursor)];
            f(walk.Current);
        }
        --WalkCount;
    }

    typename std::vector<T*>::const_iterator begin() const { return Items.begin(); }
    typename std::vector<T*>::const_iterator end() const { return Items.end(); }

private:
    template <class Comparer>
    void QuickSort(const Comparer& comparer, int left, int right) {
        int i;
        do {
            i = left;
            int j = right;
            int pivot = (left + right) >> 1;
            do {
                while (comparer.Compare(Items[i], Items[pivot]) < 0) ++i;
                while (comparer.Compare(Items[j], Items[pivot]) > 0) --j;
                if (i <= j) {
                    if (i != j) std::swap(Items[i], Items[j]);
                    // The pivot is compared by position: follow it when it was swapped.
                    if (pivot == i)
                        pivot = j;
                    else if (pivot == j)
                        pivot = i;
                    ++i;
                    --j;
                }
            } while (i <= j);
            if (left < j) QuickSort(comparer, left, j);
            left = i;
        } while (i < right);
    }

    struct Walk {
        int Cursor = -1;
        T* Current = nullptr;
    };
    static constexpr int MaxWalks = 4;

    std::vector<T*> Items;
    Walk Walks[MaxWalks];
    int WalkCount = 0;
};

}  // namespace wendry
