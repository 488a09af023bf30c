// A small application for the platform tests to read, type into and watch. It reports on standard
// output and takes commands on standard input, one per line:
//   focus NAME | select NAME START LENGTH | set NAME TEXT | secret-clipboard TEXT | geometry NAME |
//   hang MILLISECONDS (blocks the event loop, as a hung application does)
// NAME is one of lineEdit, textEdit, password. Output: "ready PID", "text NAME TEXT",
// "geometry NAME X Y W H" (global coordinates), "done" after each command.

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

// Flushes after each line because stdout to a pipe is block-buffered, and the driver waits on
// every line.
void say(const QString &line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// The three fields are found by their object names, and each one reports its full text on every
// change. Commands arrive on stdin through a socket notifier, so the event loop keeps running
// between them.
class TargetWindow : public QWidget
{
public:
    TargetWindow()
    {
        setWindowTitle(QStringLiteral("Kavel test target"));
        auto *layout = new QVBoxLayout(this);
        m_lineEdit = new QLineEdit(this);
        m_lineEdit->setObjectName(QStringLiteral("lineEdit"));
        m_textEdit = new QTextEdit(this);
        m_textEdit->setObjectName(QStringLiteral("textEdit"));
        m_password = new QLineEdit(this);
        m_password->setObjectName(QStringLiteral("password"));
        m_password->setEchoMode(QLineEdit::Password);
        layout->addWidget(m_lineEdit);
        layout->addWidget(m_textEdit);
        layout->addWidget(m_password);
        resize(420, 320);

        connect(m_lineEdit, &QLineEdit::textChanged, this,
                [](const QString &text) { say(QStringLiteral("text lineEdit ") + text); });
        // QTextEdit::textChanged carries no text, so the lambda reads the whole plain text.
        connect(m_textEdit, &QTextEdit::textChanged, this,
                [this] { say(QStringLiteral("text textEdit ") + m_textEdit->toPlainText()); });
        connect(m_password, &QLineEdit::textChanged, this,
                [](const QString &text) { say(QStringLiteral("text password ") + text); });

        // Watching stdin with a notifier keeps reading inside the event loop, whereas a blocking
        // read would stall the window the way the hang command does on purpose.
        m_input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
        connect(m_input, &QSocketNotifier::activated, this, &TargetWindow::readCommand);
    }

private:
    // An unknown name gives null, and the commands that need a field then do nothing except answer
    // done.
    QWidget *field(const QString &name) const { return findChild<QWidget *>(name); }

    void readCommand()
    {
        char buffer[4096];
        // One read may hold part of a line or several lines; whatever follows the last newline
        // waits in m_pending.
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error quits the application, so closing the driver's pipe ends
        // the target.
        if (count <= 0) {
            QCoreApplication::quit();
            return;
        }
        m_pending += QByteArray(buffer, count);
        qsizetype end;
        while ((end = m_pending.indexOf('\n')) >= 0) {
            // Complete lines run in order. For example, with pending text "focus lineEdit\nset
            // li", focus runs and "set li" is kept for the next read.
            run(QString::fromUtf8(m_pending.left(end)));
            m_pending.remove(0, end + 1);
        }
    }

    void run(const QString &line)
    {
        // Splits on single spaces. For "set lineEdit Hello wor" the command is set, the name is
        // lineEdit, and rest is "Hello wor" with its space kept.
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString name = line.section(QLatin1Char(' '), 1, 1);
        const QString rest = line.section(QLatin1Char(' '), 2);
        QWidget *target = field(name);
        if (command == QLatin1String("focus") && target) {
            activateWindow();
            target->setFocus(Qt::OtherFocusReason);
        } else if (command == QLatin1String("select") && target) {
            const int start = rest.section(QLatin1Char(' '), 0, 0).toInt();
            const int length = rest.section(QLatin1Char(' '), 1, 1).toInt();
            // Any field that is not a QLineEdit is treated as the text edit, so select and set
            // then act on m_textEdit.
            if (auto *edit = qobject_cast<QLineEdit *>(target)) {
                edit->setSelection(start, length);
            } else {
                // Placing the cursor at start and moving with KeepAnchor selects start to
                // start+length; "select textEdit 6 3" selects characters 6 to 9.
                QTextCursor cursor = m_textEdit->textCursor();
                cursor.setPosition(start);
                cursor.setPosition(start + length, QTextCursor::KeepAnchor);
                m_textEdit->setTextCursor(cursor);
            }
        } else if (command == QLatin1String("set") && target) {
            if (auto *edit = qobject_cast<QLineEdit *>(target)) {
                edit->setText(rest);
            } else {
                m_textEdit->setPlainText(rest);
                // Puts the caret after the new text, as it would be after typing; the tests expect
                // the caret at the end.
                m_textEdit->moveCursor(QTextCursor::End);
            }
        } else if (command == QLatin1String("secret-clipboard")) {
            // What a password manager puts on the clipboard: text plus the secret hint.
            auto *mime = new QMimeData;
            // Takes everything after the command word, because this command has no NAME.
            mime->setText(line.section(QLatin1Char(' '), 1));
            mime->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
            QGuiApplication::clipboard()->setMimeData(mime);
        } else if (command == QLatin1String("hang")) {
            // The hanging line goes out before the block, so the driver knows it has started. NAME
            // carries the milliseconds, and usleep on the only thread stops all event handling
            // until done follows.
            say(QStringLiteral("hanging"));
            ::usleep(static_cast<useconds_t>(name.toInt()) * 1000);
        } else if (command == QLatin1String("geometry") && target) {
            // The widget's origin mapped to global coordinates is paired with the widget's own
            // size.
            const QRect rect(target->mapToGlobal(QPoint(0, 0)), target->size());
            say(QStringLiteral("geometry %1 %2 %3 %4 %5")
                    .arg(name)
                    .arg(rect.x())
                    .arg(rect.y())
                    .arg(rect.width())
                    .arg(rect.height()));
        }
        // Every line, known or not, ends with done, which TargetApp::command waits for.
        say(QStringLiteral("done"));
    }

    QLineEdit *m_lineEdit;
    QTextEdit *m_textEdit;
    QLineEdit *m_password;
    QSocketNotifier *m_input;
    QByteArray m_pending;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TargetWindow window;
    window.show();
    // A zero timer delays ready until the event loop is running and the show has been handled.
    QTimer::singleShot(0, &window, [] { say(QStringLiteral("ready %1").arg(QCoreApplication::applicationPid())); });
    return QApplication::exec();
}
