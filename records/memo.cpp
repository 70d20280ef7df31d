#include "memo.h"

#include "bindings.h"
#include "clientdataset.h"
#include "dmdata.h"
#include "errorpath.h"
#include "logging.h"
#include "messagebox.h"
#include "namedwidgets.h"
#include "texts.h"
#include "windowmessages.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <exception>

namespace {

// The current row's remark as text; NULL and a dataset without a row give "".
QString currentMemo(const ClientDataSet* ds)
{
    if (!ds || !ds->isActive() || ds->isEmpty())
        return QString();
    const QVariant v = ds->value(QStringLiteral("FMemo"));
    // Text blobs arrive as UTF-8 bytes.
    return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
}

// The remark column's length in characters; 0 when the dataset does not limit it.
int memoLength(const ClientDataSet* ds)
{
    if (!ds || !ds->isActive())
        return 0;
    const int col = ds->fieldIndex(QStringLiteral("FMemo"));
    if (col < 0)
        return 0;
    const FieldDef& f = ds->field(col);
    return f.type == FieldType::String ? f.size : 0;
}

} // namespace

TfrmMemo::TfrmMemo(TdmData& data, ClientDataSet* dataset, QWidget* parent)
    // A title but no system buttons: the window is left with OK or Cancel only.
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      FClientDataset(dataset), m_data(data)
{
    setObjectName(QStringLiteral("frmMemo"));
    setWindowTitle(QStringLiteral("备注"));

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // The buttons must be direct children: the caption rows are applied to those.
    btnOK = makeButton(this, "btnOK", QStringLiteral("确定"));
    btnCancel = makeButton(this, "btnCancel", QStringLiteral("取消"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(Memo1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    setFixedSize(380, 240);

    connect(btnOK, &QPushButton::clicked, this, &TfrmMemo::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmMemo::btnCancelClick);

    // The caller stores the text in the remark column: what does not fit is not taken, as in a
    // line edit with a maximum length, so that confirming can never fail on the length.
    if (const int limit = memoLength(FClientDataset); limit > 0) {
        connect(Memo1, &QPlainTextEdit::textChanged, this, [this, limit] {
            const QString text = Memo1->toPlainText();
            if (text.size() <= limit)
                return;
            Memo1->setPlainText(text.left(limit));
            Memo1->moveCursor(QTextCursor::End);
        });
    }
    Memo1->setPlainText(currentMemo(FClientDataset));
    Memo1->moveCursor(QTextCursor::End);
    Memo1->setFocus();
    FChanged = false;
    applyLanguage();
}

void TfrmMemo::applyLanguage()
{
    guarded(lcRecords, [this] {
        m_data.ChangeLanguage(this, QStringLiteral("Memo"), QStringLiteral("Form"));
        m_data.SetFormName(this, QStringLiteral("Memo"));
    });
}

void TfrmMemo::btnOKClick()
{
    FChanged = true;
    FMemo = Memo1->toPlainText();
    accept();
}

void TfrmMemo::btnCancelClick()
{
    FChanged = false;
    reject();
}

bool TfrmMemo::event(QEvent* e)
{
    if (e->type() == QEvent::Type(WM_LANGUAGE_CHANGED)) {
        applyLanguage();
        return true;
    }
    return QDialog::event(e);
}

TfrmPatientMemo::TfrmPatientMemo(TdmData& data, ClientDataSet* patientDataset, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint),
      FclientDataset(patientDataset), m_data(data)
{
    setObjectName(QStringLiteral("frmPatientMemo"));
    setWindowTitle(QStringLiteral("记事簿"));

    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    btnSave = makeButton(this, "btnSave", QStringLiteral("保存"));
    btnCancel = makeButton(this, "btnCancel", QStringLiteral("取消"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(DBMemo1, 1);
    auto* strip = new QHBoxLayout;
    strip->addStretch();
    strip->addWidget(btnSave);
    strip->addWidget(btnCancel);
    layout->addLayout(strip);
    resize(560, 420);
    // No caption rows for the notebook: its three texts follow the language here.
    const int lang = m_data.FLanguageIndex;
    setWindowTitle(text("records.patientmemo.title", lang));
    btnSave->setText(text("records.patientmemo.save", lang));
    btnCancel->setText(text("records.patientmemo.cancel", lang));

    connect(btnSave, &QPushButton::clicked, this, &TfrmPatientMemo::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPatientMemo::btnCancelClick);

    bindMemo(DBMemo1, FclientDataset, QStringLiteral("FMemo"));
    DBMemo1->moveCursor(QTextCursor::End);
    DBMemo1->setFocus();
}

void TfrmPatientMemo::btnSaveClick()
{
    if (!FclientDataset) {
        accept();
        return;
    }
    bool stored = false;
    try {
        // The module stores in its own guarded transaction, posts the edit in progress, reports
        // a failing store itself and keeps the change pending; the window stays open so that
        // nothing typed is lost.
        stored = m_data.ApplyUpdateCDSToDB({FclientDataset});
    } catch (const std::exception& e) {
        qCWarning(lcRecords).noquote() << "notebook not stored:" << e.what();
        ShowMessage(QString::fromUtf8(e.what()));
        return;
    }
    if (stored)
        accept();
}

void TfrmPatientMemo::btnCancelClick()
{
    // Typed text stays a pending change of the patient row; the record window stores it.
    reject();
}
