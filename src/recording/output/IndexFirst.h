#pragma once

#include <QString>

/// Rewrites an MP4 that was written in fragments as one piece with its index first, and puts that in its
/// place in one step, so that the name always stands for a file that plays. Returns false, and leaves the
/// file as it was, when that can't be done, for instance for want of room for the copy.
bool putIndexFirst(const QString& path);
