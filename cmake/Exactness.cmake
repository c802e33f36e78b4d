# The arithmetic rules of every target that computes geometry: no fast-math,
# no fused multiply-add, and the double math functions always called at run
# time (the compiler's constant folding rounds differently from the library).
function(surfkit_exact_arithmetic target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra
    -ffp-contract=off -fno-fast-math
    -fno-builtin-sin -fno-builtin-cos -fno-builtin-sqrt)
endfunction()
