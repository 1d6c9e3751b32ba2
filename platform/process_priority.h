// The process priority the program runs at: as high as this user may raise it without
// special rights, so the user-interface thread and the stream threads it starts keep up
// with the board.
#pragma once

namespace velmor8::platform {

// Lowers the nice value of the calling thread, and so of the threads it starts afterwards,
// to kRaisedNice, or as far towards it as the user's limits allow. Never raises it and never
// fails: without permission the priority stays as it was.
void RaiseProcessPriority();

// Linux gives -20 to the most urgent work of the whole machine; -10 lifts the program above
// everything ordinary without starving the system's own services.
inline constexpr int kRaisedNice = -10;

}  // namespace velmor8::platform
