# The programs under faults, headless (the display variables removed): runs at
# once in one directory, and runs ended by signals at random moments.
set(fault_dir ${CMAKE_CURRENT_BINARY_DIR}/program_run)

surfkit_add_test(NAME twosurf_concurrent_runs HEADLESS TIMEOUT 120
  COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/concurrent_runs.sh $<TARGET_FILE:twosurf> ${fault_dir}/concurrent_runs)

# name, signal, rounds, program target, its arguments ("--inputs" ... "--": a
# program run first, whose files each run starts with).
set(killed_cases
  "twosurf_killed|KILL|30|twosurf|now"
  "twosurf_terminated|TERM|30|twosurf|now"
  "twosurf_hung_up|HUP|10|twosurf|now"
  "twosurf_file_size_limit|XFSZ-LIMIT|1|twosurf|now"
  "torus_example_killed|KILL|30|torus_example|now"
  "torus_example_terminated|TERM|10|torus_example|now"
  "surfimg_killed|KILL|30|surfimg|--inputs|$<TARGET_FILE:twosurf>|now|--|png|2SUP1.IMG|out.png|--scale|4"
  "surfimg_terminated|TERM|10|surfimg|--inputs|$<TARGET_FILE:twosurf>|now|--|png|2SUP1.IMG|out.png|--scale|4")
foreach(case ${killed_cases})
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 signal)
  list(GET fields 2 rounds)
  list(GET fields 3 target)
  list(SUBLIST fields 4 -1 arguments)
  if(TARGET ${target})
    # The inputs' program comes before the one under test.
    set(inputs "")
    list(FIND arguments "--" end_of_inputs)
    if(end_of_inputs GREATER 0)
      list(SUBLIST arguments 0 ${end_of_inputs} inputs)
      list(APPEND inputs "--")
      math(EXPR after "${end_of_inputs} + 1")
      list(SUBLIST arguments ${after} -1 arguments)
    endif()
    surfkit_add_test(NAME ${name} HEADLESS TIMEOUT 180
      COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/killed_runs.sh ${fault_dir}/${name} ${signal} ${rounds}
              ${name} ${inputs} $<TARGET_FILE:${target}> ${arguments})
  endif()
endforeach()
