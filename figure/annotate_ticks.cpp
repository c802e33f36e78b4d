// annotate_ticks.cpp: nice tick values and how they are written.
#include <surfkit/figure/annotate_layout.h>

#include <cmath>
#include <cstdio>

namespace surfkit {

void nice_ticks(double low, double high, int max_ticks, std::vector<double>& ticks, int& decimals) {
  ticks.clear();
  decimals = 0;
  if (!std::isfinite(low) || !std::isfinite(high)) return;
  if (high < low) std::swap(low, high);
  const double range = high - low;
  if (max_ticks < 2 || !(range > 0)) {
    ticks.push_back(low);
    return;
  }
  // Steps from a tenth of range / max_ticks upwards: the first that gives few enough.
  const int first = static_cast<int>(std::floor(std::log10(range / max_ticks))) - 1;
  const double slack = range * 1e-9;
  for (int e = first; e < first + 30; ++e)
    for (int m : {1, 2, 5}) {
      const double step = m * std::pow(10.0, e);
      const double k0 = std::ceil((low - slack) / step), k1 = std::floor((high + slack) / step);
      if (k1 - k0 + 1 > max_ticks) continue;
      for (double k = k0; k <= k1; ++k) ticks.push_back(k * step);
      decimals = e < 0 ? -e : 0;
      return;
    }
}

std::string format_tick(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, std::fabs(value));
  bool zero = true;
  for (const char* c = text; *c; ++c)
    if (*c >= '1' && *c <= '9') zero = false;
  // U+2212, the minus sign, which is as wide as the digits.
  return (value < 0 && !zero ? std::string("\xE2\x88\x92") : std::string()) + text;
}

}  // namespace surfkit
