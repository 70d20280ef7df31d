// Takes the single-instance guard under the key given as its argument.
// Prints "first" or "second". A second copy exits at once with code 3. A first copy prints a
// line per received message ("restore", "find", "dll:<a>:<b>" with a and b escaped as on the
// wire) and runs until it reads the line "quit" or the end of its standard input (so that an
// orphaned probe does not outlive its test), or until killed.
#include "probeio.h"
#include "singleinstance.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: guardprobe KEY\n", stderr);
        return 2;
    }
    SingleInstanceGuard guard(QString::fromLocal8Bit(argv[1]));
    if (guard.AlreadyRunning()) {
        probeSay(QStringLiteral("second"));
        return 3;
    }
    probeSay(QStringLiteral("first"));

    QObject::connect(&guard, &SingleInstanceGuard::restoreRequested,
                     [] { probeSay(QStringLiteral("restore")); });
    QObject::connect(&guard, &SingleInstanceGuard::findPatientRequested,
                     [] { probeSay(QStringLiteral("find")); });
    QObject::connect(&guard, &SingleInstanceGuard::dllTextReceived,
                     [](const QString& first, const QString& second) {
                         probeSay(QStringLiteral("dll:") +
                                  SingleInstanceGuard::encodeLine({first}) + QLatin1Char(':') +
                                  SingleInstanceGuard::encodeLine({second}));
                     });

    ProbeInput input;
    return app.exec();
}
