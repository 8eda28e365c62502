#pragma once
// The quicksort both sorts of a run use: the variation table's entries by text, the stop
// records by position and departure.
//
// The order of equal elements matters and is no stable order: the reports' bytes depend on
// it. Entries with equal texts keep their counts apart until the merge, which passes each
// one's counts on to the next; equal stop records (the same position and departure, written
// differently) give the summary the text of the one that ends up first. So this sorts
// exactly as the program always has, step for step: Hoare's partition around the element
// that stands in the middle when the call begins, which stays the pivot while the swaps
// move it, then the two parts, the lower first. It must not be replaced by std::sort or
// std::stable_sort.

#include <memory>
#include <utility>
#include <vector>

namespace korva {

namespace quicksort_detail {

// What stays the pivot while the swaps move the elements: a copy of a plain value; for an
// element held by pointer, the element itself (only the pointers move).
template <typename T>
T Pin(const T& element) {
    return element;
}
template <typename U>
const U& Pin(const std::unique_ptr<U>& element) {
    return *element;
}

// What less compares: the value, or the element a pointer holds.
template <typename T>
const T& Item(const T& element) {
    return element;
}
template <typename U>
const U& Item(const std::unique_ptr<U>& element) {
    return *element;
}

}  // namespace quicksort_detail

// Sorts positions lo..hi (counted from 1) of items by less.
template <typename T, typename Less>
void Quicksort(std::vector<T>& items, int lo, int hi, Less less) {
    using quicksort_detail::Item;
    auto at = [&items](int n) -> T& { return items[static_cast<std::size_t>(n - 1)]; };
    const auto& pivot = quicksort_detail::Pin(at((lo + hi) / 2));
    int i = lo;
    int j = hi;
    do {
        while (less(Item(at(i)), pivot)) ++i;
        while (less(pivot, Item(at(j)))) --j;
        if (i <= j) {
            std::swap(at(i), at(j));
            ++i;
            --j;
        }
    } while (j > i);
    if (lo < j) Quicksort(items, lo, j, less);
    if (i < hi) Quicksort(items, i, hi, less);
}

}  // namespace korva
