// Small value types of the engine: vectors, colours and the layout of an object.
#pragma once

namespace velquin::platform {

struct Vec2 {
    float x { 0 };
    float y { 0 };
    friend bool operator==(const Vec2&, const Vec2&) = default;
};

struct Vec3 {
    float x { 0 };
    float y { 0 };
    float z { 0 };
    friend bool operator==(const Vec3&, const Vec3&) = default;
};

/// RGBA, each channel from 0 to 1.
struct Color {
    float r { 1 };
    float g { 1 };
    float b { 1 };
    float a { 1 };
    friend bool operator==(const Color&, const Color&) = default;
    /// A colour from 0-255 channels and an alpha from 0 to 1.
    static constexpr Color Rgb(int r, int g, int b, float a = 1.0f)
    {
        return { static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                 static_cast<float>(b) / 255.0f, a };
    }
};

/// Where an object sits: its centre relative to its parent's centre, in canvas pixels with y up,
/// its size in pixels, its scale and its rotation in degrees (counter-clockwise).
struct Layout {
    Vec2 position {};
    Vec2 size { 0, 0 };
    Vec3 scale { 1, 1, 1 };
    float rotation { 0 };
};

/// An axis-aligned rectangle on the canvas: centre and size, y up.
struct Rect {
    Vec2 centre {};
    Vec2 size {};
    bool Contains(Vec2 p) const
    {
        return p.x >= centre.x - size.x / 2 && p.x <= centre.x + size.x / 2 &&
               p.y >= centre.y - size.y / 2 && p.y <= centre.y + size.y / 2;
    }
};

} // namespace velquin::platform
