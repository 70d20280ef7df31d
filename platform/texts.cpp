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

    // --- archive -------------------------------------------------------------------------
    {"archive.picturerecords.importFilter",
     "jpg 图片文件(*.jpg)|*.jpg|bmp 图片文件(*.bmp)|*.bmp|全部文件|*.*",
     "jpg File(*.jpg)|*.jpg|bmp File(*.bmp)|*.bmp|All Files|*.*", Nothing},
    {"archive.picturerecords.exportFilter", "jpg 图片文件(*.jpg)|*.jpg|bmp 图片文件(*.bmp)|*.bmp",
     "jpg file(*.jpg)|*.jpg|bmp file(*.bmp)|*.bmp", Nothing},
    // Refused imports: the message, then the file (%1) and why (%2).
    {"archive.picturerecords.importMissing", "所选的文件不存在或格式错误！\n%1：%2",
     "The selected file does not exist or is malformed！\n%1: %2", Nothing},
    {"archive.picturerecords.importUnreadable", "加载所选文件失败！\n%1：%2",
     "Failed to load the selected file！\n%1: %2", Nothing},
    {"archive.picturerecords.reason.cannotOpen", "无法打开文件", "the file cannot be opened",
     Nothing},
    {"archive.picturerecords.reason.fileTooLarge", "文件大于 256 MB",
     "the file is larger than 256 MB", Nothing},
    {"archive.picturerecords.reason.cannotRead", "无法读取文件", "the file cannot be read",
     Nothing},
    {"archive.picturerecords.reason.empty", "文件是空的", "the file is empty", Nothing},
    {"archive.picturerecords.reason.notAPicture", "文件不是图片", "the file is not a picture",
     Nothing},
    {"archive.picturerecords.reason.truncated", "文件不完整（被截断）", "the file is truncated",
     Nothing},
    {"archive.picturerecords.reason.pictureTooLarge", "图片尺寸过大", "the picture is too large",
     Nothing},
    {"archive.picturerecords.reason.unknownFormat", "未知的图片格式",
     "the picture format is unknown", Nothing},
    {"archive.picturerecords.reason.damaged", "图片数据已损坏", "the picture data is damaged",
     Nothing},
    {"archive.picturerecords.storeFailed", "影像文件格式错误或其他原因造成保存失败！",
     "Operation failed : Image file format error or other error！", Nothing},
    {"archive.picturerecords.pictureNotFound", "找不到指定的影像！",
     "Not find the specified image！", Nothing},
    {"archive.picturerecords.exportNoneSelected", "必须选择 1 个要导出的影像！",
     "An image to export must be selected！", Nothing},
    {"archive.picturerecords.exportTooMany", "选择要导出的影像不能多于 1 个 ！",
     "Please select the image you want to export no more than one！", Nothing},
    {"archive.picturerecords.cannotWrite", "无法写入文件 %1：%2", "Cannot write %1: %2", Nothing},
    {"archive.picturerecords.deleteNoneSelected", "请选择要删除的影像文件！",
     "Please select the image/images you want to delete！", Nothing},
    {"archive.picturerecords.confirmDelete", "确认要删除所选的 %1 个影像文件吗？",
     "Do you want to delete the %1  images selected？", Nothing},
    {"archive.picturerecords.confirmDeleteAll", "确实要删除当前显示的所有影像文件吗？",
     "Do you want to delete all images displayed on screen？", Nothing},
    {"archive.picturerecords.confirmAssign", "确定所选择的 %1 个图像属于：第 %2 颗牙齿吗？",
     "Do you confirm than the %1 image/images selected is/are belong to the %2 tooth？", Nothing},
    {"archive.picturerecords.memoNoneSelected", "请选择 1 个影像进行备注！",
     "Please select one image！", Nothing},
    {"archive.picturerecords.memoTooMany", "所选的影像不能多于 1 个！",
     "The selected image can not be more than one！", Nothing},
    {"archive.toothchart.upperRight", "右上", "Upper Right", Nothing},
    {"archive.toothchart.upperLeft", "左上", "Upper Left", Nothing},
    {"archive.toothchart.lowerLeft", "左下", "Lower Left", Nothing},
    {"archive.toothchart.lowerRight", "右下", "Lower Right", Nothing},
    {"archive.takepicture.selectRecordFirst", "请先选择一份病历 ！",
     "Please selecct one medical record first ！", DesignText},
    {"archive.takepicture.columns1", "1 列", "1 Column", DesignText},
    {"archive.takepicture.columns2", "2 列", "2 Columns", DesignText},
    {"archive.takepicture.columns3", "3 列", "3 Columns", DesignText},
    {"archive.takepicture.columns4", "4 列", "4 Columns", DesignText},
    {"archive.takepicture.columns5", "5 列", "5 Columns", DesignText},
    {"archive.takepicture.columns6", "6 列", "6 Columns", DesignText},
    {"archive.takepicture.automaticLayout", "自动布局", "Automatic layout", DesignText},
    // The window asks for these in English whenever the language is not Chinese.
    {"archive.takepicture.faceToFace", "面对面模式", "face-to-face ", Nothing},
    {"archive.takepicture.sameDirection", "同一朝向模式", "watching the same direction ", Nothing},
    {"archive.takepicture.nameLabel", "姓名：", "Name:", Nothing},
    {"archive.takepicture.observationRoom", "病情观察室", "Observation room", Nothing},
    {"archive.takepicture.selectOneToCompare", "请至少选择一个影像...",
     "Please select at least one image...", DesignText},
    {"archive.takepicture.compareTooMany", "选择用于对比的影像不能超过 6 个 ！",
     "The Images Selected to be contrast should not be more than 6  ！", DesignText},
    {"archive.zoomimage.showAll", "全部显示", "Show All", Nothing},
    {"archive.zoomimage.zoomPercent", "缩放模式", "Zoom Percent", Nothing},
    {"archive.zoomimage.fullPage", "匹配框架", "Full Page", Nothing},
    {"archive.zoomimage.fitHeight", "匹配高度", "Fit Height", Nothing},
    {"archive.zoomimage.fitWidth", "匹配宽度", "Fit Width", Nothing},
    {"archive.zoomimage.originalSize", "原始尺寸", "Original Size", Nothing},

    // --- capture -------------------------------------------------------------------------
    {"capture.cappicturestill.caption", "采样", "Sampling", Nothing},
    {"capture.cappicturestill.close", "关闭", "Close", Nothing},
    {"capture.cappicturestill.source", "视频源：", "Input Source:", Nothing},
    {"capture.cappicturestill.size", "尺寸", "Size", Nothing},
    {"capture.cappicturestill.photograph", "拍照模式", "Photograph", Nothing},
    {"capture.cappicturestill.recording", "录像模式", "Recording", Nothing},
    {"capture.cappicturestill.recordingNotWritable", "录像文件无法写入：%1",
     "The recording file cannot be written: %1", Nothing},
    {"capture.cappicturestill.cameraNotFound", "没有发现配套的摄像头!",
     "The Matching Camera not found!", Nothing},
    {"capture.cappicturestill.cannotEncode", "无法生成图片文件。", "The picture cannot be encoded.",
     DesignText},
    // %1: the button's device nodes.
    {"capture.camerabutton.notReadable",
     "找到了摄像头的拍照按钮（%1），但当前用户无权读取它。"
     "请按说明文件 README 中“摄像头拍照按钮”一节设置 udev 规则，"
     "并把用户加入 video 组。",
     "The camera's snapshot button was found (%1), but this user may "
     "not read it. Set up the udev rule from the README section "
     "\"Camera snapshot button\" and add the user to the video group.",
     Nothing},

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
