#pragma once

class Worker;

/// Qt's sound output keeps its connection to the sound server on the thread that first uses it, connects
/// again after the server went away only through that thread's event loop, and drops that connection there
/// without a word to the outputs on other threads, which may be using it. So every use of it is made on one
/// thread that lasts as long as the application object.
namespace QtAudioHome {

/// The worker that the users of Qt's sound output share their thread with. The first call under an
/// application object makes it, and queues there the first use. Any thread.
Worker& neighbour();

/// Says that an output of Qt's has just been closed. Qt's sound system drops its connection to the server
/// among the statics, without the lock of its own thread, which may still be handling what the server
/// answered to the close: that can crash the exit, so the exit gives that thread a moment first. Any thread.
void noteOutputClosed();

} // namespace QtAudioHome
