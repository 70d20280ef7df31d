// Opens the database file given as its argument through the data module, in a process of its
// own (its engine's lock folder follows its environment, as the program's does).
// Prints "open", or "refused" and the message shown (line ends as "\n"), exit code 3.
// An open probe answers "write" with "written" or "failed" (a committed update) and ends at
// "quit" or at the end of its standard input.
#include "dmdata.h"
#include "probeio.h"
#include "testutils.h"

#include <QApplication>

namespace {

// Line ends of a message travel as "\n".
void say(QString line)
{
    probeSay(line.replace(QLatin1Char('\n'), QLatin1String("\\n")));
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

    ProbeInput input([&data](const QByteArray& line) {
        if (line == "write")
            say(data.ExcSQL(QStringLiteral("update t_sys set FValue=FValue where FKey=?"),
                            {QStringLiteral("language")})
                    ? QStringLiteral("written")
                    : QStringLiteral("failed"));
    });
    return app.exec();
}
