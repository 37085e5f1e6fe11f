/*
 * Draws flat-coloured X11 windows by giving each a background pixel, which the server paints
 * without any drawing code here. The constructor connects, creates and maps the window, then names
 * it; later operations queue requests on the same connection. Public operations end in
 * `waitForServer`, a round trip, so a caller can look at the screen next.
 */
#include "support/TestWindow.h"

#include <array>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include <xcb/xcb.h>

namespace {

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name)
{
    auto* const reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, false, name.size(), name.data()), nullptr);
    // Without a reply the result is 0, the X protocol's "none". XCB allocates replies with malloc
    // and leaves them to the caller to free.
    const xcb_atom_t result = reply ? reply->atom : 0;
    std::free(reply);
    return result;
}

} // namespace

TestWindow::TestWindow(const QString& title, const QRect& geometry, const QColor& colour)
    : m_connection(xcb_connect(nullptr, nullptr))
{
    if (xcb_connection_has_error(m_connection)) {
        // XCB returns a connection object even when connecting failed, and the destructor does not
        // run after a throw from here, so it is released first.
        xcb_disconnect(m_connection);
        throw std::runtime_error("no display for the test window");
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    m_window = createWindow(root, geometry, colour);

    const QByteArray name = title.toUtf8();
    xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, m_window, atom(m_connection, "_NET_WM_NAME"),
                        atom(m_connection, "UTF8_STRING"), 8, name.size(), name.data());
    waitForServer();
}

TestWindow::~TestWindow()
{
    close();
    xcb_disconnect(m_connection);
}

uint32_t TestWindow::createWindow(uint32_t parent, const QRect& geometry, const QColor& colour)
{
    const uint32_t window = xcb_generate_id(m_connection);
    // Drops the alpha byte: opaque red, 0xffff0000, becomes the pixel 0xff0000.
    const uint32_t pixel = colour.rgb() & RGB_MASK;
    xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, parent, geometry.x(), geometry.y(),
                      geometry.width(), geometry.height(), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &pixel);
    xcb_map_window(m_connection, window);
    return window;
}

void TestWindow::fill(const QColor& colour)
{
    const uint32_t pixel = colour.rgb() & RGB_MASK;
    xcb_change_window_attributes(m_connection, m_window, XCB_CW_BACK_PIXEL, &pixel);
    // A new background pixel repaints nothing by itself. A width and height of 0 clear the window
    // to its far edges.
    xcb_clear_area(m_connection, false, m_window, 0, 0, 0, 0);
    waitForServer();
}

void TestWindow::addPatch(const QRect& area, const QColor& colour)
{
    // A child window lies above its parent's background and is destroyed with the parent, so its
    // id need not be kept.
    createWindow(m_window, area, colour);
    waitForServer();
}

void TestWindow::move(int x, int y)
{
    // The values must follow the order of the mask's bits: x before y.
    const std::array position{x, y};
    xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position.data());
    waitForServer();
}

void TestWindow::resize(int width, int height)
{
    const std::array size{width, height};
    xcb_configure_window(m_connection, m_window, XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                         size.data());
    waitForServer();
}

void TestWindow::hide()
{
    xcb_unmap_window(m_connection, m_window);
    waitForServer();
}

void TestWindow::show()
{
    xcb_map_window(m_connection, m_window);
    waitForServer();
}

void TestWindow::close()
{
    xcb_destroy_window(m_connection, m_window);
    waitForServer();
}

void TestWindow::waitForServer()
{
    // The server handles a connection's requests in order, so a reply to this one means that the
    // earlier ones are done.
    std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
}
