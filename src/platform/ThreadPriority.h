#pragma once

/// Puts the calling thread, which moves sound every 10 ms, ahead of ordinary work, as far as the user's
/// limits allow. QThread's priorities do not: Linux gives them no weight.
void favourThisThread();
