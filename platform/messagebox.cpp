/*
 * Builds message box requests and shows them through a replaceable presenter. messageRequest turns
 * a kind into an icon, buttons and a caption. The public Show and Confirm functions read the
 * language index from an installed source, build a request and pass it to messagePresenter(). That
 * presenter falls back to real QMessageBox dialogs while none has been set. ShowInfo and ShowError
 * show nothing unless the index is 1 or 2, and the Confirm functions return true only for a Yes
 * answer.
 */
#include "messagebox.h"

#include "appstate.h"
#include "logging.h"
#include "texts.h"

#include <QApplication>
#include <QWidget>

namespace {

// The fallback presenter: a QMessageBox over whichever window is active, returning the button the
// user chose.
class DialogPresenter : public MessagePresenter
{
public:
    QMessageBox::StandardButton present(const MessageRequest& r) override
    {
        QMessageBox box(r.icon, r.caption, r.text, r.buttons, QApplication::activeWindow());
        // Only Info asks for application-wide modality; the other kinds keep whatever QMessageBox
        // gives by default.
        if (r.kind == MessageRequest::Info)
            box.setWindowModality(Qt::ApplicationModal);
        // When No is offered, it is the default, so pressing Enter in a Yes/No box answers no and
        // the Confirm functions return false.
        if (r.buttons & QMessageBox::No)
            box.setDefaultButton(QMessageBox::No);
        // exec() returns the chosen button's StandardButton value as an int, which is cast back
        // here.
        return QMessageBox::StandardButton(box.exec());
    }
};

// Used whenever g_presenter is null.
DialogPresenter g_dialogs;
// Stored exactly as passed to setMessagePresenter and not owned here, so a presenter must outlive
// the time it is set.
MessagePresenter* g_presenter = nullptr;
// Empty until setLanguageIndexSource is called; while it is empty, messageLanguageIndex gives 0.
std::function<int()> g_language;

QMessageBox::StandardButton present(const MessageRequest& r)
{
    return messagePresenter()->present(r);
}

} // namespace

void setMessagePresenter(MessagePresenter* presenter)
{
    g_presenter = presenter;
}

MessagePresenter* messagePresenter()
{
    // Passing nullptr to setMessagePresenter therefore brings the real dialogs back.
    return g_presenter ? g_presenter : &g_dialogs;
}

void setLanguageIndexSource(std::function<int()> source)
{
    g_language = std::move(source);
}

int messageLanguageIndex()
{
    return g_language ? g_language() : 0;
}

// Only the caption depends on lang. ConfirmInfo has a fixed caption whatever the language, and
// Exception and Plain take the application title.
MessageRequest messageRequest(MessageRequest::Kind kind, const QString& text, int lang)
{
    MessageRequest r;
    r.kind = kind;
    r.text = text;
    switch (kind) {
    case MessageRequest::Info:
        r.icon = QMessageBox::Information;
        r.buttons = QMessageBox::Ok;
        r.caption = ::text("platform.box.info", lang);
        break;
    case MessageRequest::Error:
        r.icon = QMessageBox::Critical;
        r.buttons = QMessageBox::Ok;
        r.caption = ::text("platform.box.error", lang);
        break;
    case MessageRequest::ConfirmInfo:
        r.icon = QMessageBox::Information;
        r.buttons = QMessageBox::Yes | QMessageBox::No;
        r.caption = QStringLiteral("系统提示"); // Chinese in every language
        break;
    case MessageRequest::ConfirmWarning:
        r.icon = QMessageBox::Warning;
        r.buttons = QMessageBox::Yes | QMessageBox::No;
        r.caption = ::text("platform.box.warning", lang);
        break;
    case MessageRequest::ConfirmQuestion:
        r.icon = QMessageBox::Question;
        r.buttons = QMessageBox::Yes | QMessageBox::No;
        r.caption = ::text("platform.box.question", lang);
        break;
    case MessageRequest::Exception:
        r.icon = QMessageBox::Critical;
        r.buttons = QMessageBox::Ok;
        r.caption = applicationTitle();
        break;
    case MessageRequest::Plain:
        r.icon = QMessageBox::NoIcon;
        r.buttons = QMessageBox::Ok;
        r.caption = applicationTitle();
        break;
    }
    return r;
}

void ShowInfo(const QString& text)
{
    const int lang = messageLanguageIndex();
    // Index 0, which is what a missing language source gives, shows nothing, and so does any index
    // other than 1 or 2.
    if (lang == 1 || lang == 2)
        present(messageRequest(MessageRequest::Info, text, lang));
}

void ShowError(const QString& text)
{
    // The error is logged before the language check, so a suppressed box still leaves a warning
    // behind.
    qCWarning(lcPlatform).noquote() << "error shown:" << text;
    const int lang = messageLanguageIndex();
    if (lang == 1 || lang == 2)
        present(messageRequest(MessageRequest::Error, text, lang));
}

bool ConfirmInfo(const QString& text)
{
    // Any answer other than Yes gives false.
    return present(messageRequest(MessageRequest::ConfirmInfo, text, messageLanguageIndex())) ==
           QMessageBox::Yes;
}

bool ConfirmWarning(const QString& text)
{
    return present(messageRequest(MessageRequest::ConfirmWarning, text, messageLanguageIndex())) ==
           QMessageBox::Yes;
}

bool ConfirmQuestion(const QString& text)
{
    return present(messageRequest(MessageRequest::ConfirmQuestion, text, messageLanguageIndex())) ==
           QMessageBox::Yes;
}

void ShowMessage(const QString& text)
{
    // Plain messages and exceptions are shown whatever the language index is, unlike ShowInfo and
    // ShowError.
    present(messageRequest(MessageRequest::Plain, text, messageLanguageIndex()));
}

void ShowException(const QString& text)
{
    present(messageRequest(MessageRequest::Exception, text, messageLanguageIndex()));
}
