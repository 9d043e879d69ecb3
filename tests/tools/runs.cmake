# The level tools run as a user runs them: what they say and how they exit (see
# docs/level-tools.md for the exit statuses). Each run is checked by RunTool.cmake.
set(hostile_levels ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/levels/hostile)

function(tool_run name status)
  cmake_parse_arguments(RUN "" "EXPECT;STDERR;REJECT" "COMMAND" ${ARGN})
  string(REPLACE ";" "|" command "${RUN_COMMAND}")
  set(defines "-DCOMMAND=${command}" "-DSTATUS=${status}")
  foreach(check EXPECT STDERR REJECT)
    if(DEFINED RUN_${check})
      list(APPEND defines "-D${check}=${RUN_${check}}")
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${defines}
                                -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/RunTool.cmake)
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;SDL_VIDEODRIVER=dummy")
endfunction()

# Arguments: each error says what was wrong, then the usage follows.
tool_run(levelplay_refuses_level_0 2 COMMAND $<TARGET_FILE:levelplay> --layout phone --level 0
         STDERR "levelplay: --level 0: there are levels 1 to 116\n\nusage: levelplay")
tool_run(levelplay_refuses_level_117 2 COMMAND $<TARGET_FILE:levelplay> --level 117
         STDERR "levelplay: --level 117: there are levels 1 to 116")
tool_run(levelplay_refuses_an_unknown_layout 2
         COMMAND $<TARGET_FILE:levelplay> --level 3 --layout big
         STDERR "levelplay: unknown layout \"big\"")
tool_run(levelplay_asks_for_the_level 2 COMMAND $<TARGET_FILE:levelplay> --layout phone
         STDERR "levelplay: which level\\? --level N is missing")
tool_run(levelplay_refuses_an_unknown_option 2 COMMAND $<TARGET_FILE:levelplay> --level 1 --big
         STDERR "levelplay: unknown option \"--big\"")
tool_run(levelplay_refuses_a_vary_beyond_the_ticks 2
         COMMAND $<TARGET_FILE:levelplay> --level 1 --vary 2147483647 1
         STDERR "levelplay: --vary takes a whole number from -36000 to 36000, not \"2147483647\"")
tool_run(levelplay_usage_shows_the_layout_as_optional 0 COMMAND $<TARGET_FILE:levelplay> --help
         EXPECT "usage: levelplay --level N \\[--layout tablet\\|phone\\|tallphone\\]")
tool_run(levelview_refuses_an_unknown_layout 2
         COMMAND $<TARGET_FILE:levelview> --level 1 --png x.png --layout big
         STDERR "levelview: unknown layout \"big\"")
tool_run(levelview_refuses_seconds_that_are_no_number 2
         COMMAND $<TARGET_FILE:levelview> --level 1 --png x.png --seconds soon
         STDERR "levelview: --seconds needs a number, not \"soon\"")
tool_run(levelview_refuses_level_117 2 COMMAND $<TARGET_FILE:levelview> --level 117 --png x.png
         STDERR "levelview: --level 117: there are levels 1 to 116")
tool_run(levelview_writes_a_picture_and_nothing_stray 0
         COMMAND $<TARGET_FILE:levelview> --layout phone --level 1
                 --png ${CMAKE_CURRENT_BINARY_DIR}/levelview-phone-1.png
         EXPECT "levelview: level 1, 0 ticks, wrote" REJECT "There is no level")
tool_run(levelcheck_refuses_level_117 2 COMMAND $<TARGET_FILE:levelcheck> --level 117
         STDERR "levelcheck: --level 117: there are levels 1 to 116")
tool_run(levelcheck_refuses_an_unknown_requirement 2
         COMMAND $<TARGET_FILE:levelcheck> --require-physical some
         STDERR "levelcheck: unknown requirement \"some\" \\(final, all, none\\)")
tool_run(levelsolve_asks_for_the_layout 2 COMMAND $<TARGET_FILE:levelsolve> --level 3
         STDERR "levelsolve: which layout\\?")
tool_run(levelsolve_refuses_a_budget_that_is_no_number 2
         COMMAND $<TARGET_FILE:levelsolve> --layout phone --level 3 --budget many
         STDERR "levelsolve: --budget takes a whole number from 1 to 1000000, not \"many\"")

# A missing level file is an error line, not a row of checks.
tool_run(levelcheck_says_a_level_file_is_missing 1
         COMMAND $<TARGET_FILE:levelcheck> --levels ${hostile_levels} --layout tablet --level 5
         STDERR "levelcheck: Cannot read the level file .*level-005.json"
         REJECT "\n5 +tablet")

# Level files that cannot be built: each tool names the element and field, and levelplay
# exits with its own status for them.
tool_run(levelplay_refuses_a_rope_to_itself 4
         COMMAND $<TARGET_FILE:levelplay> --levels ${hostile_levels} --level 1
         STDERR "levelplay: level 1 tablet cannot be built: .*element 5 \\(rope\\): \"bodyA\" and \"bodyB\" are both element 3")
tool_run(levelplay_refuses_a_coordinate_of_1e308 4
         COMMAND $<TARGET_FILE:levelplay> --levels ${hostile_levels} --level 2
         STDERR "element 2 \\(block\\): \"x\" must be from -1024 to 2048, not 1e\\+308")
tool_run(levelview_refuses_a_size_of_1e-30 1
         COMMAND $<TARGET_FILE:levelview> --levels ${hostile_levels} --level 3 --png x.png
         STDERR "levelview: .*level-003.json: element 2 \\(block\\): \"halfWidth\" must be from 0.5 to 512, not 1e-30")
tool_run(levelsolve_refuses_a_sag_of_a_million 2
         COMMAND $<TARGET_FILE:levelsolve> --levels ${hostile_levels} --layout tablet --level 4
         STDERR "element 5 \\(rope\\): \"sag\" must be from 1 to 4, not 1e\\+06")
tool_run(levelcheck_refuses_a_size_of_1e-30 1
         COMMAND $<TARGET_FILE:levelcheck> --levels ${hostile_levels} --layout tablet --level 3
         EXPECT "FAIL.*element 2 \\(block\\): \"halfWidth\" must be from 0.5 to 512, not 1e-30")
tool_run(levelplay_refuses_a_rope_longer_than_a_rope_may_be 4
         COMMAND $<TARGET_FILE:levelplay> --levels ${hostile_levels} --layout tallphone --level 1
         STDERR "element 6 \\(rope\\) would be [0-9]+ points long; a rope may be at most 3072")

# A reward level the solver cannot solve within its budget: it says how far it got.
tool_run(levelsolve_a_reward_level_out_of_budget 1
         COMMAND $<TARGET_FILE:levelsolve> --levels ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/levels/solver
                 --layout tablet --level 97 --strengths 80 --budget 3
         EXPECT "countdown ends at tick 1350.*no script knocked all six shells with blocks before the countdown ended in level 97 tablet \\(at most 3\\)")

# How a play ended: won 0 (levelplay_level1_script), lost 1, neither 3, a script of the wrong
# shape 2.
tool_run(levelplay_a_loss_has_its_status_and_reason 1
         COMMAND $<TARGET_FILE:levelplay> --layout phone --level 19
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/retry-button-phone.json
         EXPECT "level 19 phone: lost: restarted with the retry button")
tool_run(levelplay_a_reward_level_short_of_six_shells_is_lost 1
         COMMAND $<TARGET_FILE:levelplay> --layout tablet --level 97
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/reward-one-tower-tablet.json
         EXPECT "level 97 tablet: lost: the countdown ended with 3 of 6 shells knocked by blocks")
# A script that stops early still plays a reward level to the end of its countdown.
tool_run(levelplay_a_reward_level_without_touches_plays_to_its_countdown_end 1
         COMMAND $<TARGET_FILE:levelplay> --layout tablet --level 97
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/no-steps.json
         EXPECT "level 97 tablet: lost: the countdown ended with 0 of 6 shells knocked by blocks")
tool_run(levelplay_an_unfinished_level_has_its_status 3
         COMMAND $<TARGET_FILE:levelplay> --layout phone --level 1
         EXPECT "level 1 phone: the jar did not come down in time")
tool_run(levelplay_names_the_step_and_field_of_a_bad_script 2
         COMMAND $<TARGET_FILE:levelplay> --level 1
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/wrong-types.json
         STDERR "levelplay: .*wrong-types.json: step 2: \"moves\" must be a whole number from 1 to 120, not \"5\"")
