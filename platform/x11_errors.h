// x11_errors.h: private to platform/: Xlib's errors taken as news, not as the
// end. Xlib's default handler prints an error and exits the program, as it does
// when another client destroys the window (BadWindow): the handler installed
// here notes a window or drawable gone and lets the program go on.
#ifndef SURFKIT_PLATFORM_X11_ERRORS_H
#define SURFKIT_PLATFORM_X11_ERRORS_H

namespace surfkit {

// Where libX11 is loaded in the process (by SDL's X11 driver), makes its
// error handler ours; nothing where it is not.
void catch_x11_errors();

// Loads libX11 and makes its handler ours before SDL starts its X11 driver: SDL
// keeps the handler it finds and puts it back as it quits, before it closes its
// second connection (the one its wake-up events go out on), whose errors then
// reach the handler SDL put back.
void catch_x11_errors_before_sdl();

// Where an error came on a connection, waits for the answers to all that was
// asked on it, so that their errors come while the handler is still ours (SDL
// puts back Xlib's own as it quits, before it closes the connection).
void settle_x11_errors();

// Whether an X error said a window or drawable no longer exists since the
// last forget_x11_window_lost().
bool x11_window_lost();
void forget_x11_window_lost();

}  // namespace surfkit

#endif
