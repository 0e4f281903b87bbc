// The retouch-mark tool of one photo ("调修要求"): numbered square and elliptic markers
// over the photo in five colours, one note per marker in the tool column. The marks are
// read from the web service when the photo is set (getorderpicmark) and saved there as
// MarkString texts (updateorderpicmark); a successful save also writes the marked
// picture to the order's "marks/" folder under the photo's key and stores the mark
// summary in the photo's record.
//
// A save counts only when the web service answered with the success code and the marked picture
// has been written: until then nothing is marked as saved, and a failed save keeps the
// dialog open with its changes.
#pragma once

#include "currentreply.h"

#include "formbody.h"
#include "markstring.h"
#include "unfinishedwork.h"

#include <QDialog>
#include <QImage>
#include <QJsonObject>
#include <QList>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QStringList>

class QAction;
class QActionGroup;
class QFrame;
class QToolBar;
class QVBoxLayout;
class ZKMarkEdit;
class ZKMarker;

namespace Ui {
class addFrontDlg;
}

class addFrontDlg : public QDialog {
    Q_OBJECT

public:
    explicit addFrontDlg(QWidget* parent = nullptr);
    ~addFrontDlg() override;

    // Shows the picture scaled into the picture label, keeps the photo's name (its key)
    // and asks the web service for the photo's stored marks. The tools and "保存" stay
    // off until the stored marks have arrived, so a save never replaces marks that were
    // not yet seen; when no answer comes, or one that is no JSON object, the user is
    // told and the tools stay off. The answer's code is not looked at: "mark" is what is stored.
    void setImage(const QImage& image, const QString& name);

    // The bodies of the two mark requests, as the tool sends them: the stored marks of
    // a photo (getorderpicmark) and a photo's new mark texts (updateorderpicmark).
    static FormBody marksQueryBody(const QString& name);
    static FormBody marksSaveBody(const QString& name, const QStringList& texts);
    // Where the marked picture of a photo is kept: "marks/" and the photo's key.
    static QString markedPicturePath(const QString& name);
    // The size of the tool's picture label on this desktop: the space mark rectangles
    // are given in.
    static QSize pictureLabelSize();
    // The marked picture the tool saves for a photo showing this picture with these
    // marks: the picture fitted into the picture label with the markers over it, cut to
    // the picture's area. Made by a tool that never shows on screen.
    static QImage markedPicture(const QImage& picture, const QList<MarkString>& marks);
    // Writes the marked picture at path (in "marks/", made when missing) inside the order
    // folder root, through the share's confined writer: a "marks" folder that is a link,
    // even one that stays inside the order, gets nothing. Any thread.
    static bool writeMarkedFile(const QString& root, const QString& path, const QImage& picture);

    // The free numbers for a set of used numbers: 1 to the highest number given out, in
    // ascending order, less each used number.
    QStringList readMarkDelLst(QStringList used) const;

    // The mark set as it would be saved: one MarkString text per note.
    QStringList markTexts() const;
    // The notes in the order they were created (loaded ones first).
    const QList<ZKMarkEdit*>& notes() const { return m_notes; }
    // Numbers of deleted marks waiting to be given out again, lowest first.
    QStringList freeNumbers() const { return m_markDelList; }
    int highestNumber() const { return m_markMax; }
    // True while nothing changed since the dialog opened or since the last good save.
    bool isUnchanged() const { return m_unchanged; }
    bool marksLoaded() const { return m_marksLoaded; }
    bool isSaving() const { return m_saving; }
    // "已有%1个标注" with the number of notes, or empty without notes.
    QString markSummary() const;
    QRect pictureRect() const { return m_picRect; }
    QString colourName() const { return m_colourName; }

signals:
    void sendNeedMessage();

private slots:
    void on_pushButton_clicked();
    void on_pushButton_2_clicked();
    void createMarkerAction();
    void checkColorAction();
    void selectedMarker();
    void delMarkerSlot(ZKMarkEdit* edit);
    void editTextChangedSlot();
    void replyPostMarks(QJsonObject jsonInfo);
    void replyGetMarks(QJsonObject jsonInfo);

public slots:
    // Esc: closes without asking, except while a save is on its way; its answer decides.
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void buildToolColumn();
    // Shows the picture fitted into the picture label and keeps where it lies.
    void showPicture(const QImage& image);
    void loadPendingMarks();
    ZKMarker* addMarker(int number, int type, const QColor& colour, const QRect& geometry);
    ZKMarkEdit* addNote(int number, ZKMarker* marker, int layoutIndex);
    // Where a new note of this number goes: after the line, before the first note with
    // a higher number; always a valid index of the tool column.
    int noteIndexFor(int number) const;
    void markChanged();
    void startSave(bool closeAfter);
    void saveFailed();
    void setSaveEnabled();
    // Stores the summary in the photo's records of the store (by the photo's key).
    void storeSummary(const QString& summary);
    bool writeMarkedPicture();

    Ui::addFrontDlg* ui;
    CurrentReply m_marksRead;  // the stored marks of the photo shown
    QString m_name;
    QVBoxLayout* m_toolLayout = nullptr;
    QToolBar* m_toolBar = nullptr;
    QActionGroup* m_colourGroup = nullptr;
    QAction* m_squareAction = nullptr;
    QAction* m_ellipseAction = nullptr;
    QFrame* m_line = nullptr;
    QString m_colourName = QStringLiteral("red");
    int m_markMax = 0;
    ZKMarker* m_selectedMarker = nullptr;
    QList<ZKMarkEdit*> m_notes;
    QStringList m_markDelList;
    QRect m_picRect;
    bool m_unchanged = true;
    QStringList m_markList;  // numbers seen while loading
    int m_loadCount = 1;     // used only while loading
    QList<MarkString> m_pendingMarks;  // stored marks still to be made, while loading
    int m_pendingAt = 0;
    static constexpr int kMarksPerTurn = 200;

    bool m_marksLoaded = false;
    bool m_saving = false;
    UnfinishedWork::Ticket m_saveTicket;  // held while a save is unanswered
    bool m_closeAfterSave = false;
    bool m_closeApproved = false;
    int m_changeCount = 0;       // raised by every change
    int m_savedChangeCount = 0;  // m_changeCount when the running save was started
    int m_savedNoteCount = 0;    // notes of the running save
    QPixmap m_savedPicture;      // the marked picture of the running save
};
