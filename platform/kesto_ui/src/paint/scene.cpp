/*
 * Records drawing calls as a list of operations, to be replayed later in the order of the calls.
 * Each operation carries its own transform, and a layer takes in what is recorded between its push
 * and its pop. Balance is not checked here.
 */
#include "kesto_ui/paint/scene.hpp"

#include <utility>

namespace kesto_ui {

void Scene::fill(Shape shape, Paint paint, const Affine& transform)
{
    ops_.emplace_back(FillOp{std::move(shape), std::move(paint), transform});
}

void Scene::stroke(Shape shape, Paint paint, double width, const Affine& transform)
{
    ops_.emplace_back(StrokeOp{std::move(shape), std::move(paint), width, transform});
}

void Scene::push_layer(Shape clip, double opacity, const Affine& transform)
{
    ops_.emplace_back(PushLayerOp{std::move(clip), opacity, transform});
}

void Scene::push_kept(std::uint64_t key, const Rect& box, const Affine& transform)
{
    ops_.emplace_back(PushKeptOp{key, box, transform});
}

void Scene::pop_layer() { ops_.emplace_back(PopLayerOp{}); }

void Scene::draw_image(SharedImage image, const Affine& transform, double opacity)
{
    // Recorded image operations thus hold a non-null image with a nonzero size, which lets a
    // replay dereference it unchecked.
    if (!image || image->width == 0 || image->height == 0) return;
    ops_.emplace_back(ImageOp{std::move(image), transform, opacity});
}

void Scene::draw_text(TextOp op)
{
    // Here too a null pointer never enters the list.
    if (!op.text || op.text->empty()) return;
    ops_.emplace_back(std::move(op));
}

} // namespace kesto_ui
