// constant_order.cpp: constants ordered by what they name (Kahn's topological
// sort), so resolving them is linear in the scene's size, not one trial of
// every pending constant per resolved one.
#include <surfkit/scene/constant_order.h>

#include <unordered_map>

#include <surfkit/scene/formula_local.h>

namespace surfkit {

std::vector<std::string_view> formula_names(std::string_view text) {
  std::vector<std::string_view> names;
  const auto name_char = [&](std::size_t k) { return k < text.size() && is_name_char(text[k]); };
  const auto digit = [&](std::size_t k) { return k < text.size() && is_digit(text[k]); };
  for (std::size_t i = 0; i < text.size();) {
    if (is_digit(text[i]) || text[i] == '.') {  // a number runs on over letters, digits and dots
      while (digit(i)) ++i;
      if (i < text.size() && text[i] == '.') ++i;
      while (digit(i)) ++i;
      if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
      }
      while (name_char(i) || (i < text.size() && text[i] == '.')) ++i;
    } else if (is_name_start(text[i])) {
      const std::size_t start = i;
      while (name_char(i)) ++i;
      names.push_back(text.substr(start, i - start));
    } else {
      ++i;
    }
  }
  return names;
}

std::vector<std::size_t> constant_order(const std::vector<std::string_view>& names,
                                        const std::vector<std::string_view>& formulas,
                                        std::vector<std::vector<std::size_t>>& uses) {
  const std::size_t n = names.size();
  std::unordered_map<std::string_view, std::size_t> index;
  index.reserve(n);
  for (std::size_t i = 0; i < n; ++i) index.emplace(names[i], i);
  uses.assign(n, {});
  std::vector<std::vector<std::size_t>> users(n);
  std::vector<std::size_t> waiting(n, 0);  // distinct constants not yet placed that i names
  std::vector<std::size_t> named_by(n, n);  // the last i that named j
  for (std::size_t i = 0; i < n; ++i) {
    for (const std::string_view name : formula_names(formulas[i])) {
      const auto found = index.find(name);
      if (found == index.end()) continue;
      const std::size_t j = found->second;
      if (named_by[j] == i) continue;
      named_by[j] = i;
      uses[i].push_back(j);
      users[j].push_back(i);
      ++waiting[i];
    }
  }
  std::vector<std::size_t> order;
  order.reserve(n);
  for (std::size_t i = 0; i < n; ++i)
    if (waiting[i] == 0) order.push_back(i);
  for (std::size_t next = 0; next < order.size(); ++next)
    for (const std::size_t user : users[order[next]])
      if (--waiting[user] == 0) order.push_back(user);
  for (std::size_t i = 0; i < n; ++i)
    if (waiting[i] != 0) order.push_back(i);
  return order;
}

}  // namespace surfkit
