#include "TargetApp.h"

#include "RecordingLogSink.h"
#include "core/app/Logger.h"
#include "platform/linux/QtClipboard.h"

#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace kavel;
using namespace kavel::testing;

class TestQtClipboard : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void writesByOtherApplicationsBumpTheCounter_data();
    void writesByOtherApplicationsBumpTheCounter();
    void secretTextIsNeverRead();

private:
    // Makes xclip own the clipboard with the content until the test ends.
    void xclip(const QByteArray &content, const QString &type);

    RecordingLogSink m_log;
    Logger m_logger { m_log, nullptr };
    std::unique_ptr<QtClipboard> m_clipboard;
    std::vector<std::unique_ptr<QProcess>> m_owners;
};

void TestQtClipboard::initTestCase()
{
    if (!hasDesktopSession()) {
        QSKIP("needs the desktop session (scripts/with-desktop-session)");
    }
    m_clipboard = std::make_unique<QtClipboard>(m_logger);
    QVERIFY(m_clipboard->announcesChanges());
    QCOMPARE(m_log.lines(), QStringList { QStringLiteral("[QtClipboard] Available on the xcb platform") });
}

void TestQtClipboard::xclip(const QByteArray &content, const QString &type)
{
    auto owner = std::make_unique<QProcess>();
    owner->start(QStringLiteral("xclip"),
                 { QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                   QStringLiteral("-t"), type });
    QVERIFY(owner->waitForStarted());
    owner->write(content);
    owner->closeWriteChannel();
    m_owners.push_back(std::move(owner));
}

void TestQtClipboard::writesByOtherApplicationsBumpTheCounter_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("type");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("text") << QByteArray("hello") << QStringLiteral("UTF8_STRING")
                          << std::optional<QString>(QStringLiteral("hello"));
    QTest::newRow("same text again") << QByteArray("hello") << QStringLiteral("UTF8_STRING")
                                     << std::optional<QString>(QStringLiteral("hello"));
    QTest::newRow("non-ASCII text") << QByteArray("h\xC3\xA4r") << QStringLiteral("UTF8_STRING")
                                    << std::optional<QString>(QString::fromUtf8("h\xC3\xA4r"));
    QTest::newRow("image") << QByteArray("\x89PNG") << QStringLiteral("image/png") << std::optional<QString>();
}

void TestQtClipboard::writesByOtherApplicationsBumpTheCounter()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, type);
    QFETCH(std::optional<QString>, expected);
    const qint64 before = m_clipboard->changeCount();
    QSignalSpy changed(m_clipboard.get(), &Clipboard::changed);
    xclip(content, type);
    QTRY_VERIFY(m_clipboard->changeCount() > before);
    QCOMPARE(changed.size(), m_clipboard->changeCount() - before);
    QCOMPARE(m_clipboard->plainText(), expected);
}

void TestQtClipboard::secretTextIsNeverRead()
{
    TargetApp target;
    QVERIFY(target.start());
    const qint64 before = m_clipboard->changeCount();
    QVERIFY(target.command(QStringLiteral("secret-clipboard hunter2")));
    QTRY_VERIFY(m_clipboard->changeCount() > before);
    QCOMPARE(m_clipboard->plainText(), std::nullopt);
}

KAVEL_PLATFORM_TEST_MAIN(TestQtClipboard)
#include "tst_qtclipboard.moc"
