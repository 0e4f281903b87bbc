// A close click on a window that a modal progress window blocks.
//
// Qt drops the window manager's close request (the close box of the title bar) for a
// window that a modal window blocks: the click is lost, with no question and no word,
// and the window stays open. A progress window of a batch that stops cleanly when its
// window closes lets such a close through: the window below is closed as by its close
// box, so it asks whatever its close asks and stops its work as its close stops it.
// Another modal window that is a CloseBlocker (any other progress window) is told of
// the request instead, with the window asked to close, and says why that
// window stays. Every other modal window (a question, a dialog waiting for its answer)
// keeps the close request from the windows it blocks, as before: it is in front,
// waiting for its answer.
//
// The close request is the WM_DELETE_WINDOW message of the X window manager; on other
// platforms nothing is installed and the close stays blocked.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

class QWidget;

class BlockedClose : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    // Installs the filter on the application, once; the application owns it.
    static void install();
    // While progress is the modal window on top, a close request for a window it blocks
    // closes that window.
    static void letThrough(QWidget* progress);

    bool nativeEventFilter(const QByteArray& eventType, void* message, long* result) override;

private:
    explicit BlockedClose(QObject* parent);
    ~BlockedClose() override;

    quint32 m_protocols = 0;  // the atoms WM_PROTOCOLS and WM_DELETE_WINDOW
    quint32 m_deleteWindow = 0;
};
