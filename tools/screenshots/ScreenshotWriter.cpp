#include "ScreenshotWriter.h"

#include <QApplication>
#include <QPixmap>
#include <QTextStream>
#include <QWidget>

namespace kavel {

ScreenshotWriter::ScreenshotWriter(QDir folder)
    : m_folder(std::move(folder))
{ }

bool ScreenshotWriter::write(QWidget &widget, const QString &name)
{
    widget.show();
    widget.adjustSize();
    // Layouts and style polish are posted events; a rendering before they ran would be half drawn.
    QApplication::sendPostedEvents();
    QApplication::processEvents();

    const QString path = m_folder.filePath(name + QStringLiteral(".png"));
    const bool saved = widget.grab().save(path);
    QTextStream err(stderr);
    err << (saved ? QStringLiteral("wrote ") : QStringLiteral("could not write ")) << path << Qt::endl;
    return saved;
}

} // namespace kavel
