#pragma once

/// Lets queued connections copy the values that video workers pass. Any thread, any number of times.
void registerVideoTypes();
