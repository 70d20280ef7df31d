/*
 * Holds the program's user-visible wordings in one static table, each with a Chinese and an
 * English form, and hands them out by dotted name. The first lookup builds a hash from each name
 * to its table row. text() then picks the wording for a language index: 1 gives Chinese, 2 gives
 * English, and any other index follows the row's Otherwise rule. The one-argument text() asks
 * currentLanguageIndex() on each call. textInBoth() joins both wordings, and checkTextTable()
 * walks the table for a duplicated name or an empty wording.
 */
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
    // Example: text("shell.backup.close", 3) skips both language branches and returns 关闭, the
    // Chinese wording.
    DesignText, // the Chinese wording, as the window was designed
    // Example: text("shell.main.quit", 0) returns an empty QString, so a caller passing an index
    // other than 1 or 2 gets a blank label for these rows, not a fallback.
    Nothing,    // an empty text
    // Example: text("data.settings.badPort", 0) returns the English wording, which still carries
    // %1 and %2 for the caller to fill.
    English     // the English wording: English unless Chinese is chosen
};

// One row of kTexts. All three strings are literals with static storage, so the table and the
// pointers the index keeps to its rows stay valid for the whole run.
struct Entry
{
    // The lookup key. It is unique only as long as checkTextTable() finds no duplicate; otherwise
    // the index silently keeps the later row.
    const char* name;
    // Read as UTF-8 by text(). It may hold %1, %2 placeholders that the caller fills. A number
    // means the same value in both wordings even where the sentence order differs, as in
    // data.settings.badPort, where %2 comes before %1 in the English form.
    const char* chinese;
    // Also chosen for indexes other than 1 and 2 when otherwise is English; checkTextTable()
    // reports a row where it is empty.
    const char* english;
    // Matters only for language indexes other than 1 and 2; those two take chinese or english
    // directly, whatever this holds.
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
     English},
    {"data.dmdata.missingCounter", "编号计数器[%1]在 t_maxID 中缺失或为空，未保存任何内容！",
     "The key counter [%1] is missing or empty in t_maxID; nothing was saved!", English},
    // %1 the server (or the database file), %2 the engine's reason.
    {"data.dmdata.connectionLost",
     "与数据服务器 %1 "
     "的连接已中断，刚才的操作没有完成，其中的内容都没有保存。请检查服务器和网络，然后再试一次：下"
     "一次操作会重新连接。\n\n%2",
     "The connection to the database server %1 was lost. The last action was not completed and "
     "nothing of it was saved. Check the server and the network, then try again: the next action "
     "connects again.\n\n%2",
     English},
    {"data.dmdata.serverAway", "仍然无法连接数据服务器 %1。\n%2",
     "The database server %1 still cannot be reached.\n%2", English},
    // Settings files are read before any language is known: both wordings are shown.
    // %1 the file, %2 the value refused.
    {"data.settings.unreadable", "无法读取设置文件 %1。", "The settings file %1 cannot be read.",
     English},
    {"data.settings.malformed", "设置文件 %1 格式有误。", "The settings file %1 is malformed.",
     English},
    {"data.settings.passwordTooOpen",
     "设置文件 %1 含有密码，但其他用户也能读取它（或它不属于您）：请用 chmod 600 设为仅本人可读。",
     "The settings file %1 holds a password but other users can read it (or it is not yours): "
     "make it readable by you only (chmod 600).",
     English},
    {"data.settings.badPort", "设置文件 %1 中的端口“%2”无效（应为 1 到 65535 的数字）。",
     "The port \"%2\" in the settings file %1 is not valid (a number from 1 to 65535).", English},
    {"data.settings.serverIncomplete", "设置文件 %1 指定了服务器，但缺少 database 或 user。",
     "The settings file %1 names a server but no database or no user.", English},
    {"data.settings.relativePath", "设置文件 %1 中的数据库路径“%2”必须是完整路径。",
     "The database path \"%2\" in the settings file %1 must be a full path.", English},

    // --- shell ---------------------------------------------------------------------------
    {"shell.startup.applicationTitle", "鹊岭", "Quillbrook", Nothing},
    {"shell.splash.productName", "鹊岭", "Larkmoor", Nothing},
    {"shell.main.title", "鹊岭", "Quillbrook", Nothing},
    {"shell.main.addPatient", "新增病历", "Add New Patient record", Nothing},
    {"shell.main.findPatient", "查找病历", "Find  Patient record", Nothing},
    {"shell.main.quit", "退出系统", "Quit", Nothing},
    {"shell.main.observationRoom", "病情观察室", "Observation", Nothing},
    {"shell.main.help", "帮助信息", "Help", Nothing},
    {"shell.main.localDatabase", "本机数据库", "Local database", DesignText},
    {"shell.main.serverDatabase", "服务器 %1", "Server %1", DesignText},
    {"shell.main.selectRecord", "请选择一份病例", "Please select one medical records", Nothing},
    {"shell.main.associateImages", "是否将病情观察室中选定的影像与新增的病历关联？",
     "Would you like the images selected to be associated with the new medical record?", Nothing},
    {"shell.main.noRecordInObservationRoom", "病情观察室模式无法打开病历档案！",
     "No medical record will show in Condition observation room mode  ！", Nothing},
    {"shell.main.adminOnly", "只有系统管理员才能管理用户！",
     "Only the administrator can manage users.", DesignText},
    // Set after the language window closes: note the trailing blank of the English one.
    {"shell.main.titleAfterSetting", "澄湾", "Quillbrook ", Nothing},
    {"shell.main.backup", "数据备份", "Backups", DesignText},
    {"shell.main.about", "关于", "About", DesignText},
    // The About box: %1 the version, %2 the database, %3 where it is.
    {"shell.about.text", "鹊岭 %1\n\n数据库：%2\n位置：%3",
     "Quillbrook %1\n\nDatabase: %2\nLocation: %3", DesignText},
    {"shell.about.embedded", "本机数据库文件 %1", "embedded database file %1", DesignText},
    {"shell.about.server", "服务器 %1 上的数据库 %2", "database %2 on the server %1", DesignText},
    // Shown before any language is known: both wordings. %1 the database file, %2 the
    // administrator's account, %3 the administrator's name, %4 the initial password.
    {"shell.startup.firstStart",
     "首次启动：已在 %1 建立新的数据库。\n请以管理员账号“%2”（%3）登录，初始密码为“%4”，"
     "登录后请立即修改密码。",
     "First start: a new database was made at %1.\nLog in as the administrator \"%2\" (%3) with "
     "the initial password \"%4\" and change the password at once.",
     English},
    // %1 the database file, %2 why.
    {"shell.startup.createFailed", "无法在 %1 建立数据库：%2",
     "The database %1 could not be made: %2", English},
    {"shell.backup.title", "数据备份", "Backups", DesignText},
    {"shell.backup.backupNow", "立即备份", "Back up now", DesignText},
    {"shell.backup.cancel", "取消", "Cancel", DesignText},
    {"shell.backup.folder", "备份文件夹：", "Backup folder:", DesignText},
    {"shell.backup.chooseFolder", "选择...", "Choose...", DesignText},
    {"shell.backup.restore", "恢复", "Restore", DesignText},
    {"shell.backup.close", "关闭", "Close", DesignText},
    {"shell.backup.columnDate", "日期", "Date", DesignText},
    {"shell.backup.columnSize", "大小", "Size", DesignText},
    {"shell.backup.columnDatabaseSize", "数据库大小", "Database size", DesignText},
    {"shell.backup.columnState", "状态", "State", DesignText},
    {"shell.backup.verified", "已验证", "verified", DesignText},
    {"shell.backup.stateFailed", "失败", "failed", DesignText},
    // %1 the backup file.
    {"shell.backup.verifiedMessage", "备份已完成并通过验证：%1",
     "The backup is done and verified: %1", DesignText},
    // %1 why, in the engine's words.
    {"shell.backup.failed", "备份未通过验证，已作为失败的备份另存：%1",
     "The backup failed its verification and is kept aside as failed: %1", DesignText},
    {"shell.backup.diskFull", "备份文件夹已满，备份已停止，没有删除任何文件。\n%1",
     "The backup folder is full: the backup stopped and nothing was deleted.\n%1", DesignText},
    {"shell.backup.error", "备份失败：%1", "The backup failed: %1", DesignText},
    {"shell.backup.cancelled", "备份已取消，没有留下任何文件。",
     "The backup was cancelled; it left no file.", DesignText},
    {"shell.backup.selectVerified", "请选择一个已验证的备份。", "Please select a verified backup.",
     DesignText},
    // %1 the date of the chosen backup.
    {"shell.backup.confirmRestore",
     "确定要将数据库恢复到 %1 "
     "的备份吗？\n程序会先备份当前数据库，然后关闭所有窗口，恢复后回到登录窗口。",
     "Restore the database to the backup of %1?\nThe current database is backed up first; then "
     "every window closes and the program starts again at the login.",
     DesignText},
    {"shell.backup.safetyFailed", "当前数据库的安全备份失败，没有进行恢复：%1",
     "The safety backup of the current database failed; nothing was restored: %1", DesignText},
    {"shell.backup.restoreFailed", "恢复失败，当前数据库保持不变：%1",
     "The restore failed; the current database is unchanged: %1", DesignText},
    {"shell.backup.notClosed", "有窗口未关闭，恢复已取消，当前数据库保持不变。",
     "A window stayed open: the restore was abandoned and the current database is unchanged.",
     DesignText},
    {"shell.backup.serverFolder",
     "数据库在服务器 %1 上：备份文件夹是服务器上的文件夹（按服务器上的路径填写），由服务器写入，"
     "本机也必须能以同一路径看到它（在服务器上运行本程序，或以相同路径挂载该文件夹）。",
     "The database is on the server %1: the backup folder is a folder on the server machine "
     "(its path there); the server writes into it, and this computer must see it under the same "
     "path (run the program on the server machine, or mount the folder at the same path).",
     DesignText},
    {"shell.backup.serverRestore",
     "数据库在服务器 %1 "
     "上，其他工作站可能正在使用，不能从这里恢复。请在服务器上恢复：关闭所有工作站，"
     "运行 scripts/restore 备份文件 新文件，停止服务器，用新文件替换数据库文件后再启动服务器。",
     "The database is on the server %1, where other workstations may be connected: it cannot "
     "be restored from here. Restore it on the server: close every workstation, run "
     "scripts/restore BACKUP NEWFILE there, stop the server, put the new file in the place of "
     "the database file and start the server again.",
     DesignText},
    {"shell.backup.atQuit", "正在备份数据库...", "Backing up the database...", DesignText},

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
     "Current patient is modifier! Want to Save it？", English},
    {"records.seeonepatient.treatmentChanged", "病历资料已修改，是否保存？",
     "Current medical record is modifier! Want to Save it？", English},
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
    // A stored picture that does not decode; %1: why.
    {"archive.frameimage.cannotShow", "无法显示该影像：%1", "The picture cannot be shown: %1",
     DesignText},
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
    // A file whose bytes the patient has already; %1: the file.
    {"archive.picturerecords.importDuplicate", "该病人已有此影像，未重复保存：\n%1",
     "This picture is already stored for the patient and was not stored again:\n%1", Nothing},
    // The batch import: its progress and its one summary at the end.
    {"archive.importbatch.title", "导入影像", "Import pictures", DesignText},
    {"archive.importbatch.progress", "正在导入第 %1 个文件，共 %2 个", "Importing file %1 of %2",
     DesignText},
    {"archive.importbatch.cancel", "取消", "Cancel", DesignText},
    {"archive.importbatch.summaryStored", "已保存 %1 个文件，共 %2 个。", "%1 of %2 files stored.",
     Nothing},
    {"archive.importbatch.summaryCancelled", "导入已取消，%1 个文件未处理。",
     "Import cancelled; %1 files were not imported.", Nothing},
    // %1: the file, %2: why it was not stored.
    {"archive.importbatch.summaryLine", "%1：%2", "%1: %2", Nothing},
    {"archive.importbatch.reason.duplicate", "该病人已有此影像", "already stored for this patient",
     Nothing},
    {"archive.importbatch.reason.storeFailed", "保存失败（%1）", "could not be stored (%1)",
     Nothing},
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
    {"archive.takepicture.faceToFace", "面对面模式", "face-to-face ", English},
    {"archive.takepicture.sameDirection", "同一朝向模式", "watching the same direction ", English},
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
    {"archive.zoomimage.syncZoom", "同步缩放", "Sync zoom", Nothing},
    {"archive.report.title", "影像报告", "Picture report", English},
    {"archive.report.patient", "患者：%1", "Patient: %1", English},
    {"archive.report.date", "日期：%1", "Date: %1", English},
    {"archive.report.tooth", "牙位：%1", "Tooth: %1", English},
    {"archive.report.quadrant", "象限：%1", "Quadrant: %1", English},
    {"archive.report.unassigned", "未分配牙位", "No tooth assigned", English},
    {"archive.report.pictureDate", "拍摄日期：%1", "Picture date: %1", English},
    {"archive.report.memo", "备注：%1", "Memo: %1", English},
    {"archive.report.page", "第 %1 页，共 %2 页", "Page %1 of %2", English},
    {"archive.export.menu", "更多导出", "More exports", DesignText},
    {"archive.export.dicom", "导出为 DICOM…", "Export as DICOM…", DesignText},
    {"archive.export.many", "导出所选影像…", "Export marked pictures…", DesignText},
    {"archive.export.reportPdf", "影像报告 (PDF)…", "Picture report (PDF)…", DesignText},
    {"archive.export.reportPrint", "打印影像报告…", "Print picture report…", DesignText},
    {"archive.export.twoPerPage", "每页 2 张", "Two per page", DesignText},
    {"archive.export.fourPerPage", "每页 4 张", "Four per page", DesignText},
    {"archive.export.noneMarked", "请选择要导出的影像！", "Please mark the pictures to export！",
     DesignText},
    {"archive.export.reportCount", "影像报告需要选择 1 到 12 个影像！",
     "A picture report takes 1 to 12 marked pictures！", DesignText},
    {"archive.export.written", "已将 %1 个文件写入 %2", "%1 files were written to %2", DesignText},
    {"archive.export.failed", "导出失败，已写入 %1 个文件：%2",
     "The export failed after %1 files: %2", DesignText},
    {"archive.export.chooseFolder", "选择导出文件夹", "Choose the folder to export to", DesignText},
    {"archive.export.pdfFilter", "PDF 文件(*.pdf)|*.pdf *.PDF", "PDF file(*.pdf)|*.pdf *.PDF",
     DesignText},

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
    {"capture.cappicturestill.pictureKept", "图片暂时无法保存，已保留在本窗口中，稍后会自动保存。",
     "The picture cannot be stored now. It is kept in this window and will be stored "
     "automatically as soon as possible.",
     English},
    // %1: how many pictures are not stored.
    {"capture.cappicturestill.closeUnstored",
     "还有 %1 张图片没有保存。关闭窗口将丢弃这些图片，确定要关闭吗？",
     "%1 pictures are not stored yet. Closing the window discards them. Close anyway?", English},
    // %1: how many pictures are still being stored.
    {"capture.cappicturestill.storeStillRunning",
     "还有 %1 张图片正在保存，尚未完成。窗口保持打开，图片不会丢失；请稍后再关闭。",
     "%1 pictures are still being stored. The window stays open and keeps them; close it again "
     "in a moment.",
     English},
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

// Maps each name to its row in kTexts. The static is built on the first call, and C++ runs that
// initialisation once even when two threads call at the same moment; later calls get the same
// hash.
const QHash<QByteArray, const Entry*>& index()
{
    // The lambda fills a local hash and returns it, so byName is const from the start and the
    // mapping cannot change after the first call.
    static const QHash<QByteArray, const Entry*> byName = [] {
        QHash<QByteArray, const Entry*> h;
        // &e is the address of the array element itself, not of a copy, so the pointer outlives
        // the loop. For a name that appears twice, insert() replaces the earlier row with the
        // later one.
        for (const Entry& e : kTexts)
            h.insert(QByteArray(e.name), &e);
        return h;
    }();
    // Returned by reference to the static, so every lookup shares one hash and copies nothing.
    return byName;
}

} // namespace

// Resolves one name for one language index. An unknown name comes back as the name itself, with a
// warning on each call, so a missing row shows in the window as its dotted key rather than as a
// blank. Indexes 1 and 2 are fixed. Every other value, including 0 and negatives, goes to the
// row's Otherwise rule.
QString text(const char* name, int languageIndex)
{
    // value() yields a null pointer for an absent key, which the check below relies on; a
    // QByteArray copy of name is made on every call.
    const Entry* e = index().value(QByteArray(name));
    if (!e) {
        qCWarning(lcPlatform) << "no text called" << name;
        // Example: text("shell.main.titel", 1) logs the warning and returns shell.main.titel
        // unchanged; the language index plays no part.
        return QString::fromUtf8(name);
    }
    // Index 1 returns the Chinese wording for every row, whatever its Otherwise rule, including
    // rows marked Nothing.
    if (languageIndex == 1)
        return QString::fromUtf8(e->chinese);
    // Index 2 likewise returns the English wording for every row; the Otherwise rule is never
    // consulted for these two indexes.
    if (languageIndex == 2)
        return QString::fromUtf8(e->english);
    // Worked cases for index 0: shell.main.about (DesignText) gives 关于, records.basicinfo.tabUnit
    // (Nothing) gives an empty string, and archive.report.page (English) gives Page %1 of %2.
    switch (e->otherwise) {
    case DesignText:
        return QString::fromUtf8(e->chinese);
    case English:
        return QString::fromUtf8(e->english);
    case Nothing:
        break;
    }
    // Reached after the Nothing case breaks out of the switch. The result is a null QString, so
    // both isNull() and isEmpty() hold for it.
    return QString();
}

// Looks the language up anew on each call. A text fetched after the index changes follows the new
// choice, while strings fetched earlier keep their old wording.
QString text(const char* name)
{
    return text(name, currentLanguageIndex());
}

// Gives the Chinese line, a newline, then the English line, ignoring the current language and
// every Otherwise rule because indexes 1 and 2 are passed explicitly. Example:
// data.settings.unreadable gives 无法读取设置文件 %1。 and then The settings file %1 cannot be read. on the
// next line; a single arg() call fills %1 in both halves.
QString textInBoth(const char* name)
{
    // For an unknown name each half is the name itself, so the name appears twice and the warning
    // is logged twice.
    return text(name, 1) + QLatin1Char('\n') + text(name, 2);
}

// Passes messageLanguageIndex() on unchanged. text() reads its result with 1 as Chinese and 2 as
// English, and any other value falls to each row's Otherwise rule.
int currentLanguageIndex()
{
    return messageLanguageIndex();
}

// Walks kTexts in order and returns a message naming the first faulty row. Each row gets two
// checks: its name must not appear earlier in the table, and neither wording may be empty. The
// walk stops at the first problem, so a table with several faults needs one run per fault before
// all of them are seen.
QString checkTextTable()
{
    // Names seen so far. A separate set is needed because index() keeps only the later of two rows
    // and so cannot reveal a duplicate.
    QSet<QByteArray> seen;
    for (const Entry& e : kTexts) {
        // Copied into a QByteArray so the set compares name contents, not the addresses of the
        // literals.
        const QByteArray name(e.name);
        // The second row with a name is the one reported, since the first was recorded without
        // complaint. Example: two rows called shell.main.help give "shell.main.help is in the
        // table twice".
        if (seen.contains(name))
            return QStringLiteral("%1 is in the table twice").arg(QString::fromUtf8(name));
        // Inserted only after the duplicate test, so a row never matches itself.
        seen.insert(name);
        // Dereferencing tests the first character: a literal with no text has only its terminating
        // zero. A row missing either wording is reported even when the other form is set.
        if (!*e.chinese || !*e.english)
            return QStringLiteral("%1 lacks a wording").arg(QString::fromUtf8(name));
    }
    // An empty QString means every row passed both checks.
    return {};
}
