// The rules of the photo upload list that need no widget: which section of the upload
// list a file comes from, the counts and what the summary line and the buttons show
// for them, the missing-marks warning, the escaping of form-data names and the verdict
// on the web service's answer to one upload.
#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QString>
#include <QStringList>

// The section of the upload list an item comes from: the finished photos' 1000-pixel
// copies, the order's "marks/" folder or its "crops/" folder.
enum class UploadKind { Finished, Mark, Crop };

// The section of a path of the upload list, by the order folder it lies in. A folder
// of the same name elsewhere in the path (an order kept under ".../remarks/") does not
// count.
UploadKind uploadKindOf(const QString& path, const QString& marksDir, const QString& cropsDir);

struct UploadCounts {
    int items = 0;
    int succeeded = 0;
    int failed = 0;
    int missing = 0;
    int pending = 0;  // waiting or being uploaded
    int marks = 0;
    int crops = 0;
};

// "照片总计：… | 待上传：…，成功：…，失败：…，不存在：…".
QString uploadSummaryText(const UploadCounts& counts);

struct UploadButtons {
    QString startText;
    bool startEnabled = true;
    QString cancelText;
    bool generateEnabled = false;
    bool retryEnabled = false;
};

// What the buttons show between and during runs: the first matching case of running;
// nothing failed or pending ("完成"); failures or missing files left ("重新上传");
// otherwise "开始上传".
UploadButtons uploadButtons(const UploadCounts& counts, bool running);

// The warning about missing marks and crops, one "标注：name" or "裁剪：name" entry per
// file; at most 20 are listed, followed by the total. Empty when there are none.
QString missingMarksText(const QStringList& entries);

// A form-data name or file name with '"', CR and LF percent-escaped, as browsers send
// them, so no name can end the header it stands in. Nothing else changes.
QString formDataEscape(const QString& name);

// Whether the web service stored a file, judged from its answer by the lenient verdict
// of the reply reader. message: the answer's "message" when it refused the file.
bool uploadStored(QNetworkReply::NetworkError error, const QByteArray& body, QString* message = nullptr);
