# The arithmetic rules of every target that computes geometry: no fast-math,
# no fused multiply-add, and the double math functions always called at run
# time (the compiler's constant folding rounds differently from the library).
# The library carries the first two to its users, whose files compile the
# inline projection and stepping of its headers; the warnings stay ours.
set(SURFKIT_EXACT_OPTIONS -ffp-contract=off -fno-fast-math)
function(surfkit_exact_arithmetic target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra
    ${SURFKIT_EXACT_OPTIONS}
    -fno-builtin-sin -fno-builtin-cos -fno-builtin-sqrt)
endfunction()
