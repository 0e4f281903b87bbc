// Lets a large value go on a pooled thread. Freeing the records of an album of tens of
// thousands of photos takes milliseconds that the GUI thread, which drops them when the
// next album comes, should spend laying out and painting that album.
//
// Only for values whose release touches nothing but their own memory and implicitly
// shared data (records of names and texts, lists and hashes of them): never widgets,
// pixmaps or objects with a thread of their own.
#pragma once

#include <QThreadPool>

#include <memory>
#include <utility>

template <typename T>
void releaseOffThread(T&& value) {
    using Held = std::remove_reference_t<T>;
    // The only reference travels into the job, so the value dies where the job ends.
    auto held = std::make_shared<Held>(std::move(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}
