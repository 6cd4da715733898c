/*
 * Holds the style input of a layout node as plain values; no layout is computed here. A Dimension
 * stays symbolic until the solver resolves it against a containing block, and compute_block, for
 * one, substitutes the container's width for an automatic one. The structs compare member by
 * member, which is how an unchanged style can be recognised and cached results kept.
 */
#pragma once

#include <optional>

namespace layout {

// A length: automatic, fixed points, or a fraction of the containing block (1.0 = all of it).
struct Dimension {
    enum class Kind { Auto, Points, Percent };
    Kind kind = Kind::Auto;
    // Has no meaning for Auto; automatic() leaves it 0, so two automatic dimensions compare equal.
    float value = 0;

    static constexpr Dimension automatic() { return {}; }
    static constexpr Dimension points(float v) { return {Kind::Points, v}; }
    // Takes a fraction, not a number out of 100: percent(0.5f) of a 300 wide block is 150.
    static constexpr Dimension percent(float fraction) { return {Kind::Percent, fraction}; }
    constexpr bool is_auto() const { return kind == Kind::Auto; }
    friend bool operator==(const Dimension&, const Dimension&) = default;
};

// Plain lengths, so padding can be neither automatic nor a percentage, unlike Insets.
struct Edges {
    float left = 0;
    float top = 0;
    float right = 0;
    float bottom = 0;
    friend bool operator==(const Edges&, const Edges&) = default;
};

struct Insets {
    Dimension left;
    Dimension top;
    Dimension right;
    Dimension bottom;
    friend bool operator==(const Insets&, const Insets&) = default;
};

enum class Display { Flex, Block, Grid, None };
enum class FlexDirection { Row, Column };
enum class Align { Start, Center, End, Stretch };
enum class Justify { Start, Center, End, SpaceBetween };
enum class Position { Relative, Absolute };
enum class Overflow { Visible, Hidden };

// grid-template-columns: repeat(auto-fill, minmax(min_column, 1fr)); rows are implicit and auto.
struct AutoFillColumns {
    // By the formula above, a minimum of 100 with a column gap of 10 in a width of 350 gives three
    // columns of 110 each.
    float min_column = 0;
    friend bool operator==(const AutoFillColumns&, const AutoFillColumns&) = default;
};

// Defaults are the CSS initial values (align-items normal behaves as stretch).
struct Style {
    Display display = Display::Flex;
    Position position = Position::Relative;
    Insets inset;
    FlexDirection direction = FlexDirection::Row;
    bool wrap = false;
    float grow = 0;
    float shrink = 1;
    Dimension basis;
    Dimension width;
    Dimension height;
    Dimension min_width;
    Dimension min_height;
    Dimension max_width;
    Dimension max_height;
    Edges padding;
    float column_gap = 0;
    float row_gap = 0;
    Align align_items = Align::Stretch;
    // Align has no automatic value, so an empty optional marks an item that sets no alignment of
    // its own.
    std::optional<Align> align_self;
    Justify justify_content = Justify::Start;
    Overflow overflow_x = Overflow::Visible;
    Overflow overflow_y = Overflow::Visible;
    std::optional<AutoFillColumns> grid_columns;

    friend bool operator==(const Style&, const Style&) = default;
};

} // namespace layout
