#include "platform/capture/X11Display.h"

#include <QString>

#include <csignal>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

constexpr uint32_t kLongestTitleWords = 1024;

void freeReply(void* reply)
{
    std::free(reply);
}

/// Waits for the answer to a request. Null for an error.
template <typename Reply, typename Cookie>
Handle<Reply, freeReply> await(Reply* (*receive)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                               xcb_connection_t* connection, Cookie cookie)
{
    return Handle<Reply, freeReply>(receive(connection, cookie, nullptr));
}

/// Writing to a server that has just died would otherwise end the whole process.
void blockBrokenPipeSignal()
{
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
}

} // namespace

X11Display::X11Display()
{
    blockBrokenPipeSignal();
    const std::lock_guard lock(connectMutex);
    int screenNumber = 0;
    m_connection.reset(xcb_connect(nullptr, &screenNumber));
    if (xcb_connection_has_error(m_connection.get()))
        return;

    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection.get()));
    for (; screenNumber > 0; --screenNumber)
        xcb_screen_next(&screens);
    m_root = screens.data->root;
}

xcb_window_t X11Display::findWindow(const std::string& title) const
{
    xcb_connection_t* const x = m_connection.get();
    const xcb_atom_t utf8Title = atom("_NET_WM_NAME");

    // A window manager wraps windows in frames, so the whole tree is searched: breadth first, top down.
    xcb_window_t hidden = XCB_NONE;
    std::vector<xcb_window_t> windows{m_root};
    for (size_t next = 0; next < windows.size(); ++next) {
        const xcb_window_t window = windows[next];
        if (window != m_root && hasTitle(window, title, utf8Title)) {
            if (isShown(window))
                return window;
            hidden = hidden ? hidden : window;
        }
        if (const auto tree = await(xcb_query_tree_reply, x, xcb_query_tree(x, window))) {
            const xcb_window_t* children = xcb_query_tree_children(tree.get());
            windows.insert(windows.end(), std::reverse_iterator(children + tree->children_len),
                           std::reverse_iterator(children));
        }
    }
    return hidden;
}

std::optional<X11Display::Placement> X11Display::placement(xcb_window_t window) const
{
    xcb_connection_t* const x = m_connection.get();
    const auto screenAsked = xcb_get_geometry(x, m_root);
    const auto sizeAsked = xcb_get_geometry(x, window);
    const auto originAsked = xcb_translate_coordinates(x, window, m_root, 0, 0);
    const bool shown = isShown(window);
    const auto screen = await(xcb_get_geometry_reply, x, screenAsked);
    const auto size = await(xcb_get_geometry_reply, x, sizeAsked);
    const auto origin = await(xcb_translate_coordinates_reply, x, originAsked);
    if (!screen || !size || !origin)
        return std::nullopt;

    const QRect whole(0, 0, size->width, size->height);
    const QRect screenArea(-origin->dst_x, -origin->dst_y, screen->width, screen->height);
    return Placement{whole.size(), shown ? whole & screenArea : QRect()};
}

xcb_atom_t X11Display::atom(const std::string& name) const
{
    xcb_connection_t* const x = m_connection.get();
    const auto reply = await(xcb_intern_atom_reply, x, xcb_intern_atom(x, false, name.size(), name.data()));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

bool X11Display::hasTitle(xcb_window_t window, const std::string& title, xcb_atom_t utf8Title) const
{
    xcb_connection_t* const x = m_connection.get();
    for (const xcb_atom_t property : {utf8Title, xcb_atom_t{XCB_ATOM_WM_NAME}}) {
        const auto asked = xcb_get_property(x, false, window, property, XCB_ATOM_ANY, 0, kLongestTitleWords);
        const auto reply = await(xcb_get_property_reply, x, asked);
        if (!reply || reply->type == XCB_ATOM_NONE)
            continue;

        const std::string text(static_cast<const char*>(xcb_get_property_value(reply.get())),
                               xcb_get_property_value_length(reply.get()));
        const bool isLatin1 = reply->type == XCB_ATOM_STRING;
        return text == title || (isLatin1 && QString::fromLatin1(text.c_str()).toStdString() == title);
    }
    return false;
}

bool X11Display::isShown(xcb_window_t window) const
{
    xcb_connection_t* const x = m_connection.get();
    const auto attributes = await(xcb_get_window_attributes_reply, x, xcb_get_window_attributes(x, window));
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}
