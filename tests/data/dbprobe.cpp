// Opens the database file given as its argument through the data module, in a process of its
// own (its engine's lock folder follows its environment, as the program's does).
// Prints "open", or "refused" and the message shown (line ends as "\n"), exit code 3.
// An open probe answers "write" with "written" or "failed" (a committed update) and ends at
// "quit" or at the end of its standard input.
#include "dmdata.h"
#include "testutils.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

namespace {

void say(QString line)
{
    line.replace(QLatin1Char('\n'), QLatin1String("\\n"));
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: dbprobe DATABASE\n", stderr);
        return 2;
    }
    AnsweringPresenter boxes;
    TdmData data(QString::fromLocal8Bit(argv[1]));
    if (!data.isConnected()) {
        say(QStringLiteral("refused\t") + boxes.texts().join(QLatin1Char('\n')));
        return 3;
    }
    say(QStringLiteral("open"));

    QByteArray input;
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            app.quit();
            return;
        }
        input.append(buffer, n);
        while (input.contains('\n')) {
            const QByteArray line = input.left(input.indexOf('\n'));
            input.remove(0, line.size() + 1);
            if (line == "quit")
                app.quit();
            else if (line == "write")
                say(data.ExcSQL(QStringLiteral("update t_sys set FValue=FValue where FKey=?"),
                                {QStringLiteral("language")})
                        ? QStringLiteral("written")
                        : QStringLiteral("failed"));
        }
    });
    return app.exec();
}
