// Where the items of a list lie along its scrolling axis: a padding before the first item, the
// items with a spacing between them, a padding after the last. Items all have one size, or one
// size each. Offsets run from the start of the content (the top of a vertical list, the left
// edge of a horizontal one).
#pragma once

#include <utility>
#include <vector>

namespace pelumo {

class ListLayout {
public:
    struct Range {
        int first = 0;
        int last = -1;  // inclusive; empty when last < first
        bool empty() const { return last < first; }
        int size() const { return empty() ? 0 : last - first + 1; }
    };

    // `count` items of `size` each.
    void set_fixed(int count, double size, double spacing, double padding_start,
                   double padding_end);
    // One size per item.
    void set_sizes(std::vector<double> sizes, double spacing, double padding_start,
                   double padding_end);

    int count() const { return count_; }
    double start(int index) const;
    double extent(int index) const;
    double end(int index) const { return start(index) + extent(index); }
    // The whole content, paddings included.
    double length() const;
    // The largest scroll offset for a viewport of `viewport` length (0 when everything fits).
    double max_scroll(double viewport) const;

    // The items that overlap the stretch from `from` to `to` (touching an edge is not enough).
    Range visible(double from, double to) const;
    // The scroll offset that puts the point of item `index` at `pivot` (0 its start, 1 its end)
    // at `offset` of the viewport (0 its start, 1 its end), kept within 0..max_scroll.
    double scroll_for(int index, double offset, double pivot, double viewport) const;

private:
    int count_ = 0;
    double size_ = 0.0;
    std::vector<double> starts_;  // per item when sizes differ
    std::vector<double> sizes_;
    double spacing_ = 0.0;
    double padding_start_ = 0.0;
    double padding_end_ = 0.0;
};

}  // namespace pelumo
