// Printing and saving a printed sheet, once for both sheet windows. The sheet's HTML is
// laid out by a rich-text document on an A4 portrait page, on the printer the print
// dialog accepted or into a PDF file; the HTML itself is saved as UTF-8 without a
// byte-order mark. A printed or PDF sheet reads its pictures as the page on screen does:
// only data: addresses and the files of the window's sheet folder, each within the size
// of a sheet picture (SheetPicture); any other picture is printed as a lost one. On the
// pages, a heading (and the signatures above the QR code) shares its page with what
// follows it, and a table row no taller than a page (a photo and its name, a marked photo
// and its notes, a product whose name runs over two lines) is never split between two
// pages; a package (its row, its items and their photos) stays on one page, one taller
// than a page starts a page of its own, and a product table continued on a new page starts
// it with its headings. Every file goes through the client's
// one write path, and a failed write is shown in a box.
//
// The print and save dialogs sit behind hooks, as message boxes do: tests hand in a
// printer set to PDF output and a file name instead of a real modal dialog.
#pragma once

#include <QString>

#include <functional>

class QPagedPaintDevice;
class QPrinter;
class QWebView;
class QWidget;

namespace SheetOutput {

enum class Format { Html, Pdf };

// The filter of the save dialog and its two entries.
QString saveFilter();
QString htmlFilter();
QString pdfFilter();

struct SaveTarget {
    QString fileName;  // empty: nothing to save (the dialog was cancelled)
    Format format = Format::Html;
};

// Where and how a chosen name is saved. The suffix decides in any letter case (".pdf"
// a PDF, ".html" or ".htm" HTML); a name without one of them takes the type of the
// chosen filter and its suffix is added. An empty name gives an empty target.
SaveTarget saveTarget(const QString& chosen, const QString& selectedFilter);

// Asks for the file name (caption "另存为", the start path, the sheets' filter).
SaveTarget askSaveTarget(QWidget* parent, const QString& startPath);

// Writes the HTML; on failure the box "提示" "failed to create HTML file".
bool saveHtml(QWidget* parent, const QString& fileName, const QString& html);
// Writes the sheet as an A4 portrait PDF; on failure the box "提示" "PDF文件创建失败".
// sheetDir is the window's sheet folder (ending in "/"); empty: no local picture at all.
bool savePdf(QWidget* parent, const QString& fileName, const QString& html, const QString& sheetDir = QString());
// The same for a sheet window: the sheet is laid out, drawn and written on a worker; the
// box (on failure) is shown on the GUI thread when it is done, then done(saved) is
// called. The file is written also when parent has closed meanwhile.
void startSavePdf(QWidget* parent, const QString& fileName, const QString& html, const QString& sheetDir,
                  std::function<void(bool)> done = nullptr);
// Opens the print dialog for an A4 portrait printer and, when it is accepted, prints the
// sheet from a worker; done() follows on the GUI thread once the printer has it. False
// when it was cancelled. sheetDir as for savePdf.
bool print(QWidget* parent, const QString& html, const QString& sheetDir = QString(),
           std::function<void()> done = nullptr);

// A sheet's web view shows what it is given and nothing more: JavaScript and plug-ins
// off, no local storage, no offline cache, and a SheetNetworkAccess on its page that
// loads no local file until the window names its sheet folder
// (SheetNetworkAccess::of(view)->setSheetDir).
void prepareView(QWebView* view);

// Shows the sheet's HTML in a view made by prepareView, in slices (SheetNetworkAccess::show).
void show(QWebView* view, const QString& html);

// Lays the HTML out on the device's pages, its pictures read as told above, each decoded
// at the size it is laid out and all within one sheet's budget (SheetPicture). Runs on
// any thread.
void render(const QString& html, QPagedPaintDevice* device, const QString& sheetDir = QString());

// Tests only (null restores the real dialogs). The save hook answers the file name and
// sets the chosen filter; the print hook stands for the print dialog: it may change the
// printer (its output format and file) and answers whether it was accepted.
using SaveDialogHook = std::function<QString(QWidget* parent, const QString& caption, const QString& dir,
                                             const QString& filter, QString* selectedFilter)>;
using PrintDialogHook = std::function<bool(QWidget* parent, QPrinter* printer)>;
void setSaveDialogHook(SaveDialogHook hook);
void setPrintDialogHook(PrintDialogHook hook);

}  // namespace SheetOutput
