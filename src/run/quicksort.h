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

#include <algorithm>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "run/worker_pool.h"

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

// Hoare's loop from positions i and j on (counted from 1): a step scans from the left past
// the elements less than the pivot and from the right past those the pivot is less than,
// and swaps the two it stops at while they have not crossed; steps follow while j > i. Gives
// j and i as the loop leaves them.
template <typename T, typename Pivot, typename Less>
std::pair<int, int> HoareSteps(std::vector<T>& items, int i, int j, const Pivot& pivot, Less less) {
    auto at = [&items](int n) -> T& { return items[static_cast<std::size_t>(n - 1)]; };
    do {
        while (less(Item(at(i)), pivot)) ++i;
        while (less(pivot, Item(at(j)))) --j;
        if (i <= j) {
            std::swap(at(i), at(j));
            ++i;
            --j;
        }
    } while (j > i);
    return {j, i};
}

}  // namespace quicksort_detail

// One step of the sort of positions lo..hi (counted from 1): the partition around the
// pivot. Gives j and i: the parts still to sort are lo..j and i..hi.
template <typename T, typename Less>
std::pair<int, int> QuicksortPartition(std::vector<T>& items, int lo, int hi, Less less) {
    const auto& pivot = quicksort_detail::Pin(items[static_cast<std::size_t>((lo + hi) / 2 - 1)]);
    return quicksort_detail::HoareSteps(items, lo, hi, pivot, less);
}

// Sorts positions lo..hi (counted from 1) of items by less.
template <typename T, typename Less>
void Quicksort(std::vector<T>& items, int lo, int hi, Less less) {
    const auto [j, i] = QuicksortPartition(items, lo, hi, less);
    if (lo < j) Quicksort(items, lo, j, less);
    if (i < hi) Quicksort(items, i, hi, less);
}

namespace quicksort_detail {

// The partition of QuicksortPartition, its comparisons and swaps shared out over the pool,
// with the same result element for element. Hoare's loop swaps, in turn, the k-th element
// from the left that is not less than the pivot with the k-th from the right that the pivot
// is not less than, as long as the first stands left of the second: the elements it meets
// between the two ends are the array's own until the ends meet, and those swapped in stop
// the scans exactly where the original ones would. So the pairs are known from one pass over
// the elements, the swaps are done side by side, and the loop goes on from the last pair.
template <typename T, typename Less>
std::pair<int, int> PartitionOnPool(std::vector<T>& items, int lo, int hi, Less less,
                                    WorkerPool& pool) {
    using quicksort_detail::Item;
    auto at = [&items](int n) -> T& { return items[static_cast<std::size_t>(n - 1)]; };
    const auto& pivot = quicksort_detail::Pin(at((lo + hi) / 2));
    constexpr int kPart = 1 << 15;
    const auto parts = static_cast<std::size_t>((hi - lo) / kPart + 1);
    // For each part, its elements not less than the pivot (stops of the left scan) and those
    // the pivot is not less than (stops of the right scan), rising.
    std::vector<std::vector<int>> leftStops(parts), rightStops(parts);
    pool.run(
        parts,
        [&](std::size_t c, unsigned) {
            const int first = lo + static_cast<int>(c) * kPart;
            const int last = std::min(hi, first + kPart - 1);
            for (int n = first; n <= last; ++n) {
                if (!less(Item(at(n)), pivot)) leftStops[c].push_back(n);
                if (!less(pivot, Item(at(n)))) rightStops[c].push_back(n);
            }
        },
        [](std::size_t) {});
    std::vector<int> left, right;
    for (std::size_t c = 0; c < parts; ++c) {
        left.insert(left.end(), leftStops[c].begin(), leftStops[c].end());
        right.insert(right.end(), rightStops[c].begin(), rightStops[c].end());
    }
    // The k-th stop of the right scan, from 0, counted from the right.
    const auto rightStop = [&right](std::size_t k) { return right[right.size() - 1 - k]; };
    // The pairs swapped: the first pairs whose left stop lies left of their right stop.
    std::size_t lowest = 0;
    std::size_t highest = std::min(left.size(), right.size());
    while (lowest < highest) {
        const std::size_t middle = lowest + (highest - lowest) / 2;
        if (left[middle] < rightStop(middle)) {
            lowest = middle + 1;
        } else {
            highest = middle;
        }
    }
    const std::size_t pairs = lowest;
    if (pairs == 0) return QuicksortPartition(items, lo, hi, less);
    const std::size_t swapParts = (pairs + kPart - 1) / kPart;
    pool.run(
        swapParts,
        [&](std::size_t c, unsigned) {
            for (std::size_t k = c * kPart; k < std::min(pairs, (c + 1) * kPart); ++k) {
                std::swap(at(left[k]), at(rightStop(k)));
            }
        },
        [](std::size_t) {});
    // The loop from the last pair on, as it goes on after that pair's swap.
    const int i = left[pairs - 1] + 1;
    const int j = rightStop(pairs - 1) - 1;
    if (j > i) return HoareSteps(items, i, j, pivot, less);
    return {j, i};
}

// Sorts lo..hi as Quicksort does, the two parts of each partition on two threads while
// levels are left; parts that share an element (the loop may end with j equal to i) are
// sorted one after the other, as the recursion sorts them.
// With a pool, the first partition (of all the elements, which would be one thread's alone)
// is shared out over it.
template <typename T, typename Less>
void SortOnThreads(std::vector<T>& items, int lo, int hi, Less less, int levels,
                   WorkerPool* pool = nullptr) {
    constexpr int kSmall = 4096;     // a part this small is sorted on the thread that has it
    constexpr int kLarge = 1 << 16;  // a partition this large is worth the pool
    if (levels <= 0 || hi - lo < kSmall) {
        Quicksort(items, lo, hi, less);
        return;
    }
    const auto [j, i] = pool != nullptr && hi - lo >= kLarge
                            ? PartitionOnPool(items, lo, hi, less, *pool)
                            : QuicksortPartition(items, lo, hi, less);
    if (j < i && lo < j && i < hi) {
        std::optional<std::thread> lower;
        try {
            lower.emplace([&items, lo, j = j, less, levels] {
                SortOnThreads(items, lo, j, less, levels - 1);
            });
        } catch (const std::system_error&) {
            // No thread to be had: the lower part is sorted here first, as the recursion does.
            SortOnThreads(items, lo, j, less, levels - 1);
        }
        SortOnThreads(items, i, hi, less, levels - 1);
        if (lower) lower->join();
        return;
    }
    if (lo < j) SortOnThreads(items, lo, j, less, levels - 1);
    if (i < hi) SortOnThreads(items, i, hi, less, levels - 1);
}

}  // namespace quicksort_detail

// The same sort on as many threads as the pool has, with the same result: two parts of a
// partition that share no element are sorted side by side, each exactly as the recursion
// sorts it; parts that share one are sorted in the recursion's order.
template <typename T, typename Less>
void ParallelQuicksort(std::vector<T>& items, int lo, int hi, Less less, WorkerPool& pool) {
    int levels = 0;
    while ((1u << levels) < pool.threads()) ++levels;
    quicksort_detail::SortOnThreads(items, lo, hi, less, levels, &pool);
}

}  // namespace korva
