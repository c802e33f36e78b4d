// view/real.h: the consumer project's own header of that name. The package's
// headers are reached as <surfkit/view/real.h>, so this one must not shadow them,
// nor they it.
#ifndef CONSUMER_VIEW_REAL_H
#define CONSUMER_VIEW_REAL_H

namespace consumer {
constexpr int own_view_real = 1;  // app.cpp checks that this header is the one it got
}

#endif
