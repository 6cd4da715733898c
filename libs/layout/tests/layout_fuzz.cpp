// Builds a small tree with arbitrary styles and measurements from the input and lays it out:
// whatever the numbers, layout must neither crash nor hang.
#include "layout/tree.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace {

// Turns the fuzzer input into values one at a time. Reading past the end yields zeros, so a style
// that has been started can be finished from any input length.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    // Favours a table of ordinary and extreme values over raw bits. The table has 18 entries, so
    // first bytes below 144 pick one by remainder: 20 gives entry 2, which is 6, and 143 gives
    // infinity. From 144 up, the next four bytes become the float's bits, which may be any
    // pattern, NaN included.
    float number()
    {
        static constexpr float kTable[] = {0,
                                           1,
                                           6,
                                           10,
                                           36,
                                           100,
                                           169,
                                           300,
                                           -1,
                                           0.5f,
                                           1e30f,
                                           -1e30f,
                                           1e-30f,
                                           1280,
                                           0.25f,
                                           2,
                                           std::numeric_limits<float>::quiet_NaN(),
                                           std::numeric_limits<float>::infinity()};
        const std::uint8_t b = byte();
        if (b < sizeof(kTable) / sizeof(kTable[0]) * 8) return kTable[b % (sizeof(kTable) / sizeof(kTable[0]))];
        float raw = 0;
        // A braced list is evaluated from left to right, so the bytes are taken in input order.
        std::uint8_t bytes[4] = {byte(), byte(), byte(), byte()};
        std::memcpy(&raw, bytes, sizeof raw);
        return raw;
    }
    layout::Dimension dimension()
    {
        switch (byte() % 3) {
        case 0: return layout::Dimension::automatic();
        case 1: return layout::Dimension::points(number());
        default: return layout::Dimension::percent(number());
        }
    }
    bool empty() const { return pos_ >= size_; }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// Decodes a style in a fixed reading order; moving a line changes what existing inputs mean.
// Numbers are passed on unfiltered, so negative, infinite and NaN values reach the engine.
layout::Style style(Bytes& in)
{
    layout::Style s;
    // One byte carries several choices. For 44, the low two bits give display 0, bit 4 selects
    // Column, bit 8 wrapping and bit 32 hidden overflow, while position stays Relative.
    const std::uint8_t flags = in.byte();
    s.display = static_cast<layout::Display>(flags % 4);
    s.direction = (flags & 4) ? layout::FlexDirection::Column : layout::FlexDirection::Row;
    s.wrap = flags & 8;
    s.position = (flags & 16) ? layout::Position::Absolute : layout::Position::Relative;
    s.overflow_x = s.overflow_y = (flags & 32) ? layout::Overflow::Hidden : layout::Overflow::Visible;
    if (flags & 64) s.grid_columns = layout::AutoFillColumns{in.number()};
    const std::uint8_t align = in.byte();
    s.align_items = static_cast<layout::Align>(align % 4);
    // Bit 4 decides whether align_self is set at all. With 109, align_items is 1, align_self is 1
    // from (109 >> 3) % 4, and justify_content is 3 from (109 >> 5) % 4.
    if (align & 4) s.align_self = static_cast<layout::Align>((align >> 3) % 4);
    s.justify_content = static_cast<layout::Justify>((align >> 5) % 4);
    s.grow = in.number();
    s.shrink = in.number();
    s.basis = in.dimension();
    s.width = in.dimension();
    s.height = in.dimension();
    s.min_width = in.dimension();
    s.max_width = in.dimension();
    s.min_height = in.dimension();
    s.max_height = in.dimension();
    s.padding = {in.number(), in.number(), in.number(), in.number()};
    s.column_gap = in.number();
    s.row_gap = in.number();
    s.inset = {in.dimension(), in.dimension(), in.dimension(), in.dimension()};
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Bytes in(data, size);
    layout::Tree tree;
    std::vector<layout::NodeId> nodes;
    // Each round consumes at least one byte, so the loop ends even when adoption shrinks the list.
    // The list holds only nodes without a parent, and the limit of 48 applies to those, not to the
    // whole tree.
    while (!in.empty() && nodes.size() < 48) {
        const std::uint8_t shape = in.byte();
        layout::Style s = style(in);
        if (shape & 1 || nodes.empty()) {
            const float w = in.number();
            const float h = in.number();
            // The leaf takes a width the caller has fixed and otherwise its own; its height is h
            // in either case.
            nodes.push_back(tree.new_leaf_with_measure(s, [w, h](layout::KnownDimensions known, layout::AvailableSize) {
                return layout::Size{known.width.value_or(w), h};
            }));
            continue;
        }
        // Adopt up to the last few parentless nodes as children.
        std::vector<layout::NodeId> children;
        // Takes between zero and five nodes from the back, newest first. A shape of 6 is even, so
        // it makes a container, and (6 >> 1) % 6 asks for three children.
        for (std::size_t i = nodes.size(); i-- > 0 && children.size() < (shape >> 1) % 6;) {
            children.push_back(nodes[i]);
        }
        auto node = tree.new_node(s, children);
        if (!node) continue;
        // The adopted nodes were the last ones in the list, so popping as many removes exactly
        // those and keeps the list free of nodes with a parent.
        for (std::size_t i = 0; i < children.size(); ++i) nodes.pop_back();
        nodes.push_back(*node);
    }
    if (nodes.empty()) return 0;
    // Only the newest parentless node and what lies below it are laid out.
    const layout::NodeId root = nodes.back();
    const layout::AvailableSize space{layout::AvailableSpace::definite(in.number()),
                                      layout::AvailableSpace::definite(in.number())};
    (void)tree.compute(root, space);
    (void)tree.compute(root, space);
    // The two solves above use the same space, so the second meets whatever the first left cached.
    // Results are dropped here before a solve with intrinsic instead of definite sizes.
    tree.invalidate_all();
    (void)tree.compute(root, {layout::AvailableSpace::max_content(), layout::AvailableSpace::min_content()});
    return 0;
}
