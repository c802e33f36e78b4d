// interrupt.h: a drawing asked to stop before its end, by a signal handler
// (Ctrl-C in a program that keeps running, such as the Python module) or by
// another thread. The toolkit's loops end at their next item once asked (the
// ordered loop fails as a failed use would); render_scene says the drawing
// was interrupted.
#ifndef SURFKIT_PLATFORM_INTERRUPT_H
#define SURFKIT_PLATFORM_INTERRUPT_H

namespace surfkit {

// Safe in a signal handler: one lock-free atomic store.
void request_drawing_stop();
bool drawing_stop_requested();
// Before a drawing that should run to its end.
void clear_drawing_stop();

}  // namespace surfkit

#endif
