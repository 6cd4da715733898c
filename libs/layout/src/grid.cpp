/*
 * Lays out a grid of equal columns whose number follows from the available width. The width is
 * settled first, since it fixes the column count, and the column width in turn decides how tall
 * each cell's content is. Cells fill rows in document order, and each row takes the height of its
 * tallest cell. A size request ends there; a layout request goes over the same cells again to
 * align, lay out and place them.
 */
#include "solver.hpp"

#include <cmath>
#include <vector>

namespace layout {
namespace {

// What the first pass learns about a child and the placing pass needs again; width and height
// include the child's padding.
struct Cell {
    std::uint32_t id = 0;
    float width = 0;
    float height = 0;
    std::optional<float> specified_height;
    Align align = Align::Stretch;
};

// Columns that fit: repeat(auto-fill, minmax(c, 1fr)) never has fewer than one.
double column_count(float inner_width, float min_column, float gap)
{
    // The floor of 1 keeps the division below away from zero when both the minimum and the gap are
    // zero.
    const double track = std::max(1.0f, min_column);
    // Adding one gap to the width balances the gap counted with the last track. Width 350, minimum
    // 100 and gap 10 give 360 / 110, so 3 columns.
    const double count = std::floor((static_cast<double>(inner_width) + gap) / (track + gap));
    if (!std::isfinite(count) || count < 1) return 1;
    // The cap keeps the later conversion to an integer in range for very wide containers with tiny
    // columns.
    return std::min(count, 1e9);
}

} // namespace

Size compute_grid(Solver& solver, std::uint32_t index, const Request& request)
{
    const Style& s = solver.node(index).style;
    const float px = padding_x(s);
    const float py = padding_y(s);
    // Reads grid_columns without a check; dispatch calls this function only when it is set.
    const float min_column = std::max(0.0f, s.grid_columns->min_column);
    const float gap_x = s.column_gap;
    const float gap_y = s.row_gap;

    std::vector<Cell> cells;
    for (NodeId id : solver.node(index).children) {
        if (!solver.in_flow(id.index, request.mode)) continue;
        const Style& cs = solver.node(id.index).style;
        cells.push_back({id.index, 0, 0, std::nullopt, cs.align_self.value_or(s.align_items)});
    }

    float inner_w;
    if (request.known.width) {
        inner_w = std::max(0.0f, *request.known.width - px);
    } else {
        // Without a definite width auto-fill makes one column: flexible under max-content, its minimum
        // under min-content.
        float max_content = min_column;
        for (const Cell& cell : cells) {
            max_content = std::max(max_content,
                                   solver.width_contribution(cell.id, std::nullopt, AvailableSpace::Kind::MaxContent));
        }
        // The result lies in the content box; the container's own limits are applied afterwards
        // with its padding counted in.
        inner_w = fit_content(shrink_space(request.available.width, px), min_column, max_content);
        inner_w = clamp_inner_width(s, request, inner_w);
    }
    const double columns = column_count(inner_w, min_column, gap_x);
    // Spreads what the gaps leave evenly: (350 - 20) / 3 = 110. In a container narrower than the
    // minimum, the single column keeps the minimum and overflows.
    const float column_w = std::max(min_column, static_cast<float>((inner_w - (columns - 1) * gap_x) / columns));
    const auto inner_h = inner(request.known.height, py);

    const std::size_t per_row = static_cast<std::size_t>(columns);
    // Rounds up so that a partly filled last row counts: 7 cells in 3 columns make 3 rows.
    const std::size_t rows = cells.empty() ? 0 : (cells.size() + per_row - 1) / per_row;
    std::vector<float> row_heights(rows, 0.0f);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        Cell& cell = cells[i];
        const Style& cs = solver.node(cell.id).style;
        float width = resolve(cs.width, column_w).value_or(column_w);
        cell.width = std::max(padding_x(cs),
                              clamp_size(width, resolve(cs.min_width, column_w), resolve(cs.max_width, column_w)));
        // Resolved without a parent height because the row's height is not known yet; the
        // measurement below passes none either.
        cell.specified_height = resolve(cs.height, std::nullopt);
        const Size size =
            solver.compute(cell.id, {{cell.width, std::nullopt},
                                     {column_w, std::nullopt},
                                     {AvailableSpace::definite(cell.width), AvailableSpace::max_content()},
                                     Mode::Size,
                                     true});
        cell.height = size.height;
        row_heights[i / per_row] = std::max(row_heights[i / per_row], cell.height);
    }
    float rows_sum = rows > 0 ? gap_y * static_cast<float>(rows - 1) : 0.0f;
    for (float h : row_heights) rows_sum += h;
    // Runs before the outer height is computed and before cells are aligned, so both see the
    // stretched rows.
    if (inner_h && *inner_h > rows_sum && rows > 0) {
        // align-content: normal stretches auto rows into a definite height.
        const float extra = (*inner_h - rows_sum) / static_cast<float>(rows);
        for (float& h : row_heights) h += extra;
        rows_sum = *inner_h;
    }

    const Size outer{request.known.width.value_or(inner_w + px), outer_height(s, request, rows_sum)};
    if (request.mode == Mode::Size) return outer;

    Size content;
    float row_y = 0;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const Cell& cell = cells[i];
        const std::size_t row = i / per_row;
        const std::size_t column = i % per_row;
        // Moves down once per row, at its first cell, by the height of the row above plus the gap.
        if (column == 0 && row > 0) row_y += row_heights[row - 1] + gap_y;
        const float area = row_heights[row];
        const Style& cs = solver.node(cell.id).style;
        float height = cell.height;
        float offset = 0;
        switch (cell.align) {
        case Align::Stretch:
            // A cell without a height of its own fills the row within its limits; one with a
            // height keeps the size measured in the first pass.
            if (!cell.specified_height) {
                height = std::max(padding_y(cs),
                                  clamp_size(area, resolve(cs.min_height, area), resolve(cs.max_height, area)));
            }
            break;
        case Align::Start: break;
        case Align::Center: offset = (area - height) / 2; break;
        case Align::End: offset = area - height; break;
        }
        // The row height now serves as the containing block, and the fixed width and height keep
        // the child from choosing another size.
        solver.compute(cell.id, {{cell.width, height},
                                 {column_w, area},
                                 {AvailableSpace::definite(cell.width), AvailableSpace::definite(height)},
                                 Mode::Layout,
                                 true});
        solver.place(cell.id, {s.padding.left + static_cast<float>(column) * (column_w + gap_x),
                               s.padding.top + row_y + offset});
        // Reads the child's stored size and position, so it has to follow both calls above.
        include_child_extent(solver.node(cell.id), content);
    }
    solver.finish_content(index, outer, content, !cells.empty());
    return outer;
}

} // namespace layout
