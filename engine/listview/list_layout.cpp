/*
 * Works out item positions along one axis by plain arithmetic, without touching the scene. One of
 * the two setters stores the geometry, and the queries then read it. With a shared size a start is
 * calculated from the index; with individual sizes it is looked up in a table of running sums.
 */
#include "engine/listview/list_layout.h"

#include <algorithm>

namespace pelumo {
namespace {
// Edges closer than this (layout units) count as touching, not overlapping.
constexpr double kTouch = 1e-3;
}  // namespace

void ListLayout::set_fixed(int count, double size, double spacing, double padding_start,
                           double padding_end) {
    count_ = std::max(0, count);
    size_ = std::max(0.0, size);
    starts_.clear();
    sizes_.clear();
    spacing_ = std::max(0.0, spacing);
    padding_start_ = std::max(0.0, padding_start);
    padding_end_ = std::max(0.0, padding_end);
}

void ListLayout::set_sizes(std::vector<double> sizes, double spacing, double padding_start,
                           double padding_end) {
    // Needs the count before `sizes` is moved from, and leaves the clamped spacing and padding in
    // the members for the loop.
    set_fixed(static_cast<int>(sizes.size()), 0.0, spacing, padding_start, padding_end);
    sizes_ = std::move(sizes);
    starts_.resize(sizes_.size());
    // With padding 3, spacing 5 and sizes 10 and 20, the starts are 3 and 18.
    double at = padding_start_;
    for (std::size_t i = 0; i < sizes_.size(); ++i) {
        sizes_[i] = std::max(0.0, sizes_[i]);
        starts_[i] = at;
        at += sizes_[i] + spacing_;
    }
}

double ListLayout::start(int index) const {
    if (!starts_.empty())
        return starts_[static_cast<std::size_t>(std::clamp(index, 0, count_ - 1))];
    return padding_start_ + static_cast<double>(index) * (size_ + spacing_);
}

double ListLayout::extent(int index) const {
    if (!sizes_.empty())
        return sizes_[static_cast<std::size_t>(std::clamp(index, 0, count_ - 1))];
    return size_;
}

double ListLayout::length() const {
    if (count_ == 0)
        return padding_start_ + padding_end_;
    // No spacing follows the last item.
    return end(count_ - 1) + padding_end_;
}

double ListLayout::max_scroll(double viewport) const {
    return std::max(0.0, length() - viewport);
}

ListLayout::Range ListLayout::visible(double from, double to) const {
    Range r;
    if (count_ == 0 || to <= from)
        return r;
    // Both the ends and the starts grow with the index: two binary searches.
    int lo = 0;
    int hi = count_;
    // With items of size 10 and no gaps, the stretch 10 to 30 gives first = 1 and last = 2.
    while (lo < hi) {  // the first item ending after `from`
        const int mid = lo + (hi - lo) / 2;
        if (end(mid) > from + kTouch) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    r.first = lo;
    lo = r.first;
    hi = count_;
    while (lo < hi) {  // the first item starting at or after `to`
        const int mid = lo + (hi - lo) / 2;
        if (start(mid) >= to - kTouch) {
            hi = mid;
        } else {
            lo = mid + 1;
        }
    }
    // If the stretch lies inside a gap, this gives first - 1, an empty range.
    r.last = lo - 1;
    return r;
}

double ListLayout::scroll_for(int index, double offset, double pivot, double viewport) const {
    if (count_ == 0)
        return 0.0;
    index = std::clamp(index, 0, count_ - 1);
    // An item at 200 of size 50, centred (both 0.5) in a viewport of 100, gives 225 - 50 = 175.
    const double point = start(index) + pivot * extent(index);
    return std::clamp(point - offset * viewport, 0.0, max_scroll(viewport));
}

}  // namespace pelumo
