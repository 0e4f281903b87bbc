// Work the user started that must end before the program does: photo saves ("旋转保存",
// the photo "全部转正" is turning, crop previews) and the requests that follow them.
// Each piece of such work holds a ticket while it lasts; while any ticket is held the
// application does not quit when its last window closes (Qt's own quit lock, a
// QEventLoopLocker, keeps the event loop running), and quits by itself once the last
// ticket has gone. While the program or a window waits so for more than a moment, the
// box "正在保存照片，请稍候" says so; it goes once the work has ended.
//
// The count lives on the GUI thread. A ticket is taken there; its copies share one hold,
// which ends with the last copy on whatever thread that copy goes (a job's runnable goes
// on its worker): the count drops on the GUI thread afterwards, through its event loop.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

class QRunnable;
class QThreadPool;

namespace UnfinishedWork {

class Ticket {
public:
    Ticket() = default;
    // The work has ended: this copy no longer holds (the others still do).
    void release() { m_hold.reset(); }
    bool isHeld() const { return m_hold != nullptr; }

private:
    friend Ticket begin();
    struct Hold;
    std::shared_ptr<Hold> m_hold;
};

// A piece of work begins; it counts until every copy of the ticket has gone. GUI thread.
Ticket begin();
// The pieces of work under way (GUI thread).
int count();

// Starts job on pool holding a ticket until it has run, or been dropped with the pool's
// queue. The job is deleted afterwards when it is auto-deleting, as the pool would.
void start(QThreadPool* pool, QRunnable* job);
void start(QThreadPool* pool, std::function<void()> job);

// Calls done on the GUI thread once no work is under way, at once when none is; never
// when context has gone first. Meanwhile the box shows after a moment.
void whenDone(QObject* context, std::function<void()> done);

// For the program's end, after the event loop has ended by other means than the last
// window: runs the events until no work is under way, with the box after a moment.
void finishBeforeExit();

// How long a wait lasts before its box shows.
constexpr int kBoxDelayMs = 300;
// The box's text.
QString boxText();

}  // namespace UnfinishedWork
