#include "kesto_ui/paint/color.hpp"
#include "kesto_ui/paint/icons.hpp"
#include "kesto_ui/paint/image.hpp"
#include "kesto_ui/paint/raster.hpp"
#include "kesto_ui/paint/scene.hpp"
#include "kesto_ui/paint/surface.hpp"
#include "kesto_ui/paint/theme.hpp"
#include "kesto_ui/text/text_render.hpp"

#include "base/utf8.hpp"

#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kesto_ui {
namespace {

using text_render::TextRenderer;

// Whether fontconfig finds the icon font itself: it answers some font for any family.
bool icon_font_installed()
{
    if (!FcInit()) return false;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(std::string(icons::icon_family_name).c_str()));
    if (!pattern) return false;
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return false;
    FcChar8* family = nullptr;
    bool found = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch &&
                 std::string_view(reinterpret_cast<const char*>(family)) == icons::icon_family_name;
    FcPatternDestroy(match);
    return found;
}

std::uint8_t channel(std::uint32_t argb, int shift) { return std::uint8_t(argb >> shift & 0xff); }

TEST(Surface, PaintsFillThenBorderInsetByHalfItsWidth)
{
    Scene scene;
    surface::Surface s{true, 2.0, white, 5.0, true, black};
    surface::paint_surface(scene, s, Rect{10, 20, 110, 60});
    ASSERT_EQ(scene.ops().size(), 2u);
    const auto& fill = std::get<FillOp>(scene.ops()[0]);
    EXPECT_EQ(std::get<RoundedRect>(fill.shape), (RoundedRect{{10, 20, 110, 60}, 5.0}));
    EXPECT_EQ(std::get<Color>(fill.paint), black);
    const auto& stroke = std::get<StrokeOp>(scene.ops()[1]);
    EXPECT_EQ(std::get<RoundedRect>(stroke.shape), (RoundedRect{{11, 21, 109, 59}, 4.0}));
    EXPECT_EQ(stroke.width, 2.0);

    // A border wider than twice the radius keeps a square corner rather than a negative radius.
    scene.clear();
    surface::paint_surface(scene, {true, 8.0, white, 3.0, false, black}, Rect{0, 0, 50, 50});
    ASSERT_EQ(scene.ops().size(), 1u);
    EXPECT_EQ(std::get<RoundedRect>(std::get<StrokeOp>(scene.ops()[0]).shape).radius, 0.0);
}

TEST(Surface, SharedBuildersUseTheirThemeRoles)
{
    for (const Theme& theme : {Theme::dark(), Theme::light(), Theme::high_contrast()}) {
        auto control = surface::control_surface(theme);
        EXPECT_EQ(control.fill_color, theme.subtle_surface);
        EXPECT_EQ(control.border_color, surface::edge_on(theme.subtle_surface));
        EXPECT_EQ(control.radius, theme.control_radius);
        EXPECT_EQ(surface::control_hover_surface(theme).fill_color, theme.subtle_hover);
        auto panel = surface::panel_surface(theme);
        EXPECT_EQ(panel.fill_color, theme.card_panel);
        EXPECT_EQ(panel.radius, theme.card_radius);
        EXPECT_EQ(panel.border_width, 1.0);
        // Body text stays readable on the panels it sits on.
        EXPECT_GE(color::contrast_ratio(theme.primary_text, theme.card_panel), 7.0);
        EXPECT_GE(color::contrast_ratio(theme.secondary_text, theme.background), 4.5);
    }
    EXPECT_NEAR(color::contrast_ratio(black, white), 21.0, 1e-9);
    EXPECT_NEAR(color::contrast_ratio(white, black), 21.0, 1e-9);
    EXPECT_NE(surface::edge_on(black), black);
    EXPECT_NE(surface::edge_on(white), white);
}

// A font's first use is slow; the window readies what a page will draw while it is idle, each
// style once, so that the frame that first shows it does not pay.
TEST(TextRenderer, ReadiesEachStyleItWillDrawOnce)
{
    TextRenderer text;
    EXPECT_FALSE(text.warm_pending());
    EXPECT_FALSE(text.warm_next());

    auto warm_all = [](TextRenderer& renderer) {
        int warmed = 0;
        while (renderer.warm_next()) ++warmed;
        return warmed;
    };
    // Laid-out text notes its font, whatever the words, wrap or line height.
    text.measure("Hello", 14);
    text.measure_style("other words", TextStyle{.size = 14, .line_height = 1.5}, 80.0);
    EXPECT_TRUE(text.warm_pending());
    EXPECT_EQ(warm_all(text), 1);
    text.measure("World", 14);
    EXPECT_FALSE(text.warm_pending()) << "a style made ready is not noted again";
    text.measure("World", 15);
    text.measure_style("World", TextStyle{.size = 14, .weight = FontWeight::Bold});
    text.measure_style("World", TextStyle{.size = 14, .family = FontFamily::Mono});
    EXPECT_EQ(warm_all(text), 3);

    // An icon is measured only as it is drawn: its widget announces it, and once ready its draw
    // lays nothing out. Announcements without a glyph or a drawable size are no styles.
    std::string glyph;
    for (std::uint8_t code = 0; code < icons::no_icon && glyph.empty(); ++code)
        if (auto point = icons::glyph(code)) base::utf8::append(glyph, *point);
    ASSERT_FALSE(glyph.empty());
    const TextStyle icon{.size = 13, .family = FontFamily::Icons};
    text.expect(glyph, icon);
    text.expect(glyph, icon);
    text.expect("", icon);
    text.expect("x", TextStyle{.size = std::nan("")});
    text.expect("x", TextStyle{.size = -3});
    EXPECT_EQ(warm_all(text), 1);
    std::size_t cached = text.cached_texts();
    text.measure_style(glyph, icon);
    EXPECT_EQ(text.cached_texts(), cached);

    // Announced texts come from what is shown (initials of names): however many, the waiting stay bounded.
    TextRenderer many;
    for (int i = 0; i < 5000; ++i) many.expect(std::to_string(i), TextStyle{.size = 12});
    int warmed = warm_all(many);
    EXPECT_GT(warmed, 0);
    EXPECT_LE(warmed, 1024 + 1) << "the bound, and the style the texts are drawn in";

    // Sizes are the drawn ones.
    TextRenderer doubled(2.0);
    doubled.expect(glyph, TextStyle{.size = 6.5, .family = FontFamily::Icons});
    EXPECT_EQ(warm_all(doubled), 1);
    cached = doubled.cached_texts();
    doubled.measure_style(glyph, TextStyle{.size = 6.5, .family = FontFamily::Icons});
    EXPECT_EQ(doubled.cached_texts(), cached);
}

TEST(TextRenderer, MeasuresWrapsAndCachesLayouts)
{
    TextRenderer text;
    Size one = text.measure("Hello", 14);
    EXPECT_GT(one.width, 20);
    EXPECT_GT(one.height, 14);
    EXPECT_EQ(text.measure("Hello", 14), one);
    EXPECT_EQ(text.cached_texts(), 1u);
    EXPECT_GT(text.measure("Hello", 28).width, one.width * 1.8);

    TextStyle style{.size = 14, .line_height = 1.25};
    Size wrapped = text.measure_style("a few words that wrap onto several lines", style, 80.0);
    EXPECT_LE(wrapped.width, 80.0);
    EXPECT_GT(wrapped.height, 3 * 14 * 1.2);
    // Wrap widths beyond what Pango's int units hold behave as no wrap; NaN as the narrowest.
    Size single = text.measure_style("a few words that wrap onto several lines", style, std::nullopt);
    EXPECT_EQ(text.measure_style("a few words that wrap onto several lines", style, 1e12), single);
    EXPECT_EQ(text.measure_style("a few words", style, std::nan("")), text.measure_style("a few words", style, 0.0));

    TextRenderer doubled(2.0);
    EXPECT_NEAR(doubled.measure("Hello", 14).width, text.measure("Hello", 28).width, 0.5);
}

TEST(TextRenderer, TakesRemoteTextAsPlainTextAndSurvivesBadBytes)
{
    TextRenderer text;
    Size markup = text.measure("<b>&amp;</b>", 14);
    Size plain = text.measure("&", 14);
    EXPECT_GT(markup.width, plain.width * 4);
    EXPECT_GT(text.measure(std::string_view("a\0b\xff\xfe", 5), 14).width, 0);

    Scene scene;
    text.draw_text(scene, "<i>x</i>", {3, 4}, 12, white);
    ASSERT_EQ(scene.ops().size(), 1u);
    EXPECT_EQ(*std::get<TextOp>(scene.ops()[0]).text, "<i>x</i>");
    EXPECT_EQ(std::get<TextOp>(scene.ops()[0]).origin, (Point{3, 4}));
}

TEST(Icons, CodesMapToTheIconFont)
{
    ASSERT_TRUE(icon_font_installed()) << "the Material Design icon font is not installed";
    for (std::uint8_t code : {7, 9, 11, 19, 26, 27, 38, 42, 57, 58, 59, 60, 62, 63, 64, 67, 69, 73, 74, 78, 95}) {
        auto glyph = icons::glyph(code);
        ASSERT_TRUE(glyph.has_value()) << int(code);
        EXPECT_GE(*glyph, 0xF000u);
    }
    EXPECT_FALSE(icons::glyph(icons::no_icon));
    EXPECT_FALSE(icons::glyph(0));
}

// Icons skip the layout (whose line metrics wait on the fallback fonts' sort) but must land on the
// same pixels as one: every glyph at the kit's sizes, at both pixel scales, at fractional origins,
// alone and centred in a box of whole pixels (a layout puts a line whose width is whole pixels,
// as an icon's often is, on a whole pixel).
TEST(TextRenderer, DrawsAndMeasuresIconsAsTheirLayoutWould)
{
    ASSERT_TRUE(icon_font_installed()) << "the Material Design icon font is not installed";
    const std::array<double, 4> offsets{0.0, 0.3, 0.5, 0.77};
    for (double scale : {1.0, 2.0}) {
        TextRenderer text(scale);
        TextRenderer laid_out(scale, TextRenderer::Lines::Layouts);
        for (double size : {12.0, 13.0, 14.0, 16.0, 20.0, 21.0, 22.0, 40.0}) {
            const TextStyle style{.size = size, .family = FontFamily::Icons};
            const TextStyle centred{.size = size, .family = FontFamily::Icons, .align = TextAlign::Center};
            const double cell = size + 4;
            const double box = (cell - 1) * scale; // wrap widths are drawn pixels, as measured
            Scene icons;
            Scene layouts;
            double row = 0;
            for (std::uint8_t code = 0; code < icons::no_icon; ++code) {
                auto point = icons::glyph(code);
                if (!point) continue;
                std::string glyph;
                base::utf8::append(glyph, *point);
                EXPECT_EQ(text.measure_style(glyph, style), laid_out.measure_style(glyph, style))
                    << int(code) << " at " << size;
                for (std::size_t column = 0; column < offsets.size(); ++column) {
                    Point origin{column * cell + offsets[column], row * cell + offsets[offsets.size() - 1 - column]};
                    if (column % 2 == 0) {
                        text.draw_style(icons, glyph, style, origin, std::nullopt, white);
                        laid_out.draw_style(layouts, glyph, style, origin, std::nullopt, white);
                    } else {
                        text.draw_style(icons, glyph, centred, origin, box, white);
                        laid_out.draw_style(layouts, glyph, centred, origin, box, white);
                    }
                }
                ++row;
            }
            raster::RasterOptions options{.width = std::uint32_t(std::ceil(offsets.size() * cell * scale)),
                                          .height = std::uint32_t(std::ceil(row * cell * scale)),
                                          .pixel_scale = scale};
            auto drawn = raster::rasterize(icons, text, options);
            auto expected = raster::rasterize(layouts, laid_out, options);
            ASSERT_TRUE(drawn && expected);
            EXPECT_EQ(drawn->argb, expected->argb) << "size " << size << ", scale " << scale;
            EXPECT_NE(std::ranges::count(drawn->argb, 0u), std::ssize(drawn->argb)) << "nothing drawn";
        }
        // Every size after the first was drawn from the face the first one found.
        EXPECT_EQ(text.icon_faces(), 1u);
        EXPECT_EQ(text.cached_layouts(), 0u);
    }
}

// A line in one font skips the layout (whose line metrics cost a sample sentence laid out for
// every font) but must measure and land as one would: each text at several sizes, both pixel
// scales, every alignment, unwrapped and inside a wrap width, at fractional origins. Text a
// layout must set (more lines, scripts or fonts, or too wide for its wrap) still takes one.
TEST(TextRenderer, DrawsAndMeasuresOneFontLinesAsTheirLayoutWould)
{
    struct Case {
        std::string_view text;
        bool one_font_line;
        // 0: a little wider than the line.
        double wrap = 0;
    };
    const std::array<Case, 12> cases{{
        {"Home", true},
        {"Recent and popular", true},
        {"AVATAR Wavy office ffi fl 1,234 views", true}, // kerning pairs and ligatures
        {"  spaced  out  ", true},
        {"Connecting\u2026 \u2022 3:45 \u2013 \u201cquoted\u201d", true},
        {"re\u0301sume\u0301 na\u00efve", true},                     // combining marks
        {"\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd", true}, // right to left, one font
        {"a long title that cannot fit in a narrow wrap", true, 60}, // wraps when narrow
        {"two\nlines", false},
        {"tab\tstop", false},
        {"soft\u00adhyphen", false},
        {"Hello \u05e9\u05dc\u05d5\u05dd", false}, // both directions
    }};
    const std::array<double, 3> offsets{0.0, 0.37, 0.5};
    for (double scale : {1.0, 2.0}) {
        TextRenderer text(scale);
        TextRenderer laid_out(scale, TextRenderer::Lines::Layouts);
        for (double size : {11.0, 13.0, 15.0, 21.0}) {
            for (TextAlign align : {TextAlign::Start, TextAlign::Center, TextAlign::End}) {
                const TextStyle style{.size = size, .line_height = 1.2, .align = align};
                const double cell = size * 2;
                Scene shaped;
                Scene layouts;
                double row = 0;
                for (const Case& c : cases) {
                    const double wrap = c.wrap > 0 ? c.wrap : laid_out.measure_style(c.text, style).width + 7.25;
                    for (std::optional<double> width : {std::optional<double>{}, std::optional<double>{wrap}}) {
                        const std::size_t layouts_before = text.cached_layouts();
                        EXPECT_EQ(text.measure_style(c.text, style, width),
                                  laid_out.measure_style(c.text, style, width))
                            << c.text << " at " << size;
                        // Drawing finds the text the way measuring did.
                        const bool needs_layout = !c.one_font_line || (width && c.wrap > 0);
                        EXPECT_EQ(text.cached_layouts() - layouts_before, needs_layout ? 1u : 0u)
                            << c.text << " at " << size << (width ? ", wrapped" : "");
                        for (std::size_t column = 0; column < offsets.size(); ++column) {
                            Point origin{column * 400 + offsets[column], row * cell + offsets[column]};
                            text.draw_style(shaped, c.text, style, origin, width, white);
                            laid_out.draw_style(layouts, c.text, style, origin, width, white);
                        }
                        ++row;
                    }
                }
                raster::RasterOptions options{.width = std::uint32_t(std::ceil(offsets.size() * 400 * scale)),
                                              .height = std::uint32_t(std::ceil(row * cell * scale)),
                                              .pixel_scale = scale};
                auto drawn = raster::rasterize(shaped, text, options);
                auto expected = raster::rasterize(layouts, laid_out, options);
                ASSERT_TRUE(drawn && expected);
                EXPECT_EQ(drawn->argb, expected->argb)
                    << "size " << size << ", scale " << scale << ", align " << int(align);
                EXPECT_NE(std::ranges::count(drawn->argb, 0u), std::ssize(drawn->argb)) << "nothing drawn";
            }
        }
    }
}

TEST(Raster, FillsClipsLayersAndImagesAtThePixel)
{
    TextRenderer text;
    Scene scene(40, 20);
    scene.fill(RoundedRect{{0, 0, 20, 20}, 0}, Color{1, 0, 0, 1});
    // Half-transparent layer clipped to the right half.
    scene.push_layer(RoundedRect{{20, 0, 40, 20}, 0}, 0.5);
    scene.fill(RoundedRect{{0, 0, 40, 20}, 0}, Color{0, 0, 1, 1});
    scene.pop_layer();
    auto image = raster::rasterize(scene, text, {40, 20, 1.0, black});
    ASSERT_TRUE(image) << image.error();
    EXPECT_EQ(image->pixel(5, 5), 0xffff0000u);
    std::uint32_t right = image->pixel(30, 5);
    EXPECT_EQ(channel(right, 16), 0);
    EXPECT_NEAR(channel(right, 0), 128, 1);
    EXPECT_EQ(channel(right, 24), 255);

    // A 2x2 image drawn at (4, 4) scaled by 2 covers 4..8.
    auto pixels = make_image(2, 2);
    ASSERT_TRUE(pixels);
    pixels->argb.assign(4, 0xff00ff00u);
    Scene with_image(16, 16);
    with_image.draw_image(std::make_shared<const Image>(*pixels),
                          Affine::translate(4, 4).then_after(Affine::scale(2, 2)));
    auto drawn = raster::rasterize(with_image, text, {16, 16, 1.0, black});
    ASSERT_TRUE(drawn);
    EXPECT_EQ(drawn->pixel(5, 5), 0xff00ff00u);
    EXPECT_EQ(drawn->pixel(9, 9), 0xff000000u);
}

// An image at one device pixel per pixel lands on whole pixels, unfiltered, wherever a scrolled page
// put it; an opaque one ignores the alpha byte it carries.
TEST(Raster, UnscaledImagesAreCopiedOnWholePixels)
{
    TextRenderer text;
    auto pixels = make_image(3, 2);
    ASSERT_TRUE(pixels);
    pixels->argb = {0xff102030u, 0xff405060u, 0xff708090u, 0xffa0b0c0u, 0xffd0e0f0u, 0xff010203u};
    Image opaque = *pixels;
    opaque.opaque = true;
    for (auto& p : opaque.argb) p &= 0x00ffffffu; // what a converter may leave in the padding byte
    for (const Image& source : {*pixels, opaque}) {
        Scene scene(8, 8);
        scene.draw_image(std::make_shared<const Image>(source), Affine::translate(2.4, 3.6));
        auto drawn = raster::rasterize(scene, text, {8, 8, 1.0, black});
        ASSERT_TRUE(drawn);
        for (std::uint32_t y = 0; y < 2; ++y) {
            for (std::uint32_t x = 0; x < 3; ++x)
                EXPECT_EQ(drawn->pixel(2 + x, 4 + y), pixels->pixel(x, y)) << x << "," << y;
        }
        EXPECT_EQ(drawn->pixel(1, 4), 0xff000000u);
        EXPECT_EQ(drawn->pixel(5, 4), 0xff000000u);
    }
}

// An opaque two-stop linear gradient, made as pixels here, looks as Cairo's own (the same gradient
// with a middle stop, which Cairo draws itself), in a strip as a whole, at a fractional place.
TEST(Raster, TwoStopGradientsLookAsCairosOwn)
{
    TextRenderer text;
    const Color from{0.8f, 0.3f, 0.1f, 1}, to{0.1f, 0.2f, 0.9f, 1};
    const Color middle{(from.r + to.r) / 2, (from.g + to.g) / 2, (from.b + to.b) / 2, 1};
    const Rect box{3.5, 4.25, 70.5, 41.75};
    auto paint = [&](std::vector<GradientStop> stops, const Rect& damage) {
        Scene scene(80, 50);
        scene.fill(RoundedRect{box, 10}, LinearGradient{{box.x0, box.y0}, {box.x1, box.y1}, std::move(stops)});
        auto image = make_image(80, 50);
        EXPECT_TRUE(image && raster::rasterize_into(view_of(*image), scene, text, 1.0, black, {&damage, 1}, nullptr));
        return *image;
    };
    const Rect whole{0, 0, 80, 50};
    const Rect strip{0, 10, 80, 25};
    for (const Rect& damage : {whole, strip}) {
        Image fast = paint({{0, from}, {1, to}}, damage);
        Image cairo = paint({{0, from}, {0.5, middle}, {1, to}}, damage);
        for (std::uint32_t y = 0; y < 50; ++y) {
            for (std::uint32_t x = 0; x < 80; ++x) {
                for (int shift : {0, 8, 16, 24})
                    EXPECT_NEAR(channel(fast.pixel(x, y), shift), channel(cairo.pixel(x, y), shift), 2)
                        << x << "," << y;
            }
        }
    }
}

// Placeholder-like art in a kept group: painted once into a picture, then copied, with the pixels of
// the art painted as it comes, at a fractional place and within a damage strip alike.
TEST(Raster, KeptGroupsPaintOnceAndLookAsPaintedDirectly)
{
    TextRenderer text;
    auto art = [](Scene& scene, double x, double y) {
        Rect box{x, y, x + 60, y + 34};
        scene.push_kept(7, box);
        scene.fill(RoundedRect{box, 12},
                   LinearGradient{{box.x0, box.y0},
                                  {box.x1, box.y1},
                                  {{0, Color{0.8f, 0.2f, 0.1f, 1}}, {1, Color{0.1f, 0.2f, 0.7f, 1}}}});
        scene.push_layer(RoundedRect{box, 12}, 1.0);
        scene.fill(Circle{{box.x1 - 10, box.y0 + 6}, 14}, Color{1, 1, 1, 0.07f});
        scene.pop_layer();
        scene.pop_layer();
    };
    const Rect whole{0, 0, 80, 50};
    const Rect strip{0, 20, 80, 30};
    for (double x : {5.0, 5.25}) {
        Scene scene(80, 50);
        art(scene, x, 7.5);
        auto plain = make_image(80, 50);
        auto kept = make_image(80, 50);
        ASSERT_TRUE(plain && kept);
        raster::KeptGroups groups;
        ASSERT_TRUE(raster::rasterize_into(view_of(*plain), scene, text, 1.0, black, {&whole, 1}, nullptr));
        ASSERT_TRUE(raster::rasterize_into(view_of(*kept), scene, text, 1.0, black, {&strip, 1}, nullptr, &groups));
        ASSERT_TRUE(raster::rasterize_into(view_of(*kept), scene, text, 1.0, black, {&whole, 1}, nullptr, &groups));
        EXPECT_EQ(groups.size(), 1u) << "the second paint copies the picture the first one made";
        for (std::uint32_t y = 0; y < 50; ++y) {
            for (std::uint32_t x2 = 0; x2 < 80; ++x2) {
                for (int shift : {0, 8, 16, 24})
                    EXPECT_NEAR(channel(kept->pixel(x2, y), shift), channel(plain->pixel(x2, y), shift), 1)
                        << x2 << "," << y;
            }
        }
        groups.end_paint();
    }
    // Another place within a pixel is another picture; pictures not drawn for a while are let go.
    raster::KeptGroups groups;
    auto image = make_image(80, 50);
    ASSERT_TRUE(image);
    for (double x : {5.0, 5.5}) {
        Scene scene(80, 50);
        art(scene, x, 7.5);
        ASSERT_TRUE(raster::rasterize_into(view_of(*image), scene, text, 1.0, black, {&whole, 1}, nullptr, &groups));
    }
    EXPECT_EQ(groups.size(), 2u);
    for (std::uint64_t i = 0; i <= raster::KeptGroups::kept_paints; ++i) groups.end_paint();
    EXPECT_EQ(groups.size(), 0u);
}

// What an opaque picture or fill covers whole (a playing video's frame) is not painted beneath it;
// the pixels are the same as when everything is painted, in a damaged area over stale pixels, and a
// kept picture drawn before it is still kept whole.
TEST(Raster, WhatAnOpaqueCoverHidesIsSkippedWithTheSamePixels)
{
    TextRenderer text;
    constexpr std::uint32_t width = 40, height = 30;
    const Rect area{8, 6, 32, 24};
    const Rect whole{0, 0, double(width), double(height)};
    auto picture = [](std::uint32_t w, std::uint32_t h, bool opaque) {
        auto image = make_image(w, h);
        for (std::uint32_t y = 0; y < h; ++y) {
            for (std::uint32_t x = 0; x < w; ++x)
                image->argb[y * w + x] = opaque ? 0xff000040u | (x * 10) << 16 | (y * 12) << 8 : 0x80402010u;
        }
        image->opaque = opaque;
        return std::make_shared<const Image>(*image);
    };
    struct Case {
        const char* what;
        std::function<void(Scene&)> draw;
    };
    const Color grey{0.5f, 0.5f, 0.5f, 1};
    auto player = [&](Scene& scene, double radius, SharedImage frame, Affine place, double opacity) {
        scene.fill(RoundedRect{whole, 0}, grey);
        scene.push_layer(RoundedRect{area, radius}, 1);
        scene.fill(RoundedRect{area, 0}, black);
        scene.draw_image(std::move(frame), place, opacity);
        scene.fill(RoundedRect{{10, 18, 30, 22}, 2}, Color{1, 1, 1, 0.3f}); // controls over the frame
        scene.pop_layer();
    };
    const Case cases[] = {
        {"an opaque frame", [&](Scene& s) { player(s, 0, picture(24, 18, true), Affine::translate(8, 6), 1); }},
        {"a letterboxed frame", [&](Scene& s) { player(s, 0, picture(24, 12, true), Affine::translate(8, 9), 1); }},
        {"a translucent frame", [&](Scene& s) { player(s, 0, picture(24, 18, false), Affine::translate(8, 6), 1); }},
        {"a frame at half opacity",
         [&](Scene& s) { player(s, 0, picture(24, 18, true), Affine::translate(8, 6), 0.5); }},
        {"a frame in rounded corners",
         [&](Scene& s) { player(s, 4, picture(24, 18, true), Affine::translate(8, 6), 1); }},
        {"a scaled frame",
         [&](Scene& s) {
             player(s, 0, picture(12, 9, true), Affine::translate(8, 6).then_after(Affine::scale(2, 2)), 1);
         }},
        {"a kept picture under the frame",
         [&](Scene& s) {
             s.push_kept(3, {4, 4, 36, 26});
             s.fill(RoundedRect{{4, 4, 36, 26}, 6}, Color{0.2f, 0.6f, 0.3f, 1});
             s.pop_layer();
             s.draw_image(picture(24, 18, true), Affine::translate(8, 6));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene(width, height);
        c.draw(scene);
        auto painted = make_image(width, height);
        ASSERT_TRUE(raster::rasterize_into(view_of(*painted), scene, text, 1.0, black, {&whole, 1}, nullptr));
        // Stale pixels in the damaged area; the kept picture made by the damaged paint is copied by the next.
        Image target = *painted;
        for (std::uint32_t y = 6; y < 24; ++y) {
            for (std::uint32_t x = 8; x < 32; ++x) target.argb[y * width + x] = 0xff123456u;
        }
        raster::KeptGroups kept;
        for (const Rect* damage : {&area, &whole}) {
            ASSERT_TRUE(raster::rasterize_into(view_of(target), scene, text, 1.0, black, {damage, 1}, nullptr, &kept));
            for (std::uint32_t y = 0; y < height; ++y) {
                for (std::uint32_t x = 0; x < width; ++x) {
                    for (int shift : {0, 8, 16, 24})
                        ASSERT_NEAR(channel(target.pixel(x, y), shift), channel(painted->pixel(x, y), shift), 1)
                            << x << "," << y << (damage == &area ? " in the damaged area" : " painted whole after");
                }
            }
        }
    }
}

// A kept picture is written straight into the pixels where no layer but clips to whole pixels stands
// between: the same bytes as Cairo's compositing of it (the reference below goes through Cairo, inside
// a clip between pixels far outside), over pixels of every shade, at either scale, whole or in
// a damaged area, partly outside the target and partly clipped.
TEST(Raster, KeptPicturesWrittenStraightLookAsCairosComposite)
{
    TextRenderer text;
    constexpr double width = 60, height = 40;
    const Rect whole{0, 0, width, height};
    auto draw = [&](Scene& scene, double x, double y, bool clipped) {
        // Every shade beneath, opaque and not.
        scene.fill(RoundedRect{whole, 0},
                   LinearGradient{{0, 0}, {width, height}, {{0, Color{0, 0.1f, 1, 1}}, {1, Color{1, 0.9f, 0, 1}}}});
        scene.fill(RoundedRect{{0, 0, width, height / 2}, 0}, Color{0.3f, 0.9f, 0.2f, 0.4f});
        if (clipped) scene.push_layer(RoundedRect{{4, 6, 50, 33}, 0}, 1.0);
        Rect box{x, y, x + 36, y + 24};
        scene.push_kept(11, box);
        // Opaque runs between pixels of every opacity, inside the picture and past its corners.
        scene.fill(RoundedRect{box, 9}, Color{0.9f, 0.3f, 0.5f, 1});
        scene.fill(Circle{{box.x0 + 10, box.y0 + 8}, 9}, Color{1, 1, 1, 0.3f});
        scene.fill(Circle{{box.x1 - 2, box.y0 + 3}, 8}, Color{0.1f, 0.8f, 0.9f, 0.6f});
        scene.fill(RoundedRect{{box.x0 + 4, box.y1 - 8, box.x1 - 20, box.y1 - 5}, 0}, Color{0, 0, 0, 0.5f});
        scene.pop_layer();
        if (clipped) scene.pop_layer();
    };
    for (double scale : {1.0, 2.0}) {
        for (auto [x, y] : {std::pair{10.0, 8.0}, std::pair{-9.0, -5.0}, std::pair{30.0, 20.0}}) {
            for (bool clipped : {false, true}) {
                Scene straight(width, height);
                draw(straight, x, y, clipped);
                Scene through_cairo(width, height);
                through_cairo.push_layer(RoundedRect{whole.inset(-20.5), 0}, 1.0);
                draw(through_cairo, x, y, clipped);
                through_cairo.pop_layer();
                auto size = std::uint32_t(width * scale), rows = std::uint32_t(height * scale);
                auto written = make_image(size, rows);
                auto composited = make_image(size, rows);
                ASSERT_TRUE(written && composited);
                raster::KeptGroups written_kept, composited_kept;
                // The first paint makes the picture, the next ones copy it.
                for (Rect area : {whole, whole, Rect{5, 7, 41, 30}}) {
                    Rect device{area.x0 * scale, area.y0 * scale, area.x1 * scale, area.y1 * scale};
                    ASSERT_TRUE(raster::rasterize_into(view_of(*written), straight, text, scale, black, {&device, 1},
                                                       nullptr, &written_kept));
                    ASSERT_TRUE(raster::rasterize_into(view_of(*composited), through_cairo, text, scale, black,
                                                       {&device, 1}, nullptr, &composited_kept));
                    ASSERT_EQ(written->argb, composited->argb)
                        << "at " << x << "," << y << " scale " << scale << (clipped ? " clipped" : "");
                }
            }
        }
    }
}

// The pixels of a picture let go are used again for the next one, which starts clear whatever its shape.
TEST(Raster, KeptGroupsStartPicturesMadeInPixelsLetGoClear)
{
    raster::KeptGroups groups;
    Image* first = groups.add({1, 40, 30, 0, 0});
    ASSERT_TRUE(first);
    std::ranges::fill(first->argb, 0xffffffffu);
    const std::uint32_t* pixels = first->argb.data();
    for (std::uint64_t i = 0; i <= raster::KeptGroups::kept_paints; ++i) groups.end_paint();
    ASSERT_EQ(groups.size(), 0u);
    for (auto [width, height] : {std::pair{30u, 40u}, std::pair{20u, 10u}}) {
        Image* next = groups.add({2, width, height, 0.5, 0});
        ASSERT_TRUE(next);
        EXPECT_EQ(next->argb.data(), pixels);
        EXPECT_EQ(next->width, width);
        EXPECT_EQ(next->argb.size(), std::size_t(width) * height);
        EXPECT_TRUE(std::ranges::all_of(next->argb, [](std::uint32_t p) { return p == 0; }));
        std::ranges::fill(next->argb, 0xff00ff00u);
        for (std::uint64_t i = 0; i <= raster::KeptGroups::kept_paints; ++i) groups.end_paint();
    }
}

// A gradient is made in room the painter keeps from paint to paint, and paints the same pixels from
// it whatever the room held before: gradients of other sizes, in turn, as without the painter's room.
TEST(Raster, GradientsAreMadeInRoomKeptFromPaintToPaint)
{
    TextRenderer text;
    raster::KeptGroups groups;
    const std::uint32_t* room = groups.scratch(64).data();
    groups.end_paint();
    EXPECT_EQ(groups.scratch(32).data(), room) << "the next paint makes its gradients in the same pixels";
    groups.end_paint();
    const Rect whole{0, 0, 90, 60};
    for (Rect box : {Rect{5, 5, 85, 55}, Rect{10.5, 20, 30, 31}, Rect{0, 0, 90, 60}}) {
        Scene scene(90, 60);
        scene.fill(RoundedRect{box, 6},
                   LinearGradient{{box.x0, box.y0},
                                  {box.x1, box.y1},
                                  {{0, Color{0.9f, 0.3f, 0.1f, 1}}, {1, Color{0.1f, 0.3f, 0.8f, 1}}}});
        auto alone = make_image(90, 60);
        auto with_room = make_image(90, 60);
        ASSERT_TRUE(alone && with_room);
        ASSERT_TRUE(raster::rasterize_into(view_of(*alone), scene, text, 1.0, black, {&whole, 1}, nullptr));
        ASSERT_TRUE(
            raster::rasterize_into(view_of(*with_room), scene, text, 1.0, black, {&whole, 1}, nullptr, &groups));
        EXPECT_EQ(with_room->argb, alone->argb);
        groups.end_paint();
    }
}

// An opaque rectangle on whole pixels outside any layer (a window's background) is written without
// Cairo, with the pixels Cairo paints: as the same fill inside a clip between pixels far outside, which
// Cairo paints, for every colour, at either scale, whole or in a damaged area, on whole pixels or
// between them, and within a clip to whole pixels.
TEST(Raster, PlainOpaqueFillsLookAsCairosOwn)
{
    TextRenderer text;
    std::vector<Color> colors = {black,
                                 white,
                                 Theme::dark().background,
                                 Color{0.5f, 0.5f, 0.5f, 1},
                                 Color{1 / 255.0f, 254 / 255.0f, 128 / 255.0f, 1},
                                 Color{1.5f, -0.2f, 0.3f, 1}};
    std::uint32_t seed = 7;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1u << 24);
    };
    for (int i = 0; i < 64; ++i) colors.push_back(Color{next(), next(), next(), 1});
    const Rect whole{0, 0, 40, 30};
    const Rect damaged{4, 3, 36, 20};
    const Rect between_pixels{4.5, 3.25, 30.5, 19.75};
    const Color under{0.2f, 0.3f, 0.4f, 1};
    for (double scale : {1.0, 2.0}) {
        for (const Color& color : colors) {
            for (Rect box : {Rect{-5, -5, 50, 50}, Rect{6, 2, 30, 25}, Rect{10, 10, 11, 11}, Rect{10.5, 3, 20, 9}}) {
                for (bool clipped : {false, true}) {
                    Scene plain(40, 30);
                    Scene layered(40, 30);
                    layered.push_layer(RoundedRect{whole.inset(-20.5), 0}, 1.0);
                    for (Scene* scene : {&plain, &layered}) {
                        if (clipped) scene->push_layer(RoundedRect{{3, 5, 33, 27}, 0}, 1.0);
                        scene->fill(RoundedRect{box, 0}, color);
                        if (clipped) scene->pop_layer();
                    }
                    layered.pop_layer();
                    auto size = std::uint32_t(40 * scale), rows = std::uint32_t(30 * scale);
                    auto written = make_image(size, rows);
                    auto painted = make_image(size, rows);
                    ASSERT_TRUE(written && painted);
                    for (Rect area : {whole, damaged, between_pixels}) {
                        Rect device{area.x0 * scale, area.y0 * scale, area.x1 * scale, area.y1 * scale};
                        ASSERT_TRUE(raster::rasterize_into(view_of(*written), plain, text, scale, under, {&device, 1},
                                                           nullptr));
                        ASSERT_TRUE(raster::rasterize_into(view_of(*painted), layered, text, scale, under, {&device, 1},
                                                           nullptr));
                        ASSERT_EQ(written->argb, painted->argb) << color.r << " " << color.g << " " << color.b;
                    }
                }
            }
        }
    }
}

TEST(Png, RoundTripsAndRefusesBadFiles)
{
    auto dir = std::filesystem::path(testing::TempDir()) / "kesto_png";
    std::filesystem::create_directories(dir);
    auto image = make_image(3, 2);
    ASSERT_TRUE(image);
    image->argb = {0xff102030u, 0xff405060u, 0x80402010u, 0x00000000u, 0xffffffffu, 0xff000000u};
    auto path = (dir / "round.png").string();
    ASSERT_TRUE(write_png(*image, path));
    auto back = read_png(path);
    ASSERT_TRUE(back) << back.error();
    EXPECT_EQ(back->width, 3u);
    EXPECT_EQ(back->height, 2u);
    EXPECT_EQ(back->argb, image->argb);

    auto junk = (dir / "junk.png").string();
    std::ofstream(junk) << "not a png at all, just text";
    EXPECT_FALSE(read_png(junk));
    EXPECT_FALSE(read_png((dir / "missing.png").string()));

    // A header that claims 100000 x 100000 pixels is refused before decoding.
    static constexpr char header[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\x01\x86\xa0\0\x01\x86\xa0\x08\x06\0\0\0";
    std::string huge(header, sizeof header - 1);
    auto huge_path = (dir / "huge.png").string();
    std::ofstream(huge_path, std::ios::binary) << huge;
    auto refused = read_png(huge_path);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("limit"), std::string::npos);
    EXPECT_FALSE(make_image(max_image_side + 1, 1));

    // Each side within its limit, but the area is not: 16384 x 16384 would be 1 GiB of pixels.
    static constexpr char square[] = "\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x40\0\0\0\x40\0\x08\x06\0\0\0";
    auto square_path = (dir / "square.png").string();
    std::ofstream(square_path, std::ios::binary) << std::string(square, sizeof square - 1);
    auto too_many = read_png(square_path);
    ASSERT_FALSE(too_many);
    EXPECT_NE(too_many.error().find("limit"), std::string::npos);
    EXPECT_FALSE(make_image(max_image_side, max_image_side));
    EXPECT_TRUE(make_image(max_image_side, 16));
}

} // namespace
} // namespace kesto_ui
