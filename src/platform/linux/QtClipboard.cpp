#include "platform/linux/QtClipboard.h"

#include "core/app/Logger.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace kavel {

namespace {

const QString kPasswordManagerHint = QStringLiteral("x-kde-passwordManagerHint");

} // namespace

QtClipboard::QtClipboard(Logger &logger, QObject *parent)
    : Clipboard(parent)
{
    QClipboard *clipboard = qGuiApp ? QGuiApplication::clipboard() : nullptr;
    m_available = clipboard != nullptr;
    if (!m_available) {
        logger.log(QStringLiteral("[QtClipboard] Unavailable: no graphical application"));
        return;
    }
    connect(clipboard, &QClipboard::dataChanged, this, [this] {
        ++m_changeCount;
        Q_EMIT changed();
    });
    logger.log(QStringLiteral("[QtClipboard] Available on the %1 platform").arg(QGuiApplication::platformName()));
}

std::optional<QString> QtClipboard::plainText() const
{
    if (!m_available) {
        return std::nullopt;
    }
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText()) {
        return std::nullopt;
    }
    if (data->data(kPasswordManagerHint).trimmed() == "secret") {
        return std::nullopt;
    }
    return data->text();
}

} // namespace kavel
