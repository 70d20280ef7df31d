// The program exactly as app/main.cpp runs it, plus what the tests that run it as a process
// need: another database file, and a login typed into the login window with the first account.
// Test-only, so the shipped executable reads no such settings.
#include "application.h"
#include "splash.h"
#include "startup.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

int main(int argc, char** argv)
{
    Application app(argc, argv);
    StartupOptions options;
    options.databasePath = qEnvironmentVariable("QB_TEST_DATABASE");
    if (qEnvironmentVariableIsSet("QB_TEST_PASSWORD")) {
        options.loginShown = [](TfrmSplash& splash) {
            splash.findChild<QComboBox*>(QStringLiteral("RzCbAccountList"))->setCurrentIndex(0);
            splash.findChild<QLineEdit*>(QStringLiteral("RzEditPassword"))
                ->setText(qEnvironmentVariable("QB_TEST_PASSWORD"));
            splash.findChild<QPushButton*>(QStringLiteral("btnLogin"))->click();
        };
    }
    return runProgram(options);
}
