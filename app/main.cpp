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
    // For the tests that run the program itself: another database file, and a login typed
    // into the login window with the first account and the given password.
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
