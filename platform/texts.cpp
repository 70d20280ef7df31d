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

    // --- shell ---------------------------------------------------------------------------

    // --- records -------------------------------------------------------------------------
    {"records.seeonepatient.tabPatient", "病人信息", "Patient Information", Nothing},
    {"records.seeonepatient.tabTreatment", "当次诊疗", "Treatment", Nothing},
    {"records.seeonepatient.tabHistory", "历次诊疗方案查询", "Treatment History", Nothing},
    {"records.seeonepatient.tabBasicInfo", "基本信息", "Basic Infomation", Nothing},
    {"records.seeonepatient.refresh", "刷新数据", "Refresh Data", Nothing},
    {"records.seeonepatient.deleteHistory", "删除当前方案", "Delete Current record", Nothing},
    {"records.seeonepatient.editHistory", "编辑当前方案", "Edit Current record", Nothing},
    {"records.seeonepatient.newTreatment", "新增方案", "New Treatment", Nothing},
    {"records.seeonepatient.addPrescription", "添加处方", "Add prescription", Nothing},
    {"records.seeonepatient.deletePrescription", "删除处方", "Delete prescription", Nothing},
    {"records.seeonepatient.confirmDeletePatient",
     "删除当前[%1]病例，将同时删除与该病例关联的牙齿照片！是否要删除?",
     "Delete current Medical records of [%1]，should delete the teeth pictures as well！Would you "
     "want to continue ?",
     Nothing},
    {"records.seeonepatient.deleteFailed", "删除出错!原因:", "Delete failed! Reason:", Nothing},
    {"records.seeonepatient.photoFilter",
     "jpg 图片文件(*.jpg)|*.jpg|bmp 图片文件(*.bmp)|*.bmp|全部文件|*.*",
     "jpg File(*.jpg)|*.jpg|bmp File(*.bmp)|*.bmp|All Files|*.*", Nothing},
    {"records.seeonepatient.photoMissing", "所选的文件不存在或格式错误！",
     "The selected file does not exist or is malformed！", Nothing},
    {"records.seeonepatient.photoLoadFailed", "加载所选文件失败！",
     "Failed to load the selected file！", Nothing},
    {"records.seeonepatient.confirmDeleteTreatment", "是否删除[%1]的诊疗方案？",
     "Do you want to delete the medical record or [%1]？", Nothing},
    // Asked in English in any language but Chinese: the callers pass index 2 for those.
    {"records.seeonepatient.patientChanged", "病人资料已修改，是否保存？",
     "Current patient is modifier! Want to Save it？", DesignText},
    {"records.seeonepatient.treatmentChanged", "病历资料已修改，是否保存？",
     "Current medical record is modifier! Want to Save it？", DesignText},
    {"records.patientstore.missingCounter",
     "编号计数器[%1]在 t_maxID 中缺失或为空，未保存任何内容！",
     "The key counter [%1] is missing or empty in t_maxID; nothing was saved!", DesignText},
    {"records.selectitem.title", "选择项目", "Select Item", DesignText},
    {"records.selectitem.find", "查找：", "Find:", DesignText},
    {"records.selectitem.medicine", "处方药", "Medicine", DesignText},
    {"records.selectitem.unit", "药品单位", "Unit", DesignText},
    {"records.selectitem.select", "选择", "Select", DesignText},
    {"records.selectitem.close", "关闭", "Close", DesignText},
    {"records.patientmemo.title", "记事簿", "Notebook", DesignText},
    {"records.patientmemo.save", "保存", "Save", DesignText},
    {"records.patientmemo.cancel", "取消", "Cancel", DesignText},
    {"records.basicinfo.tabUnit", "单位", "Unit", Nothing},
    {"records.basicinfo.tabMedicine", "处方药", "Medicine", Nothing},
    {"records.basicinfo.itemUnit", "药品单位", "Unit", Nothing},
    {"records.basicinfo.itemMedicine", "药品名称", "Medicine", Nothing},
    {"records.basicinfo.inUse", "该项目已经被引用，不能删除",
     "The Item selected is already referenced and can not be deleted!", Nothing},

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
