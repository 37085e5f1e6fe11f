#pragma once

/// From now on, an exit of the process ends it at once with the status it was given, once the standard
/// output and error streams are flushed, and destroys no more static objects: for when a thread that is
/// stuck may be inside a library whose statics would wait for it, or pull its state away, as they go. Other
/// streams are left as they are, and so is one that another thread keeps locked. Any thread, also while the
/// process exits.
void skipStaticDestructionAtExit();
