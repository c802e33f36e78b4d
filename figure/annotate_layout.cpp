// annotate_layout.cpp: sizes, margins and places of the annotations.
//
// The box's tick numbers go along three edges of its outline on the screen:
// for x and for y the lowest edge of that direction, for z the leftmost; each
// number sits outside the outline, on the edge's outward normal, and the axis
// label beyond the numbers at the edge's middle. A number that would touch the
// outline or come within a gap beside a text placed before it is left out (at a
// corner the later axis's end number gives way); a label moves outwards until
// it is clear.
#include <surfkit/figure/annotate_layout.h>

#include <algorithm>
#include <cmath>

#include <surfkit/figure/annotate_font.h>

namespace surfkit {

namespace {

struct Xy {
  double x = 0, y = 0;
};

struct Rect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool meets(const Rect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

Rect rect_of(const PlacedText& t) { return {t.left, t.top, t.right, t.bottom}; }

// Whether segment a-b passes through rectangle r (Liang-Barsky).
bool segment_meets(const Rect& r, Xy a, Xy b) {
  double t0 = 0, t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - r.left, r.right - a.x, a.y - r.top, r.bottom - a.y};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
    } else {
      const double t = q[i] / p[i];
      if (p[i] < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
    }
  }
  return t0 < t1;
}

// Text at size_px centred on the point `offset` beyond `at` along unit n.
PlacedText text_beyond(const FigureFont& font, const std::string& text, double size_px, Xy at, Xy n,
                       double offset) {
  double w = 0, ascent = 0, descent = 0;
  font.measure(text, size_px, w, ascent, descent);
  const double h = ascent + descent;
  const double reach = std::fabs(n.x) * w / 2 + std::fabs(n.y) * h / 2;
  const double cx = at.x + n.x * (offset + reach), cy = at.y + n.y * (offset + reach);
  PlacedText t;
  t.text = text;
  t.size_px = size_px;
  t.left = cx - w / 2;
  t.right = cx + w / 2;
  t.top = cy - h / 2;
  t.bottom = cy + h / 2;
  t.x = t.left;
  t.y = t.top + ascent;
  return t;
}

// The world value range of axis a (0 x, 1 y, 2 z) of the box.
void axis_range(const Box& b, int a, double& lo, double& hi) {
  lo = static_cast<double>(a == 0 ? b.x_min : a == 1 ? b.y_min : b.z_min);
  hi = static_cast<double>(a == 0 ? b.x_max : a == 1 ? b.y_max : b.z_max);
}

// Pixels of a world point through camera, as the figure model projects.
Xy to_pixels(const Camera& c, Real x, Real y, Real z) {
  Real px = 0, py = 0;
  project_point(c, x, y, z, px, py);
  return {static_cast<double>(c.screen_cx + px * c.scale), static_cast<double>(c.screen_cy - py * c.scale)};
}

// Where the box's texts may go: inside the pads, below the title, left of the bars.
Rect text_room(const FigureModel& model, const FigureLayout& l) {
  return {l.pad_px, l.pad_px + l.title_block_px, model.width - l.bars_px - l.pad_px, model.height - l.pad_px};
}

// The box texts and lines for projected corners; camera places the ticks.
// With room, a text that would leave it is moved in (a picture at a fixed
// scale may reach past the image), and a number that then touches the outline
// is left out.
void place_box(const FigureModel& model, const FigureLayout& layout, const FigureFont& font, const Camera& camera,
               const Xy corner[8], const Rect* room, std::vector<PlacedText>& placed, std::vector<PlacedLine>& lines) {
  const FigureAnnotations& a = model.annotations;
  const double extent = [&] {
    double lo_x = corner[0].x, hi_x = lo_x, lo_y = corner[0].y, hi_y = lo_y;
    for (int k = 1; k < 8; ++k) {
      lo_x = std::min(lo_x, corner[k].x), hi_x = std::max(hi_x, corner[k].x);
      lo_y = std::min(lo_y, corner[k].y), hi_y = std::max(hi_y, corner[k].y);
    }
    return std::max(hi_x - lo_x, hi_y - lo_y);
  }();
  if (!(extent > 1) || !std::isfinite(extent)) return;
  Xy centre;
  for (int k = 0; k < 8; ++k) centre.x += corner[k].x / 8, centre.y += corner[k].y / 8;
  // The outline: box edges with every corner on one side of them.
  const double eps = extent * 1e-9;
  std::vector<std::pair<Xy, Xy>> outline;
  bool on_outline[8][8] = {};
  for (int i = 0; i < 8; ++i)
    for (int bit = 1; bit < 8; bit <<= 1) {
      const int j = i | bit;
      if (j == i) continue;
      const Xy p = corner[i], q = corner[j];
      const double dx = q.x - p.x, dy = q.y - p.y;
      if (std::hypot(dx, dy) < 1) continue;
      int above = 0, below = 0;
      for (int k = 0; k < 8; ++k) {
        const double s = dx * (corner[k].y - p.y) - dy * (corner[k].x - p.x);
        if (s > eps * std::hypot(dx, dy)) ++above;
        if (s < -eps * std::hypot(dx, dy)) ++below;
      }
      if (above > 0 && below > 0) continue;
      on_outline[i][j] = true;
      outline.push_back({p, q});
      lines.push_back({p.x, p.y, q.x, q.y});
    }
  auto clear_of_outline = [&](const PlacedText& t) {
    for (const auto& [p, q] : outline)
      if (segment_meets(rect_of(t), p, q)) return false;
    return true;
  };
  // Texts side by side keep a gap apart, wider than a word space: closer, two
  // numbers read as one ("4" of x beside "4" of y as "44"). Stacked, the
  // boxes' height already holds the font's line spacing.
  auto clear_of_texts = [&](const PlacedText& t) {
    const double g = layout.gap_px;
    const Rect r{t.left - g, t.top, t.right + g, t.bottom};
    for (const PlacedText& o : placed)
      if (r.meets(rect_of(o))) return false;
    return true;
  };
  auto move_in = [&](PlacedText& t) {
    if (!room) return;
    const double dx = std::max(0.0, room->left - t.left) - std::max(0.0, t.right - room->right);
    const double dy = std::max(0.0, room->top - t.top) - std::max(0.0, t.bottom - room->bottom);
    t.left += dx, t.right += dx, t.x += dx;
    t.top += dy, t.bottom += dy, t.y += dy;
  };
  double number_h = 0;
  {
    double w = 0, ascent = 0, descent = 0;
    font.measure("0", layout.text_px, w, ascent, descent);
    number_h = ascent + descent;
  }
  for (int axis = 0; axis < 3; ++axis) {
    const int bit = 1 << axis;
    // The lowest outline edge of x and of y, the leftmost of z.
    int from = -1;
    double best = 0;
    for (int i = 0; i < 8; ++i) {
      if (i & bit || !on_outline[i][i | bit]) continue;
      // An edge seen nearly end on has no room for a label.
      if (std::hypot(corner[i | bit].x - corner[i].x, corner[i | bit].y - corner[i].y) < layout.text_px) continue;
      const Xy m{(corner[i].x + corner[i | bit].x) / 2, (corner[i].y + corner[i | bit].y) / 2};
      const double score = axis == 2 ? -m.x : m.y;
      if (from < 0 || score > best + eps) from = i, best = score;
    }
    if (from < 0) continue;
    const Xy p = corner[from], q = corner[from | bit];
    const double len = std::hypot(q.x - p.x, q.y - p.y);
    const Xy d{(q.x - p.x) / len, (q.y - p.y) / len};
    Xy n{-d.y, d.x};
    const Xy mid{(p.x + q.x) / 2, (p.y + q.y) / 2};
    if (n.x * (mid.x - centre.x) + n.y * (mid.y - centre.y) < 0) n = {-n.x, -n.y};
    // As many ticks as fit along the edge with a gap between numbers.
    double lo = 0, hi = 0;
    axis_range(a.bounds, axis, lo, hi);
    std::vector<double> ticks;
    int decimals = 0;
    double widest = 0;
    for (int count = len < 3 * layout.text_px ? 0 : layout.max_ticks; count >= 2; --count) {
      nice_ticks(lo, hi, count, ticks, decimals);
      widest = 0;
      for (double v : ticks) {
        double w = 0, ascent = 0, descent = 0;
        font.measure(format_tick(v, decimals), layout.text_px, w, ascent, descent);
        widest = std::max(widest, w);
      }
      const double along = std::fabs(d.x) * widest + std::fabs(d.y) * number_h + 2 * layout.gap_px;
      const double spacing = ticks.size() > 1 ? len * (ticks[1] - ticks[0]) / (hi - lo) : len;
      if (spacing >= along) break;
      if (count == 2) ticks.clear();
    }
    double reach = 0;  // how far the numbers go out along n, past the tick and gap
    for (double v : ticks) {
      Real w[3] = {Real(0), Real(0), Real(0)};
      for (int c = 0; c < 3; ++c) {
        double clo = 0, chi = 0;
        axis_range(a.bounds, c, clo, chi);
        w[c] = (from >> c & 1) ? chi : clo;
      }
      w[axis] = static_cast<Real>(v);
      const Xy at = to_pixels(camera, w[0], w[1], w[2]);
      PlacedText t = text_beyond(font, format_tick(v, decimals), layout.text_px, at, n, layout.tick_px + layout.gap_px);
      move_in(t);
      if (!clear_of_outline(t) || !clear_of_texts(t)) continue;
      reach = std::max(reach, std::fabs(n.x) * (t.right - t.left) + std::fabs(n.y) * (t.bottom - t.top));
      lines.push_back({at.x, at.y, at.x + n.x * layout.tick_px, at.y + n.y * layout.tick_px});
      placed.push_back(std::move(t));
    }
    if (a.labels[axis].empty()) continue;
    double offset = layout.tick_px + layout.gap_px + (reach > 0 ? reach + layout.gap_px : 0);
    for (int tries = 0; tries < 40; ++tries, offset += layout.gap_px) {
      PlacedText t = text_beyond(font, a.labels[axis], layout.text_px, mid, n, offset);
      move_in(t);
      if (clear_of_outline(t) && clear_of_texts(t)) {
        placed.push_back(std::move(t));
        break;
      }
    }
  }
}

// The colour bars in their band at the right, each with its numbers and name.
void place_bars(const FigureModel& model, const FigureLayout& layout, const FigureFont& font,
                PlacedAnnotations& out) {
  const FigureAnnotations& a = model.annotations;
  double ascent = 0, descent = 0, w = 0;
  font.measure("0", layout.text_px, w, ascent, descent);
  const double h = ascent + descent;
  const double top = layout.margins.top + h + layout.gap_px;
  const double bottom = model.height - std::max<double>(layout.margins.bottom, layout.pad_px);
  if (!(bottom - top > 2 * h)) return;
  double x = model.width - layout.bars_px;
  for (const FigureColorBar& bar : a.color_bars) {
    PlacedColorBar b;
    b.colormap = bar.colormap;
    b.left = x + layout.pad_px;
    b.right = b.left + layout.text_px;
    b.top = top;
    b.bottom = bottom;
    out.bars.push_back(b);
    out.lines.push_back({b.left, b.top, b.right, b.top});
    out.lines.push_back({b.right, b.top, b.right, b.bottom});
    out.lines.push_back({b.right, b.bottom, b.left, b.bottom});
    out.lines.push_back({b.left, b.bottom, b.left, b.top});
    std::vector<double> ticks;
    int decimals = 0;
    const int count = std::clamp(static_cast<int>((bottom - top) / (2 * h)) + 1, 2, layout.max_ticks);
    nice_ticks(bar.min, bar.max, count, ticks, decimals);
    double widest = 0;
    for (double v : ticks) {
      const double y = bar.max > bar.min ? bottom - (bottom - top) * (v - bar.min) / (bar.max - bar.min) : bottom;
      PlacedText t = text_beyond(font, format_tick(v, decimals), layout.text_px, {b.right, y}, {1, 0},
                                 layout.tick_px + layout.gap_px);
      out.lines.push_back({b.right, y, b.right + layout.tick_px, y});
      widest = std::max(widest, t.right - b.left);
      out.texts.push_back(std::move(t));
    }
    if (!bar.what.empty()) {
      PlacedText t = text_beyond(font, bar.what, layout.text_px, {(b.left + b.right) / 2, b.top}, {0, -1},
                                 layout.gap_px);
      out.texts.push_back(std::move(t));
    }
    x += layout.pad_px + widest;
  }
}

// The band the bars take: a pad, the bar, a tick, a gap and the widest number, each.
double bars_band(const FigureModel& model, const FigureLayout& layout, const FigureFont& font) {
  double band = 0;
  for (const FigureColorBar& bar : model.annotations.color_bars) {
    std::vector<double> ticks;
    int decimals = 0;
    nice_ticks(bar.min, bar.max, layout.max_ticks, ticks, decimals);
    double widest = 0;
    for (double v : ticks) {
      double w = 0, ascent = 0, descent = 0;
      font.measure(format_tick(v, decimals), layout.text_px, w, ascent, descent);
      widest = std::max(widest, w);
    }
    double w = 0, ascent = 0, descent = 0;
    font.measure(bar.what, layout.text_px, w, ascent, descent);
    band += layout.pad_px + std::max(layout.text_px + layout.tick_px + layout.gap_px + widest, w);
  }
  return band > 0 ? band + layout.pad_px : 0;
}

bool has_anything(const FigureModel& model) {
  const FigureAnnotations& a = model.annotations;
  return a.enabled && model.width >= annotate_min_width && model.height >= annotate_min_height &&
         (a.box || !a.title.empty() || !a.color_bars.empty() || !a.labels_3d.empty());
}

// Sizes from the image alone; margins not yet set.
FigureLayout sizes(const FigureModel& model, const FigureFont& font) {
  FigureLayout l;
  l.annotated = true;
  l.text_px = std::max(figure_min_text_px, std::min(model.width, model.height) / 57.0);
  l.pad_px = 0.6 * l.text_px;
  l.gap_px = 0.35 * l.text_px;
  l.tick_px = 0.4 * l.text_px;
  l.line_px = std::max(0.75, l.text_px / 16);
  l.title_px = 1.25 * l.text_px;
  const std::string& title = model.annotations.title;
  if (!title.empty()) {
    double w = 0, ascent = 0, descent = 0;
    font.measure(title, l.title_px, w, ascent, descent);
    const double room = model.width - 2 * l.pad_px;
    if (w > room) l.title_px *= room / w;  // a long title shrinks to the width
    font.measure(title, l.title_px, w, ascent, descent);
    l.title_block_px = l.pad_px + ascent + descent;
  }
  l.bars_px = bars_band(model, l, font);
  return l;
}

// How far the box's texts and lines go past each side's limit.
void overflow(const FigureModel& model, const FigureLayout& l, const PlacedAnnotations& p, double over[4]) {
  const Rect room = text_room(model, l);
  const double left = room.left, top = room.top, right = room.right, bottom = room.bottom;
  for (int s = 0; s < 4; ++s) over[s] = 0;
  auto take = [&](double x0, double y0, double x1, double y1) {
    over[0] = std::max(over[0], left - x0);
    over[1] = std::max(over[1], x1 - right);
    over[2] = std::max(over[2], top - y0);
    over[3] = std::max(over[3], y1 - bottom);
  };
  for (const PlacedText& t : p.texts) take(t.left, t.top, t.right, t.bottom);
  for (const PlacedLine& s : p.lines)
    take(std::min(s.x0, s.x1), std::min(s.y0, s.y1), std::max(s.x0, s.x1), std::max(s.y0, s.y1));
}

void corners_through(const Camera& c, const Box& b, Xy corner[8]) {
  for (int k = 0; k < 8; ++k)
    corner[k] = to_pixels(c, k & 1 ? b.x_max : b.x_min, k & 2 ? b.y_max : b.y_min, k & 4 ? b.z_max : b.z_min);
}

}  // namespace

FigureLayout layout_figure(const FigureModel& model, const FigureFit& fit) {
  if (!has_anything(model)) return {};
  FigureFont font;
  if (!font.open()) return {};  // no font: the figure is drawn without text
  FigureLayout l = sizes(model, font);
  const double base = l.pad_px;
  double m[4] = {base, base + l.bars_px, base + l.title_block_px, base};  // left, right, top, bottom
  if (model.annotations.box) {
    // The guess: room for a tick, a gap, a number and a label on every side.
    double w = 0, ascent = 0, descent = 0;
    font.measure(format_tick(-88.8, 1), l.text_px, w, ascent, descent);
    const double h = ascent + descent;
    const double guess = l.tick_px + 2 * l.gap_px + h * 2;
    m[0] += guess + w / 2, m[1] += guess + w / 2, m[2] += guess, m[3] += guess;
  }
  auto set = [&] {
    l.margins.left = static_cast<int>(std::ceil(m[0]));
    l.margins.right = static_cast<int>(std::ceil(m[1]));
    l.margins.top = static_cast<int>(std::ceil(m[2]));
    l.margins.bottom = static_cast<int>(std::ceil(m[3]));
  };
  set();
  if (!model.annotations.box || !fit) return l;
  // Try the margins, and widen each side by what still spills over it.
  const double floor_m[4] = {base, base + l.bars_px, base + l.title_block_px, base};
  double before[4] = {0, 0, 0, 0};
  for (int round = 0; round < 8; ++round) {
    const Camera camera = fit(l.margins);
    Xy corner[8];
    corners_through(camera, model.annotations.bounds, corner);
    PlacedAnnotations p;
    place_box(model, l, font, camera, corner, nullptr, p.texts, p.lines);
    double over[4];
    overflow(model, l, p, over);
    bool changed = false, progress = false;
    for (int s = 0; s < 4; ++s) {
      if (over[s] > 0.01) {
        // Stuck where a wider margin moves nothing: a picture at a fixed scale.
        if (round == 0 || before[s] <= 0.01 || over[s] < before[s] - 0.25) progress = true;
        m[s] += over[s] + 1;
        changed = true;
      } else if (round == 0 && over[s] < -2) {
        m[s] = std::max(floor_m[s], m[s] + over[s] + 1);  // the guess was generous: give back once
        changed = true;
        progress = true;
      }
      before[s] = over[s];
    }
    if (!changed || !progress) break;
    set();
  }
  return l;
}

Status place_annotations(const FigureModel& model, const FigureLayout& layout, PlacedAnnotations& out) {
  out = {};
  if (!layout.annotated || !has_anything(model)) return {};
  FigureFont font;
  if (Status s = font.open(); !s) return s;
  const FigureAnnotations& a = model.annotations;
  if (!a.title.empty()) {
    double w = 0, ascent = 0, descent = 0;
    font.measure(a.title, layout.title_px, w, ascent, descent);
    PlacedText t;
    t.text = a.title;
    t.size_px = layout.title_px;
    t.left = (model.width - w) / 2;
    t.right = t.left + w;
    t.top = layout.pad_px;
    t.bottom = t.top + ascent + descent;
    t.x = t.left;
    t.y = t.top + ascent;
    out.texts.push_back(std::move(t));
  }
  // An axes layer's labels just beyond the ends of its axes, up and right, kept inside the image.
  for (const FigureLabel& label : a.labels_3d) {
    const double off = 0.5 * layout.gap_px;
    PlacedText t = text_beyond(font, label.text, layout.text_px, {label.at.x + off, label.at.y - off},
                               {0.7071, -0.7071}, 0);
    const double dx = std::max(0.0, -t.left) - std::max(0.0, t.right - model.width);
    const double dy = std::max(0.0, -t.top) - std::max(0.0, t.bottom - model.height);
    t.left += dx, t.right += dx, t.x += dx, t.top += dy, t.bottom += dy, t.y += dy;
    t.own_color = true;
    for (int c = 0; c < 3; ++c) t.rgb[c] = label.rgb[c];
    out.texts.push_back(std::move(t));
  }
  place_bars(model, layout, font, out);
  if (a.box) {
    Xy corner[8];
    for (int k = 0; k < 8; ++k) corner[k] = {a.corners[k].x, a.corners[k].y};
    const Rect room = text_room(model, layout);
    place_box(model, layout, font, model.camera, corner, &room, out.texts, out.lines);
  }
  return {};
}

}  // namespace surfkit
