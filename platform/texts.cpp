#include "texts.h"

#include "logging.h"
#include "messagebox.h"

#include <QHash>
#include <QSet>
#include <cstring>

namespace {

// What a text gives for a language index other than 1 and 2.
enum Otherwise
{
    DesignText, // the Chinese wording, as the window was designed
    Nothing     // an empty text
};

struct Entry
{
    const char* name;
    const char* chinese;
    const char* english;
    Otherwise otherwise;
};

// Names are "<subsystem>.<window or class>.<what>". Keep each subsystem's texts in its section.
const Entry kTexts[] = {
    // --- platform ------------------------------------------------------------------------
    {"platform.box.info", "系统提示", "Information", DesignText},
    {"platform.box.error", "发生错误", "Error", DesignText},
    {"platform.box.warning", "系统警告", "System warning", DesignText},
    {"platform.box.question", "征询用户", "Question", DesignText},

    // --- data ----------------------------------------------------------------------------
    {"data.dmdata.workstationConflict",
     "其他工作站同时修改了同一记录，本次没有保存任何内容，请重新保存。",
     "Another workstation changed the same record at the same time. Nothing was saved; please "
     "save again.",
     DesignText},
    // %1 the field, %2 its length.
    {"data.clientdataset.tooLong", "%1 最多只能输入 %2 个字符。", "%1 takes at most %2 characters.",
     DesignText},

    // --- shell ---------------------------------------------------------------------------
    {"shell.startup.applicationTitle", "鹊岭", "Quillbrook", Nothing},
    {"shell.splash.productName", "鹊岭", "Larkmoor", Nothing},
    {"shell.main.title", "鹊岭", "Quillbrook", Nothing},
    {"shell.main.addPatient", "新增病历", "Add New Patient record", Nothing},
    {"shell.main.findPatient", "查找病历", "Find  Patient record", Nothing},
    {"shell.main.quit", "退出系统", "Quit", Nothing},
    {"shell.main.observationRoom", "病情观察室", "Observation", Nothing},
    {"shell.main.help", "帮助信息", "Help", Nothing},
    {"shell.main.selectRecord", "请选择一份病例", "Please select one medical records", Nothing},
    {"shell.main.associateImages", "是否将病情观察室中选定的影像与新增的病历关联？",
     "Would you like the images selected to be associated with the new medical record?", Nothing},
    {"shell.main.noRecordInObservationRoom", "病情观察室模式无法打开病历档案！",
     "No medical record will show in Condition observation room mode  ！", Nothing},
    {"shell.main.adminOnly", "只有系统管理员才能管理用户！",
     "Only the administrator can manage users.", DesignText},
    // Set after the language window closes: note the trailing blank of the English one.
    {"shell.main.titleAfterSetting", "澄湾", "Quillbrook ", Nothing},

    // --- records -------------------------------------------------------------------------

    // --- archive -------------------------------------------------------------------------

    // --- capture -------------------------------------------------------------------------

};

const QHash<QByteArray, const Entry*>& index()
{
    static const QHash<QByteArray, const Entry*> byName = [] {
        QHash<QByteArray, const Entry*> h;
        for (const Entry& e : kTexts)
            h.insert(QByteArray(e.name), &e);
        return h;
    }();
    return byName;
}

} // namespace

QString text(const char* name, int languageIndex)
{
    const Entry* e = index().value(QByteArray(name));
    if (!e) {
        qCWarning(lcPlatform) << "no text called" << name;
        return QString::fromUtf8(name);
    }
    if (languageIndex == 1)
        return QString::fromUtf8(e->chinese);
    if (languageIndex == 2)
        return QString::fromUtf8(e->english);
    return e->otherwise == DesignText ? QString::fromUtf8(e->chinese) : QString();
}

QString text(const char* name)
{
    return text(name, currentLanguageIndex());
}

int currentLanguageIndex()
{
    return messageLanguageIndex();
}

QString checkTextTable()
{
    QSet<QByteArray> seen;
    for (const Entry& e : kTexts) {
        const QByteArray name(e.name);
        if (seen.contains(name))
            return QStringLiteral("%1 is in the table twice").arg(QString::fromUtf8(name));
        seen.insert(name);
        if (!*e.chinese || !*e.english)
            return QStringLiteral("%1 lacks a wording").arg(QString::fromUtf8(name));
    }
    return {};
}
