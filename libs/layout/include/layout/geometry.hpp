#pragma once

#include <optional>

namespace layout {

struct Size {
    float width = 0;
    float height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Point {
    float x = 0;
    float y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Sizes the caller already fixed for a node (border box); the node must answer them.
struct KnownDimensions {
    std::optional<float> width;
    std::optional<float> height;
    friend bool operator==(const KnownDimensions&, const KnownDimensions&) = default;
};

// The space offered along one axis: a definite length or an intrinsic sizing constraint.
struct AvailableSpace {
    enum class Kind { Definite, MinContent, MaxContent };
    Kind kind = Kind::MaxContent;
    float value = 0;

    static constexpr AvailableSpace definite(float v) { return {Kind::Definite, v}; }
    static constexpr AvailableSpace min_content() { return {Kind::MinContent, 0}; }
    static constexpr AvailableSpace max_content() { return {Kind::MaxContent, 0}; }
    constexpr bool is_definite() const { return kind == Kind::Definite; }
    friend bool operator==(const AvailableSpace&, const AvailableSpace&) = default;
};

struct AvailableSize {
    AvailableSpace width;
    AvailableSpace height;
    friend bool operator==(const AvailableSize&, const AvailableSize&) = default;
};

} // namespace layout
