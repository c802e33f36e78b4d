// scene_work.cpp: what a layer will cost, counted from its grid and sampling
// as the toolkit's loops step them, before anything is drawn.
#include <cmath>

#include <surfkit/render/patch_file.h>
#include <surfkit/scene/scene.h>

namespace surfkit {

namespace {

// Samples of one curve over [low, high] at step: those below high, and high.
double curve_samples(Real low, Real high, Real step) {
  return step > 0 ? std::floor(static_cast<double>(std::fabs(high - low) / step)) + 1 : 0;
}

}  // namespace

LayerWork layer_work(const Scene& scene, const SceneLayer& layer) {
  const double steps_u = static_cast<double>(layer.has_steps ? layer.steps_u : scene.view.steps_u);
  const double steps_v = static_cast<double>(layer.has_steps ? layer.steps_v : scene.view.steps_v);
  const Real sample = layer.has_sample_step ? layer.sample_step : scene.view.sample_step;
  LayerWork work;
  std::size_t known = 0;
  for (const int index : layer.surfaces)
    if (index >= 0 && static_cast<std::size_t>(index) < scene.surfaces.size()) ++known;
  switch (layer.kind) {
    case LayerKind::shaded:
      work.patches = steps_u * steps_v * static_cast<double>(known);
      work.file_bytes = work.patches * patch_record_bytes;
      work.samples = work.patches;
      break;
    case LayerKind::wire:
      for (const int index : layer.surfaces) {
        if (index < 0 || static_cast<std::size_t>(index) >= scene.surfaces.size()) continue;
        const SceneSurface& s = scene.surfaces[static_cast<std::size_t>(index)];
        // steps_v + 1 curves along u, steps_u + 1 along v
        work.samples += (steps_v + 1) * curve_samples(s.u_min, s.u_max, sample) +
                        (steps_u + 1) * curve_samples(s.v_min, s.v_max, sample);
      }
      break;
    case LayerKind::intersection:
      // The surfaces' bounds on the grid, then four passes of Newton solves.
      work.samples = 2 * steps_u * steps_v * static_cast<double>(known) +
                     2 * curve_samples(layer.u_min, layer.u_max, 2 * sample) +
                     2 * curve_samples(layer.v_min, layer.v_max, 2 * sample);
      break;
    case LayerKind::axes:
    case LayerKind::point:
      break;
  }
  return work;
}

}  // namespace surfkit
