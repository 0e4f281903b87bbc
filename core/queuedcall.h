// A worker's result handed to its receiver on the GUI thread: the call is posted there and
// runs only if the receiver still exists when it comes up. The receiver is looked at on
// the GUI thread alone, so a worker may post while the receiver is being destroyed.
//
// The receiver's slot is bound by its member where the call is made (a lambda calling
// receiver->slot(...)), so a renamed slot fails to compile.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

namespace QueuedCall {

// Posts call to the GUI thread, where it runs only while receiver exists; an empty call
// or a program without an application object posts nothing. Callable from any thread;
// calls posted from one thread run in the order they were posted.
void toReceiver(const QPointer<QObject>& receiver, std::function<void()> call);

}  // namespace QueuedCall
