// surfkit.h: the whole toolkit for a C++ program, in one include.
//
//   #include <surfkit/surfkit.h>
//
// Scenes built in code and their renderers (api/objects.h); scene files
// (scene/scene.h); the figure renderer (figure/figure.h); cameras
// (view/camera.h); and the toolkit's own calls beneath them: the shaded,
// wire and intersection renderers, axes, the screen and its files.
#ifndef SURFKIT_SURFKIT_H
#define SURFKIT_SURFKIT_H

#include <surfkit/api/objects.h>
#include <surfkit/figure/figure.h>
#include <surfkit/files/image_file.h>
#include <surfkit/files/png_file.h>
#include <surfkit/files/settings_file.h>
#include <surfkit/intersect/intersection.h>
#include <surfkit/platform/graphics.h>
#include <surfkit/platform/status.h>
#include <surfkit/render/renderers.h>
#include <surfkit/scene/formula.h>
#include <surfkit/scene/scene.h>
#include <surfkit/view/axes.h>
#include <surfkit/view/camera.h>
#include <surfkit/view/projection.h>
#include <surfkit/view/view_state.h>
#include <surfkit/wire/wireframe.h>

#endif
