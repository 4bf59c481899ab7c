#pragma once

namespace zarvel::ui {

// Qt's painter splits large blends, fills and image conversions among the threads of the
// global thread pool and waits for them. When a thread of that pool fails to start (the
// address space or the process's threads run short), the part handed to it never runs and
// the paint waits forever. So the editor starts the pool's threads once, while they can
// start, keeps them for the life of the program and lets the pool start no more: a later
// paint only ever waits for threads that are running. Called by the main window; does its
// work once per process. Returns the number of threads kept.
int keepPaintThreadsStarted();

} // namespace zarvel::ui
