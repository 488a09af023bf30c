#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace kavel {

// The system clipboard as plain text and a counter bumped on every change.
class Clipboard : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~Clipboard() override = default;

    // Increases on every change of the clipboard's content.
    virtual qint64 changeCount() const = 0;
    // The clipboard's plain text; absent when it holds none.
    virtual std::optional<QString> plainText() const = 0;
    // Whether changed() is emitted, so a watcher need not poll.
    virtual bool announcesChanges() const = 0;

Q_SIGNALS:
    void changed();
};

} // namespace kavel
