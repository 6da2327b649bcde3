// A fingerprint of everything the renderer draws from the shown tree: which objects are shown,
// their layout and opacity, and the fields of their widgets that change their pixels. Two equal
// fingerprints draw the same picture, so the host skips drawing and presenting a frame whose
// fingerprint did not change. Taking it walks the tree once and rasterises nothing.
#pragma once

#include <cstdint>

namespace velquin::platform {
class Engine;
class GameObject;
} // namespace velquin::platform

namespace velquin::host {

/// The fingerprint of the picture `engine`'s shown tree draws at the output size `width` x `height`.
std::uint64_t SceneSignature(const platform::Engine& engine, int width, int height);

/// The fingerprint of what `object` itself draws (its layout, opacity and widgets' fields, not
/// its children's), for telling which objects changed between two pictures.
std::uint64_t ObjectSignature(const platform::GameObject& object);

} // namespace velquin::host
