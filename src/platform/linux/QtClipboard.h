#pragma once

#include "core/ports/Clipboard.h"

namespace kavel {

class Logger;

// The desktop's clipboard through Qt. X11 keeps no change counter, so this one counts the
// clipboard's change announcements. Text that a password manager marks as secret is never read.
class QtClipboard : public Clipboard
{
    Q_OBJECT

public:
    explicit QtClipboard(Logger &logger, QObject *parent = nullptr);

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QString> plainText() const override;
    bool announcesChanges() const override { return m_available; }

private:
    bool m_available = false;
    qint64 m_changeCount = 0;
};

} // namespace kavel
