#pragma once

#include "platform/Handle.h"

#include <QRect>

#include <mutex>
#include <optional>
#include <string>

#include <xcb/xcb.h>

/// A connection to the X server that DISPLAY names, for finding windows and following them.
/// Belongs to the thread that made it, on which SIGPIPE stays blocked from then on.
class X11Display {
public:
    /// Where a window is, in its own coordinates.
    struct Placement {
        QSize size;
        QRect onScreen; ///< Empty while the window is minimised or wholly off the screen.
    };

    /// Held by whoever connects, FFmpeg included. The name of the authority file is built in one buffer for
    /// the whole process, so of two threads that connect at once, one may find it half written or freed.
    static inline std::mutex connectMutex;

    X11Display();

    /// XCB_NONE when there is no server.
    xcb_window_t root() const { return m_root; }

    /// The window with exactly this UTF-8 title, a shown one before a hidden one; else XCB_NONE.
    xcb_window_t findWindow(const std::string& title) const;

    /// Empty when the window, or the server, is gone.
    std::optional<Placement> placement(xcb_window_t window) const;

private:
    xcb_atom_t atom(const std::string& name) const;
    bool hasTitle(xcb_window_t window, const std::string& title, xcb_atom_t utf8Title) const;
    bool isShown(xcb_window_t window) const;

    Handle<xcb_connection_t, xcb_disconnect> m_connection;
    xcb_window_t m_root = XCB_NONE;
};
