// A later launch as the composition root runs it: claim the application's name, else hand the
// arguments to the running instance. Usage: kavel_second_instance APPLICATION-ID [ARG...].
// Exit status: 0 handed over, 1 hand-over failed, 2 became the instance itself.

#include "core/app/Logger.h"
#include "core/app/StderrLogSink.h"
#include "platform/linux/DBusSingleInstance.h"

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    kavel::StderrLogSink sink;
    kavel::Logger logger(sink, nullptr);
    QStringList arguments = QCoreApplication::arguments();
    const QString applicationId = arguments.takeAt(1);
    kavel::DBusSingleInstance instance(logger, applicationId);
    if (instance.claim()) {
        return 2;
    }
    return instance.handOver(arguments) ? 0 : 1;
}
