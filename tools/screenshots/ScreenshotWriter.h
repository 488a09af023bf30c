#pragma once

#include <QDir>
#include <QString>

class QWidget;

namespace kavel {

// Renders top-level widgets offscreen into PNG files of one folder.
class ScreenshotWriter
{
public:
    explicit ScreenshotWriter(QDir folder);

    // Lays out and shows `widget` offscreen, lets pending layout settle, and writes <name>.png.
    // Returns false (and says why on standard error) when the file could not be written.
    bool write(QWidget &widget, const QString &name);

private:
    QDir m_folder;
};

} // namespace kavel
