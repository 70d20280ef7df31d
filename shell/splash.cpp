/*
 * Login dialog: a frameless window with a painted tooth panel on the left that carries the product
 * name, and an account picker, a password field and three buttons on the right. The constructor
 * fills the combo with active accounts from t_user, each item holding its FInterID as data, and
 * leaves it unselected. Login runs checkCredentials, which inside retriedWrite reads the chosen
 * row, compares the password, copies the account into the data module and upgrades a plain-text
 * password to a hash; success sets FCanLogin and accepts. Change password opens TfrmModifyPassword
 * for the selected key.
 */
#include "splash.h"

#include "captionpanel.h"
#include "clientdataset.h"
#include "dmdata.h"
#include "errorpath.h"
#include "logging.h"
#include "messagebox.h"
#include "modifypassword.h"
#include "passwordhash.h"
#include "texts.h"
#include "transaction.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The left side of the window: a tinted panel with a tooth outline.
class ToothArt : public QWidget
{
public:
    explicit ToothArt(QWidget* parent) : QWidget(parent) {}

protected:
    // Everything is scaled from the widget's current size on each repaint, so the art follows
    // whatever height the layout gives it.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient bg(rect().topLeft(), rect().bottomRight());
        bg.setColorAt(0, QColor(0x2f, 0x7f, 0xb8));
        bg.setColorAt(1, QColor(0x1b, 0x4f, 0x7a));
        p.fillRect(rect(), bg);

        // Drawn on a 100 x 100 grid, scaled into a square in the upper part.
        const qreal side = qMin(width() * 0.7, height() * 0.55);
        // With the fixed width of 210 and a height of about 298 inside the window's 1-pixel
        // margins, side = min(147, 163.9) = 147, so the grid starts at x = (210 - 147) / 2 = 31.5
        // and y ≈ 35.8, and one grid unit is 1.47 pixels.
        p.translate((width() - side) / 2, height() * 0.12);
        p.scale(side / 100, side / 100);
        QPainterPath tooth;
        tooth.moveTo(20, 30);
        tooth.cubicTo(15, 10, 35, 5, 42, 14);
        tooth.cubicTo(47, 20, 53, 20, 58, 14);
        tooth.cubicTo(65, 5, 85, 10, 80, 30);
        tooth.cubicTo(78, 45, 74, 55, 72, 70);
        tooth.cubicTo(70, 85, 66, 95, 62, 92);
        tooth.cubicTo(58, 88, 57, 70, 50, 66);
        tooth.cubicTo(43, 70, 42, 88, 38, 92);
        tooth.cubicTo(34, 95, 30, 85, 28, 70);
        tooth.cubicTo(26, 55, 22, 45, 20, 30);
        tooth.closeSubpath();
        // A fill alpha of 60 out of 255 lets the gradient show through the tooth, while the
        // outline at 220 stays nearly opaque.
        p.setBrush(QColor(255, 255, 255, 60));
        p.setPen(QPen(QColor(255, 255, 255, 220), 2.5));
        p.drawPath(tooth);
        // A highlight on the crown.
        QPainterPath shine;
        shine.moveTo(28, 24);
        shine.cubicTo(28, 16, 34, 13, 39, 16);
        // The highlight is an open stroke, so the brush is cleared before drawing it and round
        // caps soften both ends.
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(255, 255, 255, 160), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawPath(shine);
    }
};

} // namespace

TfrmSplash::TfrmSplash(TdmData& data, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_data(data)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QStringLiteral("登录"));

    auto* art = new ToothArt(this);
    art->setFixedWidth(210);
    // The product-name panel is a child of the art widget and sits at its bottom, below a stretch
    // and 24 pixels above the edge.
    RzPanel2 = new CaptionPanel(art);
    RzPanel2->setObjectName(QStringLiteral("RzPanel2"));
    RzLabel1 = new QLabel(QStringLiteral("鹊岭"), RzPanel2);
    RzLabel1->setObjectName(QStringLiteral("RzLabel1"));
    RzLabel1->setAlignment(Qt::AlignCenter);
    QFont productFont = RzLabel1->font();
    productFont.setPointSizeF(productFont.pointSizeF() * 1.8);
    productFont.setBold(true);
    RzLabel1->setFont(productFont);
    QPalette light = RzLabel1->palette();
    light.setColor(QPalette::WindowText, Qt::white);
    RzLabel1->setPalette(light);
    auto* productLayout = new QVBoxLayout(RzPanel2);
    productLayout->setContentsMargins(8, 8, 8, 8);
    productLayout->addWidget(RzLabel1);
    auto* artLayout = new QVBoxLayout(art);
    artLayout->setContentsMargins(0, 0, 0, 24);
    artLayout->addStretch();
    artLayout->addWidget(RzPanel2);

    RzPanel1 = new CaptionPanel(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    rzAppCaption = new QLabel(QStringLiteral("口腔病历与影像管理系统"), RzPanel1);
    rzAppCaption->setObjectName(QStringLiteral("rzAppCaption"));
    rzAppCaption->setWordWrap(true);
    QFont titleFont = rzAppCaption->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    titleFont.setBold(true);
    rzAppCaption->setFont(titleFont);
    lblUser = new QLabel(QStringLiteral("登录用户："), RzPanel1);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    lblPsw = new QLabel(QStringLiteral("密码："), RzPanel1);
    lblPsw->setObjectName(QStringLiteral("lblPsw"));
    RzCbAccountList = new QComboBox(RzPanel1);
    RzCbAccountList->setObjectName(QStringLiteral("RzCbAccountList"));
    RzCbAccountList->setEditable(false);
    RzEditPassword = new QLineEdit(RzPanel1);
    RzEditPassword->setObjectName(QStringLiteral("RzEditPassword"));
    // In a surgery the patient sees the screen too.
    RzEditPassword->setEchoMode(QLineEdit::Password);
    lblUser->setBuddy(RzCbAccountList);
    lblPsw->setBuddy(RzEditPassword);
    btnLogin = new QPushButton(QStringLiteral("登录"), RzPanel1);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    btnLogin->setDefault(true);
    btnChangePSW = new QPushButton(QStringLiteral("改密码"), RzPanel1);
    btnChangePSW->setObjectName(QStringLiteral("btnChangePSW"));
    btnClose = new QPushButton(QStringLiteral("关闭"), RzPanel1);
    btnClose->setObjectName(QStringLiteral("btnClose"));

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(12);
    fields->addWidget(lblUser, 0, 0);
    fields->addWidget(RzCbAccountList, 0, 1);
    fields->addWidget(lblPsw, 1, 0);
    fields->addWidget(RzEditPassword, 1, 1);
    fields->setColumnStretch(1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addWidget(btnChangePSW);
    buttons->addWidget(btnClose);
    auto* panelLayout = new QVBoxLayout(RzPanel1);
    panelLayout->setContentsMargins(24, 24, 24, 20);
    panelLayout->addWidget(rzAppCaption);
    panelLayout->addSpacing(20);
    panelLayout->addLayout(fields);
    panelLayout->addStretch();
    panelLayout->addLayout(buttons);

    auto* top = new QHBoxLayout(this);
    top->setContentsMargins(1, 1, 1, 1); // room for the border drawn in paintEvent
    top->setSpacing(0);
    top->addWidget(art);
    top->addWidget(RzPanel1, 1);
    setFixedSize(620, 300);

    setTabOrder(RzCbAccountList, RzEditPassword);
    setTabOrder(RzEditPassword, btnLogin);
    setTabOrder(btnLogin, btnChangePSW);
    setTabOrder(btnChangePSW, btnClose);
    RzCbAccountList->setFocus();
    // Only the password field is filtered; Enter there becomes a Login click.
    RzEditPassword->installEventFilter(this);

    connect(btnLogin, &QPushButton::clicked, this,
            guardedSlot(lcShell, this, &TfrmSplash::btnLoginClick));
    connect(btnChangePSW, &QPushButton::clicked, this,
            guardedSlot(lcShell, this, &TfrmSplash::btnChangePSWClick));
    connect(btnClose, &QPushButton::clicked, this,
            guardedSlot(lcShell, this, &TfrmSplash::btnCloseClick));

    cdsUser =
        newDataSet(this, m_data, QStringLiteral("cdsUser"), dspUser, QStringLiteral("dspUser"));
    // A dataset apart from cdsUser, so the check's close and reopen leave the rows behind the
    // account list alone.
    CDSModifyPassword = newDataSet(this, m_data, QStringLiteral("CDSModifyPassword"),
                                   dspModifyPassword, QStringLiteral("dspModifyPassword"));

    guarded(lcShell, [this] { fillAccountList(); });
    applyLanguage();
}

void TfrmSplash::fillAccountList()
{
    RzCbAccountList->clear();
    // Only accounts with FUse=1 are offered, in ascending key order; each item shows FName and
    // keeps FInterID as text in its data.
    m_data.OpenClientDataset(
        *cdsUser, QStringLiteral("select * from t_user where FUse=1 order by FInterID asc"));
    for (int row = 0; row < cdsUser->recordCount(); ++row) {
        cdsUser->setRecNo(row);
        RzCbAccountList->addItem(cdsUser->value(QStringLiteral("FName")).toString(),
                                 cdsUser->value(QStringLiteral("FInterID")).toString());
    }
    // No account is preselected, so Login and Change password both stop with a prompt until one is
    // picked.
    RzCbAccountList->setCurrentIndex(-1);
}

void TfrmSplash::applyLanguage()
{
    guarded(lcShell, [this] {
        // Captions go to RzPanel1 only; RzLabel1 lives in RzPanel2 under the art, so its text is
        // set separately below, and an empty translation keeps the constructor's name.
        m_data.ChangeLanguage(RzPanel1, QStringLiteral("login"), QStringLiteral("Panel"));
        m_data.SetFormName(this, QStringLiteral("login"));
        if (const QString name = text("shell.splash.productName", m_data.FLanguageIndex);
            !name.isEmpty())
            RzLabel1->setText(name);
    });
}

QString TfrmSplash::selectedKey() const
{
    if (RzCbAccountList->currentIndex() < 0)
        return {};
    // The key comes from the item data, not the visible name, so two accounts with the same FName
    // stay distinct.
    return RzCbAccountList->currentData().toString().trimmed();
}

bool TfrmSplash::checkCredentials(const QString& key, const QString& password)
{
    // A transaction of its own: the check sees what is committed now, not the snapshot of an
    // earlier read, and a plain row is converted against the very state that was checked.
    bool ok = false;
    // Set once the password has matched and the hash update starts; the catch below uses it to
    // tell a failed conversion from a failed check.
    bool converting = false;
    try {
        retriedWrite(m_data, [&] {
            // Both flags are reset at the top of the body so that running it again starts from the
            // same state as the first run.
            converting = false;
            CDSModifyPassword->close();
            CDSModifyPassword->setCommandText(QStringLiteral(
                "select FInterID,FName,FPsw from t_user  where FUse=1  and FInterID=?"));
            CDSModifyPassword->setParams({key});
            CDSModifyPassword->open();
            QString stored;
            ok = false;
            if (CDSModifyPassword->recordCount() == 1) {
                CDSModifyPassword->first();
                stored = CDSModifyPassword->value(QStringLiteral("FPsw")).toString();
                ok = passwordMatches(stored, password);
            }
            if (ok) {
                // The data module receives the account only on a match; a mismatch clears
                // FUserName.
                m_data.FUserInterID = CDSModifyPassword->value(QStringLiteral("FInterID")).toInt();
                m_data.FUserName = CDSModifyPassword->value(QStringLiteral("FName")).toString();
            } else {
                m_data.FUserName.clear();
            }
            CDSModifyPassword->close();
            // Rows already holding a hash skip the update, so once an account is converted, later
            // logins leave it as it is.
            if (ok && !isPasswordHash(stored)) {
                // Written by an older database as plain text: replaced by its hash now that the
                // typed password is known to be right.
                converting = true;
                m_data.ExcSQL_NoInternalTrans(
                    QStringLiteral("update t_user set FPsw=? where FInterID=?"),
                    {hashPassword(password), key});
            }
        });
    } catch (const std::exception& e) {
        // Any other failure is rethrown, so login never proceeds on it; a failed conversion is
        // only logged, and login goes on with ok true and the user fields already set in the body.
        if (!converting)
            throw;
        // A failed conversion only postpones it to the next login.
        qCWarning(lcShell).noquote()
            << "password of account" << key << "left as plain text:" << e.what();
    }
    // Shown after the transaction has ended and only for a completed check that did not match; a
    // rethrown failure never gets here.
    if (!ok)
        ShowError(QStringLiteral("帐号、户名或者密码不正确，无法登录！"));
    return ok;
}

void TfrmSplash::btnLoginClick()
{
    if (RzCbAccountList->currentIndex() < 0) {
        ShowInfo(QStringLiteral("请选择用户 ！"));
        return;
    }
    // A failed check, or one that could not run, leaves the window open for another attempt.
    m_data.FCanLogin = false;
    // FCanLogin was cleared just above, so an exception escaping this call leaves it false.
    if (checkCredentials(selectedKey(), RzEditPassword->text())) {
        m_data.FCanLogin = true;
        accept();
    }
}

void TfrmSplash::btnChangePSWClick()
{
    if (RzCbAccountList->currentIndex() < 0) {
        ShowInfo(QStringLiteral("请选择用户 ！"));
        return;
    }
    // Modal and on the stack; the result of exec is not used, and the login window stays as it was
    // whether or not the password changed.
    TfrmModifyPassword dialog(m_data, selectedKey(), this);
    dialog.exec();
}

void TfrmSplash::btnCloseClick()
{
    reject();
}

bool TfrmSplash::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the password field becomes a Login click, which still runs the account-selected
    // check; returning true consumes the key, so the default button is not pressed a second time.
    if (watched == RzEditPassword && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnLogin->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmSplash::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // Without a window frame the edge is drawn here.
    QPainter p(this);
    p.setPen(palette().color(QPalette::Dark));
    // The -1 adjustment keeps the right and bottom edges of the outline inside the widget, on the
    // pixels that the 1-pixel layout margins keep free.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
