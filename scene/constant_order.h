// constant_order.h: private to scene/: the order in which a scene's constants
// are resolved, each after the constants its formula names, found in one pass.
#ifndef SURFKIT_SCENE_CONSTANT_ORDER_H
#define SURFKIT_SCENE_CONSTANT_ORDER_H

#include <cstddef>
#include <string_view>
#include <vector>

namespace surfkit {

// The names a formula's text uses, as its compiler would read them (the
// letters of a number such as 1e5 are no name), in order, repeats kept.
std::vector<std::string_view> formula_names(std::string_view text);

// The constants in an order where each comes after those among them that its
// formula names (formulas[i]: the text of constant i, "" for a number). uses[i]
// is filled with those indices. The constants of a cycle, and those that name
// one, come last in their given order: they cannot be resolved.
std::vector<std::size_t> constant_order(const std::vector<std::string_view>& names,
                                        const std::vector<std::string_view>& formulas,
                                        std::vector<std::vector<std::size_t>>& uses);

}  // namespace surfkit

#endif
