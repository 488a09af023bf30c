#pragma once

#include "core/ports/Clipboard.h"

namespace kavel::testing {

// A clipboard a test writes to; announces changes unless told to stay silent (a polling-only port).
class FakeClipboard : public Clipboard
{
    Q_OBJECT

public:
    explicit FakeClipboard(bool announces = true, QObject *parent = nullptr)
        : Clipboard(parent)
        , m_announces(announces)
    { }

    void setText(const std::optional<QString> &text)
    {
        m_text = text;
        ++m_changeCount;
        if (m_announces) {
            Q_EMIT changed();
        }
    }

    qint64 changeCount() const override { return m_changeCount; }
    std::optional<QString> plainText() const override { return m_text; }
    bool announcesChanges() const override { return m_announces; }

private:
    bool m_announces;
    qint64 m_changeCount = 0;
    std::optional<QString> m_text;
};

} // namespace kavel::testing
