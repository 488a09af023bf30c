#pragma once

#include <QObject>

#include <initializer_list>

class QSocketNotifier;

namespace kavel {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the main thread (self-pipe).
class UnixSignalWatcher : public QObject
{
    Q_OBJECT

public:
    explicit UnixSignalWatcher(std::initializer_list<int> signalNumbers, QObject *parent = nullptr);
    ~UnixSignalWatcher() override;

Q_SIGNALS:
    void received(int signal);

private:
    void onReadable();

    QSocketNotifier *m_notifier = nullptr;
};

} // namespace kavel
