#pragma once

#include <QString>

#include <functional>

namespace kavel {

class ScreenshotWriter;

// One group of screenshots: builds its views with fixed data and writes them; false on failure.
struct ScreenshotScene
{
    QString name;
    std::function<bool(ScreenshotWriter &)> render;
};

} // namespace kavel
