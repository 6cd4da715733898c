/*
 * Fills an image with one colour, writes it as a PNG into a temporary folder and returns the
 * file's bytes, or an empty string when a step fails.
 */
#include "test_support/picture_bytes.hpp"

#include "test_support/files.hpp"
#include "test_support/temp_dir.hpp"

#include <kesto_ui/paint/image.hpp>

namespace test_support {

std::string png_bytes(std::uint32_t width, std::uint32_t height, std::uint32_t argb)
{
    TempDir dir;
    auto image = kesto_ui::make_image(width, height);
    if (!image) return {};
    image->argb.assign(std::size_t(width) * height, argb);
    if (!kesto_ui::write_png(*image, (dir / "picture.png").string())) return {};
    // The bytes are read before `dir` goes out of scope and removes the file.
    return read_file(dir / "picture.png");
}

} // namespace test_support
