// color_map.cpp: colour maps as polynomials or anchor tables.
#include <surfkit/figure/color_map.h>

#include <algorithm>
#include <cmath>

#include <surfkit/scene/scene.h>

namespace surfkit {

namespace {

// c[0] + c[1] t + ... + c[6] t^6 per channel.
using Poly6 = double[3][7];

// Rows are red, green and blue. The constant terms are the colour at t = 0, here about (0.278,
// 0.005, 0.334).
constexpr Poly6 viridis_fit = {
    {0.2777273272234177, 0.1050930431085774, -0.3308618287255563, -4.634230498983486, 6.228269936347081,
     4.776384997670288, -5.435455855934631},
    {0.005407344544966578, 1.404613529898575, 0.214847559468213, -5.799100973351585, 14.17993336680509,
     -13.74514537774601, 4.645852612178535},
    {0.3340998053353061, 1.384590162594685, 0.09509516302823659, -19.33244095627987, 56.69055260068105,
     -65.35303263337234, 26.3124352495832}};
constexpr Poly6 plasma_fit = {
    {0.05873234392399702, 2.176514634195958, -2.689460476458034, 6.130348345893603, -11.10743619062271,
     10.02306557647065, -3.658713842777788},
    {0.02333670892565664, 0.2383834171260182, -7.455851135738909, 42.3461881477227, -82.66631109428045,
     71.41361770095349, -22.93153465461149},
    {0.5433401826748754, 0.7539604599784036, 3.110799939717086, -28.51885465332158, 60.13984767418263,
     -54.07218655560067, 18.19190778539828}};
constexpr Poly6 magma_fit = {
    {-0.002136485053939582, 0.2516605407371642, 8.353717279216625, -27.66873308576866, 52.17613981234068,
     -50.76852536473588, 18.65570506591883},
    {-0.000749655052795221, 0.6775232436837668, -3.577719514958484, 14.26473078096533, -27.94360607168351,
     29.04658282127291, -11.48977351997711},
    {-0.005386127855323933, 2.494026599312351, 0.3144679030132573, -13.64921318813922, 12.94416944238394,
     4.23415299384598, -5.601961508734096}};
constexpr Poly6 inferno_fit = {
    {0.0002189403691192265, 0.1065134194856116, 11.60249308247187, -41.70399613139459, 77.162935699427,
     -71.31942824499214, 25.13112622477341},
    {0.001651004631001012, 0.5639564367884091, -3.972853965665698, 17.43639888205313, -33.40235894210092,
     32.62606426397723, -12.24266895238567},
    {-0.01948089843709184, 3.932712388889277, -15.9423941062914, 44.35414519872813, -81.80730925738993,
     73.20951985803202, -23.07032500287172}};
// turbo: 1, t, .. t^5.
constexpr double turbo_fit[3][6] = {
    {0.13572138, 4.61539260, -42.66032258, 132.13108234, -152.94239396, 59.28637943},
    {0.09140261, 2.19418839, 4.84296658, -14.18503333, 4.27729857, 2.82956604},
    {0.10667330, 12.64194608, -60.58204836, 110.36276771, -89.90310912, 27.34824973}};
// cividis at t = 0, 1/8, .. 1.
constexpr double cividis_anchors[9][3] = {
    {0.0000, 0.1262, 0.3015}, {0.0980, 0.2270, 0.4320}, {0.2590, 0.3100, 0.4290},
    {0.3760, 0.3980, 0.4380}, {0.4870, 0.4860, 0.4710}, {0.6000, 0.5770, 0.4700},
    {0.7240, 0.6740, 0.4450}, {0.8550, 0.7800, 0.3830}, {0.9950, 0.9096, 0.2178}};

// Evaluates from the highest coefficient down, so no powers are computed; n is the number of
// coefficients and must be at least 1. With c = {1, 2, 3} and t = 2: 3, then 3 * 2 + 2 = 8, then 8
// * 2 + 1 = 17.
double horner(const double* c, int n, double t) {
  double r = c[n - 1];
  for (int k = n - 2; k >= 0; --k) r = r * t + c[k];
  return r;
}

// The fits can stray slightly outside the range: magma's red at t = 0 is about -0.002 and becomes
// 0.
float clamp01(double x) { return static_cast<float>(std::clamp(x, 0.0, 1.0)); }

}  // namespace

// The match is exact, including case.
bool is_color_map(std::string_view name) {
  for (const char* n : color_map_names)
    if (name == n) return true;
  return false;
}

void color_map(std::string_view name, double t, float rgb[3]) {
  // NaN and both infinities map to the low end. The clamp also keeps the polynomials within their
  // fitted range and the cividis index from going negative.
  t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
  const Poly6* fit = name == "viridis" ? &viridis_fit
                     : name == "plasma" ? &plasma_fit
                     : name == "magma"  ? &magma_fit
                     : name == "inferno" ? &inferno_fit
                                         : nullptr;
  if (fit) {
    for (int c = 0; c < 3; ++c) rgb[c] = clamp01(horner((*fit)[c], 7, t));
  } else if (name == "turbo") {
    for (int c = 0; c < 3; ++c) rgb[c] = clamp01(horner(turbo_fit[c], 6, t));
  } else if (name == "cividis") {
    const double x = t * 8;
    // At t = 1, x is 8; capping k at 7 gives f = 1, which yields the last anchor instead of
    // reading past it. At t = 0.3, x = 2.4, so k = 2, f = 0.4 and red is 0.259 * 0.6 + 0.376 *
    // 0.4, about 0.306.
    const int k = std::min(7, static_cast<int>(x));
    const double f = x - k;
    for (int c = 0; c < 3; ++c) rgb[c] = clamp01(cividis_anchors[k][c] * (1 - f) + cividis_anchors[k + 1][c] * f);
  } else {
    // Any other name gives a grey ramp, not an error, so use is_color_map() to reject unknown
    // names.
    rgb[0] = rgb[1] = rgb[2] = static_cast<float>(t);
  }
}

float srgb_to_linear(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  // Linear near black, a power curve above: 0.5 becomes about 0.214.
  return c <= 0.04045f ? c / 12.92f : static_cast<float>(std::pow((c + 0.055) / 1.055, 2.4));
}

float linear_to_srgb(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  // The inverse of srgb_to_linear; its threshold is the other one divided by 12.92, so both switch
  // branches at the same colour.
  return c <= 0.0031308f ? c * 12.92f : static_cast<float>(1.055 * std::pow(static_cast<double>(c), 1 / 2.4) - 0.055);
}

// Only rescales, so 255 becomes 1 and 51 becomes 0.2; no transfer curve is applied.
void scene_color_rgb(const SceneColor& c, float out[3]) {
  out[0] = c.r / 255.0f;
  out[1] = c.g / 255.0f;
  out[2] = c.b / 255.0f;
}

}  // namespace surfkit
