#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <cstdint>

struct xcb_connection_t;

/// A borderless window of one colour on the sandbox's display. The server has carried out each operation by
/// the time it returns, and repaints the window by itself. Throws when there is no display.
class TestWindow {
public:
    TestWindow(const QString& title, const QRect& geometry, const QColor& colour);
    ~TestWindow();
    Q_DISABLE_COPY_MOVE(TestWindow)

    void fill(const QColor& colour);

    /// Adds a rectangle of another colour, in the window's coordinates, that stays on top of the fill.
    void addPatch(const QRect& area, const QColor& colour);

    void move(int x, int y);
    void resize(int width, int height);
    void hide();
    void show();
    void close();

private:
    uint32_t createWindow(uint32_t parent, const QRect& geometry, const QColor& colour);
    void waitForServer();

    xcb_connection_t* m_connection;
    uint32_t m_window = 0;
};
