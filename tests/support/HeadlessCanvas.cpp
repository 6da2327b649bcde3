/*
 * Renders without a window at the app's canvas size and keeps a copy of each drawing's pixels.
 * Open has to succeed before Draw, and Draw before pixels are looked up.
 */
#include "support/HeadlessCanvas.h"

#include "platform/app/App.h"
#include "platform/app/Display.h"
#include "platform/engine/Engine.h"

namespace velquin::testing {

bool HeadlessCanvas::Open(const std::filesystem::path& images)
{
    host::Renderer::Config config;
    config.headless = true;
    config.canvasWidth = static_cast<int>(platform::Display::Canvas().x);
    config.canvasHeight = static_cast<int>(platform::Display::Canvas().y);
    config.imagesFolder = images.empty() ? platform::App().resourceFolder / "Images" : images;
    return m_renderer.Open(config);
}

bool HeadlessCanvas::Draw(const platform::Engine& engine, bool whole)
{
    m_renderer.Draw(engine, whole);
    const bool read = m_renderer.ReadPixels(m_pixels, m_width, m_height);
    m_renderer.Present();
    // A successful read of zero width or height still fails, as it leaves no pixel to index.
    return read && m_width > 0 && m_height > 0;
}

} // namespace velquin::testing
