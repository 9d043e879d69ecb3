# The level tools run as a user runs them: what they say and how they exit (see
# docs/level-tools.md for the exit statuses). Each run is checked by RunTool.cmake.
set(hostile_levels ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/levels/hostile)

# tool_run(NAME STATUS COMMAND tool args... [EXPECT re] [STDERR re] [REJECT re]
#          [KEEPS path...] [ABSENT path...] [ENV VAR=value...] [FIXTURES fixture...])
function(tool_run name status)
  cmake_parse_arguments(RUN "" "EXPECT;STDERR;REJECT" "COMMAND;KEEPS;ABSENT;ENV;FIXTURES"
                        ${ARGN})
  string(REPLACE ";" "|" command "${RUN_COMMAND}")
  set(defines "-DCOMMAND=${command}" "-DSTATUS=${status}")
  foreach(check EXPECT STDERR REJECT)
    if(DEFINED RUN_${check})
      list(APPEND defines "-D${check}=${RUN_${check}}")
    endif()
  endforeach()
  foreach(paths KEEPS ABSENT)
    if(DEFINED RUN_${paths})
      string(REPLACE ";" "|" joined "${RUN_${paths}}")
      list(APPEND defines "-D${paths}=${joined}")
    endif()
  endforeach()
  add_test(NAME ${name} COMMAND ${CMAKE_COMMAND} ${defines}
                                -P ${CMAKE_CURRENT_SOURCE_DIR}/tools/RunTool.cmake)
  set(environment ALSOFT_DRIVERS=null SDL_VIDEODRIVER=dummy ${RUN_ENV})
  set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
  if(RUN_FIXTURES)
    set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${RUN_FIXTURES}")
  endif()
endfunction()

# Files that are not files: a FIFO (made fresh before the runs that need it), /dev/zero, which
# never ends, /dev/full, where every write fails, and a folder. Opened as a file, the FIFO
# would wait for a writer for ever and /dev/zero would be read without end.
set(fifo ${CMAKE_CURRENT_BINARY_DIR}/tool-runs.fifo)
add_test(NAME tool_runs_make_a_fifo COMMAND sh -c "rm -f \"$0\" && mkfifo \"$0\"" ${fifo})
set_tests_properties(tool_runs_make_a_fifo PROPERTIES FIXTURES_SETUP tool_runs_fifo)
# A full disk, as far as the program can tell: no file may grow past a few KB (8 of the
# shell's blocks). The programs themselves ignore SIGXFSZ, so a write past the limit fails
# (EFBIG, "File too large") and is reported rather than ending the program.
set(full_disk sh -c "ulimit -f 8 && exec \"$0\" \"$@\"")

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
# The same level gives the same picture at every run: the fish's way is chosen by chance, and
# the tool's chances are seeded. Four runs, so a picture left to chance would differ. The
# pictures are compared by their pixels (decoded by ffmpeg), not by the bytes libpng and zlib
# wrote for them.
set(view_runs ${CMAKE_CURRENT_BINARY_DIR}/levelview-repeat)
add_test(NAME levelview_draws_a_level_alike_at_every_run
         COMMAND sh -c "for i in 1 2 3 4; do \"$0\" --layout tablet --level 1 --png \"$1-$i.png\" \
                          >/dev/null || exit 1; ffmpeg -v error -nostdin -y -i \"$1-$i.png\" \
                          -f rawvideo -pix_fmt rgba \"$1-$i.rgba\" || exit 1; \
                          test -s \"$1-$i.rgba\" && cmp \"$1-1.rgba\" \"$1-$i.rgba\" || exit 1; done"
                 $<TARGET_FILE:levelview> ${view_runs})
set_tests_properties(levelview_draws_a_level_alike_at_every_run
                     PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;SDL_VIDEODRIVER=dummy")
tool_run(levelcheck_refuses_level_117 2 COMMAND $<TARGET_FILE:levelcheck> --level 117
         STDERR "levelcheck: --level 117: there are levels 1 to 116")
tool_run(levelcheck_refuses_no_processes_for_its_plays 2
         COMMAND $<TARGET_FILE:levelcheck> --single-actions --jobs 0
         STDERR "levelcheck: --jobs takes a whole number from 1 to 64, not \"0\"")
tool_run(levelcheck_refuses_a_single_action_during_the_zoom 2
         COMMAND $<TARGET_FILE:levelcheck> --single-actions --at-tick 100
         STDERR "levelcheck: --at-tick takes a whole number from 153 to 36000, not \"100\"")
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
         EXPECT "level 97 tablet: lost: the countdown ended with 3 of 6 shells knocked by blocks, [1-9][0-9]* s of play"
         REJECT "half stars|spill penalty")
# A script that stops early still plays a reward level to the end of its countdown.
tool_run(levelplay_a_reward_level_without_touches_plays_to_its_countdown_end 1
         COMMAND $<TARGET_FILE:levelplay> --layout tablet --level 97
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/no-steps.json
         EXPECT "level 97 tablet: lost: the countdown ended with 0 of 6 shells knocked by blocks")
# With no script at all, headless, a reward level is played to the end of its countdown too.
tool_run(levelplay_a_reward_level_without_a_script_plays_to_its_countdown_end 1
         COMMAND $<TARGET_FILE:levelplay> --layout phone --level 97
         EXPECT "level 97 phone: lost: the countdown ended with 0 of 6 shells knocked by blocks"
         REJECT "did not come down")
# A reward level left paused has no jar to wait for: its countdown stopped short.
tool_run(levelplay_a_paused_reward_level_says_its_countdown_stopped 3
         COMMAND $<TARGET_FILE:levelplay> --layout tablet --level 97
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/pause-button-tablet.json
         EXPECT "level 97 tablet: the level was left paused: the countdown had not ended, 0 of 6 shells knocked by blocks"
         REJECT "jar")
tool_run(levelplay_an_unfinished_level_has_its_status 3
         COMMAND $<TARGET_FILE:levelplay> --layout phone --level 1
         EXPECT "level 1 phone: the jar did not come down in time")
tool_run(levelplay_names_the_step_and_field_of_a_bad_script 2
         COMMAND $<TARGET_FILE:levelplay> --level 1
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/wrong-types.json
         STDERR "levelplay: .*wrong-types.json: step 2: \"moves\" must be a whole number from 1 to 120, not \"5\"")

# A script skips the intro movie as a touch on SKIP the moment it shows: the home screen is
# up 5 s after the launch, where the movie left to play would still be showing (it ends
# after about 12 s).
tool_run(tottermere_script_finds_the_home_screen_past_the_skipped_movie 0
         COMMAND $<TARGET_FILE:tottermere> --headless --seconds 6
                 --home ${CMAKE_CURRENT_BINARY_DIR}/script-skip-home
                 --input ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/touches/play-at-5s.json
         REJECT "no outlet")

# A headless play ends its report with the game time it played (the tools' benchmarks read it).
tool_run(levelplay_tells_the_game_time_it_played 0
         COMMAND $<TARGET_FILE:levelplay> --layout phone --level 1
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/level1-flicks.json
         EXPECT "results: [^\n]*\ngame time: [0-9]+\\.[0-9][0-9] s\n$")

# A headless play neither draws, nor sends anything, nor opens the sound device, so it loads
# none of those libraries: the loader names each library it loads (LD_DEBUG=files), and SDL's,
# libcurl's, libcrypto's, OpenAL's and libsndfile's are not among them. The picture of its end
# loads SDL's (with the sound server's client SDL brings, and its libsndfile), nothing more.
tool_run(levelplay_headless_loads_no_drawing_network_or_sound_library 0
         COMMAND env LD_DEBUG=files $<TARGET_FILE:levelplay> --layout phone --level 1
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/level1-flicks.json
         EXPECT "file=libplist"
         REJECT "file=lib(SDL2|curl|crypto|openal|sndfile)")
tool_run(levelplay_loads_the_drawing_libraries_for_its_picture 0
         COMMAND env LD_DEBUG=files $<TARGET_FILE:levelplay> --layout phone --level 1
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/level1-flicks.json
                 --png ${CMAKE_CURRENT_BINARY_DIR}/level1-libraries.png
         EXPECT "file=libSDL2_ttf"
         REJECT "file=lib(curl|crypto|openal)")

# A run that falls back to headless (here because the video driver is the dummy one) opens no
# sound device, as a run told --headless does: it does not even load OpenAL, where a run in a
# window with OpenAL's ALSA driver would.
tool_run(tottermere_fallen_back_to_headless_opens_no_sound_device 0
         COMMAND env LD_DEBUG=files $<TARGET_FILE:tottermere> --seconds 0.5
                 --home ${CMAKE_CURRENT_BINARY_DIR}/fallback-sound-home
         ENV ALSOFT_DRIVERS=alsa
         EXPECT "tottermere: running headless for 0.5 s; no window: the video driver is the dummy one"
         REJECT "file=libopenal|No audio device|ALSA lib|AL lib")
# A run in a window (SDL's offscreen driver) where no sound device opens, on any machine: OpenAL
# is held to its ALSA driver and ALSA given an empty configuration. It says so in one line and
# plays silent, and neither ALSA's nor OpenAL's own complaints reach stderr.
tool_run(tottermere_in_a_window_without_a_sound_device_says_so_once 0
         COMMAND $<TARGET_FILE:tottermere> --seconds 0.5
                 --home ${CMAKE_CURRENT_BINARY_DIR}/no-sound-device-home
         ENV SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=alsa ALSA_CONFIG_PATH=/dev/null
         STDERR "No audio device: sounds stay silent"
         REJECT "running headless|ALSA lib|AL lib|No audio device.*No audio device")

# A wrong argument is said on stderr with the usage after it; nothing goes to stdout. The
# usage asked for (--help) goes to stdout.
foreach(case "a_wrong_argument|--layout big|unknown layout \"big\""
             "an_unknown_option|--big|unknown option \"--big\"")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 arguments)
  list(GET fields 2 message)
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  tool_run(tottermere_says_${name}_and_its_usage_on_stderr 2
           COMMAND $<TARGET_FILE:tottermere> ${arguments}
           STDERR "^tottermere: ${message}\nusage: tottermere ")
endforeach()
tool_run(tottermere_writes_nothing_to_stdout_after_a_wrong_argument 2
         COMMAND sh -c "exec \"$0\" --no-such-option 2>/dev/null" $<TARGET_FILE:tottermere>
         REJECT ".")
tool_run(tottermere_writes_its_usage_asked_for_to_stdout 0
         COMMAND sh -c "exec \"$0\" --help 2>/dev/null" $<TARGET_FILE:tottermere>
         EXPECT "^usage: tottermere ")

# Inputs that are not regular files are refused with a message, never opened and read.
tool_run(tottermere_refuses_a_fifo_as_its_script 2
         COMMAND $<TARGET_FILE:tottermere> --headless --input ${fifo} FIXTURES tool_runs_fifo
         STDERR "tottermere: .*tool-runs.fifo: cannot be read: a FIFO, not a regular file")
tool_run(tottermere_refuses_dev_zero_as_its_script 2
         COMMAND $<TARGET_FILE:tottermere> --headless --input /dev/zero
         STDERR "tottermere: /dev/zero: cannot be read: a device, not a regular file")
tool_run(tottermere_leaves_a_fifo_of_settings_unread 0
         COMMAND $<TARGET_FILE:tottermere> --headless --seconds 0.5
                 --home ${CMAKE_CURRENT_BINARY_DIR}/fifo-settings-home
         ENV TOTTERMERE_SETTINGS=${fifo} FIXTURES tool_runs_fifo
         STDERR "Cannot read the settings file .*tool-runs.fifo: a FIFO, not a regular file")
tool_run(levelplay_refuses_dev_zero_as_its_script 2
         COMMAND $<TARGET_FILE:levelplay> --level 1 --script /dev/zero
         STDERR "levelplay: Cannot read /dev/zero: a device, not a regular file")
tool_run(levelplay_refuses_a_fifo_as_its_script 2
         COMMAND $<TARGET_FILE:levelplay> --level 1 --script ${fifo} FIXTURES tool_runs_fifo
         STDERR "levelplay: Cannot read .*tool-runs.fifo: a FIFO, not a regular file")
tool_run(levelplay_says_why_a_script_cannot_be_read 2
         COMMAND $<TARGET_FILE:levelplay> --level 1 --script /nonexistent.json
         STDERR "levelplay: Cannot read /nonexistent.json: No such file or directory")
tool_run(levelcheck_refuses_a_fifo_of_summaries 2
         COMMAND $<TARGET_FILE:levelcheck> --summaries ${fifo} FIXTURES tool_runs_fifo
         STDERR "levelcheck: Cannot read .*tool-runs.fifo: a FIFO, not a regular file")
tool_run(levelcheck_refuses_a_folder_of_summaries 2
         COMMAND $<TARGET_FILE:levelcheck> --summaries ${CMAKE_CURRENT_SOURCE_DIR}
         STDERR "levelcheck: Cannot read .*: a folder, not a regular file")
tool_run(levelcheck_refuses_summaries_of_the_wrong_shape 2
         COMMAND $<TARGET_FILE:levelcheck>
                 --summaries ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/levels/checks/wrong-shape.json
         STDERR "levelcheck: .*wrong-shape.json: levels entry 2 \\(level 3 tablet\\): \"rockets\" item 1: \"goesRight\" must be true or false"
         REJECT "layouts checked")
# A levels folder that is not there is one error, before any table.
tool_run(levelcheck_says_once_that_the_levels_folder_is_missing 2
         COMMAND $<TARGET_FILE:levelcheck> --levels /nonexistent
         STDERR "^levelcheck: --levels /nonexistent: No such file or directory\n\nusage: levelcheck"
         REJECT "layouts checked")
# A levels folder without a phone folder (the checker's tablet fixtures): one error for the
# layout.
tool_run(levelcheck_says_once_that_a_layouts_folder_is_missing 1
         COMMAND $<TARGET_FILE:levelcheck> --levels ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/levels/checks/tablet
                 --summaries ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/levels/checks/summaries.json
                 --layout phone
         STDERR "^levelcheck: no phone levels: .*checks/tablet/phone: No such file or directory\n$"
         EXPECT "116 layouts checked, 116 failed")

# The game's own arguments: a home or a picture with no name and a run of 1e308 seconds. (The
# shell passes the empty name, which a list of arguments here would drop.)
foreach(case "home|--home|needs a folder, not an empty name"
             "picture|--snapshot|needs a file name, not an empty one")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 option)
  list(GET fields 2 message)
  tool_run(tottermere_refuses_a_${name}_without_a_name 2
           COMMAND sh -c "exec \"$0\" $1 ''" $<TARGET_FILE:tottermere> ${option}
           STDERR "^tottermere: ${option} ${message}\n$")
endforeach()
tool_run(tottermere_refuses_a_run_of_1e308_seconds 2
         COMMAND $<TARGET_FILE:tottermere> --headless --seconds 1e308
         STDERR "tottermere: --seconds needs a number of seconds from 0 to 86400, not \"1e308\"")
tool_run(levelplay_refuses_a_home_without_a_name 2
         COMMAND sh -c "exec \"$0\" --level 1 --home ''" $<TARGET_FILE:levelplay>
         STDERR "levelplay: --home needs a folder, not an empty name")
tool_run(levelplay_refuses_a_home_that_is_a_file 2
         COMMAND $<TARGET_FILE:levelplay> --level 1 --home ${CMAKE_CURRENT_SOURCE_DIR}/CMakeLists.txt
         STDERR "levelplay: --home .*CMakeLists.txt: not a folder")

# Pictures: never written over a device, and a write that fails is said and has its status.
tool_run(tottermere_refuses_to_write_a_picture_over_a_device 2
         COMMAND $<TARGET_FILE:tottermere> --headless --snapshot /dev/full
         STDERR "tottermere: --snapshot /dev/full: a device, not a regular file")
tool_run(levelview_refuses_to_write_a_picture_over_a_device 2
         COMMAND $<TARGET_FILE:levelview> --level 1 --png /dev/full
         STDERR "levelview: --png /dev/full: a device, not a regular file")
tool_run(levelplay_refuses_to_write_a_picture_over_a_device 2
         COMMAND $<TARGET_FILE:levelplay> --level 1 --png /dev/full
         STDERR "levelplay: --png /dev/full: a device, not a regular file")
tool_run(artsheet_refuses_to_write_a_picture_over_a_device 2
         COMMAND $<TARGET_FILE:artsheet> --only Buckup --png /dev/full
         STDERR "^artsheet: --png /dev/full: a device, not a regular file\n\nusage: artsheet")
tool_run(levelview_says_a_picture_did_not_fit_on_the_disk 1
         COMMAND ${full_disk} $<TARGET_FILE:levelview> --layout phone --level 1
                 --png ${CMAKE_CURRENT_BINARY_DIR}/full-disk/levelview.png
         STDERR "levelview: cannot write .*levelview.png: File too large" REJECT "wrote")
tool_run(levelplay_says_a_picture_did_not_fit_on_the_disk 5
         COMMAND ${full_disk} $<TARGET_FILE:levelplay> --layout phone --level 1
                 --png ${CMAKE_CURRENT_BINARY_DIR}/full-disk/levelplay.png
         STDERR "levelplay: cannot write .*levelplay.png: File too large" REJECT "wrote")
tool_run(artsheet_says_a_picture_did_not_fit_on_the_disk 1
         COMMAND ${full_disk} $<TARGET_FILE:artsheet> --only Buckup
                 --png ${CMAKE_CURRENT_BINARY_DIR}/full-disk/artsheet.png
         STDERR "artsheet: cannot write .*artsheet.png: File too large" REJECT "sprite sheets in")
tool_run(tottermere_says_a_picture_did_not_fit_on_the_disk 1
         COMMAND ${full_disk} $<TARGET_FILE:tottermere> --headless --seconds 0.5
                 --home ${CMAKE_CURRENT_BINARY_DIR}/full-disk/home
                 --snapshot ${CMAKE_CURRENT_BINARY_DIR}/full-disk/tottermere.png
         STDERR "tottermere: cannot write .*tottermere.png: File too large"
         REJECT "wrote .*tottermere.png")

# Pictures the run could not take as asked: one past the run's end, and one whose name says
# it is not a PNG. Both are refused before the launch.
tool_run(tottermere_refuses_a_picture_after_the_run_ends 2
         COMMAND $<TARGET_FILE:tottermere> --headless --seconds 1
                 --snapshot ${CMAKE_CURRENT_BINARY_DIR}/late/x.png --snapshot-at 5
         STDERR "^tottermere: --snapshot-at 5 comes after the run ends \\(--seconds 1\\)\n$")
# A script's steps past the run's end are said before the launch, after the line that says
# how the game runs (a step at the very end runs); a script none of whose steps can run is
# refused as such a picture is.
foreach(case
        "every_step_past|2|10|${PROJECT_SOURCE_DIR}/examples/journey-tablet.json|^tottermere: --input [^\n]*/journey-tablet.json: every step comes after the run ends \\(--seconds 10\\): the first is at 21 s\n$"
        "one_step_past|0|1|${CMAKE_CURRENT_SOURCE_DIR}/fixtures/touches/taps-at-0.5-1-and-5s.json|^tottermere: running headless for 1 s\ntottermere: --input [^\n]*/taps-at-0.5-1-and-5s.json: 1 of its 3 steps comes after the run ends \\(--seconds 1\\) and does not run\n")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 status)
  list(GET fields 2 seconds)
  list(GET fields 3 script)
  list(GET fields 4 said)
  tool_run(tottermere_says_a_script_with_${name} ${status}
           COMMAND sh -c "exec \"$0\" \"$@\" 2>&1" $<TARGET_FILE:tottermere> --headless
                   --seconds ${seconds} --input ${script}
                   --home ${CMAKE_CURRENT_BINARY_DIR}/script-${name}-home
           EXPECT "${said}" REJECT "no outlet")
endforeach()
tool_run(tottermere_refuses_a_picture_named_jpg 2
         COMMAND $<TARGET_FILE:tottermere> --headless --seconds 1
                 --snapshot ${CMAKE_CURRENT_BINARY_DIR}/named/out.jpg
         STDERR "^tottermere: --snapshot .*out.jpg: the picture is written as PNG; name the file .png\n$")
# A picture at the run's very end is taken.
tool_run(tottermere_takes_a_picture_at_the_run_end 0
         COMMAND $<TARGET_FILE:tottermere> --headless --seconds 0.5
                 --home ${CMAKE_CURRENT_BINARY_DIR}/picture-at-end-home
                 --snapshot ${CMAKE_CURRENT_BINARY_DIR}/picture-at-end/x.png --snapshot-at 0.5
         EXPECT "wrote [^\n]*x-0.5.png\n")

# A run says first, before the launch's log, that it runs headless; an unset social session
# is logged as the expected state before the client's own error line.
tool_run(tottermere_says_first_that_it_runs_headless 0
         COMMAND sh -c "exec \"$0\" \"$@\" 2>&1" $<TARGET_FILE:tottermere> --headless --seconds 0.5
                 --home ${CMAKE_CURRENT_BINARY_DIR}/headless-first-home
         EXPECT "^tottermere: running headless for 0.5 s\n.*Ostrana application ID is not set: the social session is off, as expected without a service[^\n]*\n.*Ostrana Error:  Session activation failed - The application ID is unset")
# Without --seconds a headless run lasts until what it was asked for has happened: here the
# shop over the home screen, past the skipped movie (about 5 s).
tool_run(tottermere_runs_headless_until_the_shop_has_opened 0
         COMMAND sh -c "exec \"$0\" \"$@\" 2>&1" $<TARGET_FILE:tottermere> --headless --open shop
                 --layout phone --home ${CMAKE_CURRENT_BINARY_DIR}/until-shop-home
         EXPECT "^tottermere: running headless until the home screen shows and the shop has opened over it\n.*tottermere: opened the shop over the home screen\n.*tottermere: the run ended after [0-9]+\\.[0-9] s\n")
# Its last line says how long it ran: after the picture written at its end and after the
# game's own closing lines in the log.
tool_run(tottermere_says_last_how_long_it_ran 0
         COMMAND sh -c "exec \"$0\" \"$@\" 2>&1" $<TARGET_FILE:tottermere> --headless --open shop
                 --layout phone --home ${CMAKE_CURRENT_BINARY_DIR}/last-line-home
                 --snapshot ${CMAKE_CURRENT_BINARY_DIR}/last-line/shop.png
         EXPECT "wrote [^\n]*shop.png\n(.*\n)?tottermere: the run ended after [0-9]+\\.[0-9] s\n$")
# ... and, with a script on its own clock, until its last touch is over.
tool_run(tottermere_runs_headless_until_the_script_is_over 0
         COMMAND $<TARGET_FILE:tottermere> --headless
                 --home ${CMAKE_CURRENT_BINARY_DIR}/until-script-home
                 --input ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/touches/play-at-5s.json
         EXPECT "^tottermere: running headless until the home screen shows and the script's last touch \\(5.05 s\\) is over\n.*tottermere: the run ended after 6\\.[0-9] s\n"
         REJECT "no outlet")

# Without a service the client's two error lines, its session's activation and its tab
# overlay at the home screen, come after the line that says they are expected, and no error
# line comes before it.
tool_run(tottermere_says_the_social_errors_are_expected_before_they_come 0
         COMMAND sh -c "exec \"$0\" \"$@\" 2>&1" $<TARGET_FILE:tottermere> --headless
                 --home ${CMAKE_CURRENT_BINARY_DIR}/expected-errors-home
                 --input ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/touches/play-at-5s.json
         EXPECT "as expected without a service \\(the client reports it as errors next: its session's activation, and its tab overlay when the home screen shows\\)\n(.*\n)?[^\n]*Ostrana Error:  Session activation failed - The application ID is unset\n(.*\n)?[^\n]*Ostrana Error:  Unable to show Ostrana tab overlay - The application ID is unset\n(.*\n)?tottermere: the run ended after"
         REJECT "[Ee]rror[^\n]*\n(.*\n)?[^\n]*as expected without a service|ALSA lib|AL lib")

# Arguments beyond what a script can hold, and steps the game's own scripts would refuse.
tool_run(levelsolve_refuses_an_interval_beyond_a_script 2
         COMMAND $<TARGET_FILE:levelsolve> --layout phone --level 3 --interval 1000000
         STDERR "levelsolve: --interval takes a whole number from 10 to 36000, not \"1000000\"")
tool_run(levelsolve_refuses_actions_that_would_come_after_a_script_ends 2
         COMMAND $<TARGET_FILE:levelsolve> --layout phone --level 3 --first-tick 36000
         STDERR "levelsolve: the last of 8 actions would come at tick 36630, past the end of a script \\(tick 36000\\)")
# A step that names an element the level lacks could never touch anything: refused before the
# play, not skipped into "the jar did not come down in time".
tool_run(levelplay_refuses_a_flick_of_an_element_the_level_lacks 2
         COMMAND $<TARGET_FILE:levelplay> --level 1
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/missing-element.json
         STDERR "levelplay: .*missing-element.json: step 2: level 1 tablet has no element 99 \\(its elements are 1 to [0-9]+\\)\n$"
         REJECT "did not come down")
tool_run(levelplay_refuses_an_unknown_step_key 2
         COMMAND $<TARGET_FILE:levelplay> --level 1
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/unknown-key.json
         STDERR "levelplay: .*unknown-key.json: step 2: unknown key \"dy\"")

# Level files that break the format's structure or carry a field the format does not list.
tool_run(levelplay_refuses_a_teleport_entry_without_its_exit 4
         COMMAND $<TARGET_FILE:levelplay> --levels ${hostile_levels} --level 6
         STDERR "element 3 \\(teleportEntry\\): no teleport exit right before it")
tool_run(levelview_refuses_a_level_of_two_jars 1
         COMMAND $<TARGET_FILE:levelview> --levels ${hostile_levels} --level 7 --png x.png
         STDERR "element 4 \\(jar\\): a second jar; a level has one")
tool_run(levelcheck_refuses_a_jar_level_without_a_jar 1
         COMMAND $<TARGET_FILE:levelcheck> --levels ${hostile_levels} --layout tablet --level 8
         EXPECT "FAIL.*level-008.json: no jar; levels 1 to 96 have one")
tool_run(levelplay_refuses_a_field_no_block_takes 4
         COMMAND $<TARGET_FILE:levelplay> --levels ${hostile_levels} --level 9
         STDERR "element 2 \\(block\\): the unknown field \"color\"; a block takes no such field")

# What levelplay reports: a lost level's attempt as it ended (level 34 spills six times
# before the jar breaks), and a win's praise by its name.
tool_run(levelplay_reports_the_lost_attempt_not_the_restarted_one 1
         COMMAND $<TARGET_FILE:levelplay> --layout tablet --level 34 --events
         EXPECT "level 34 tablet: lost: hit too hard, 0 half stars, [1-9][0-9]* s of play, .*spill penalty [1-9]")
tool_run(levelplay_names_the_praise 0
         COMMAND $<TARGET_FILE:levelplay> --layout phone --level 1
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/level1-flicks.json
         EXPECT "results: 6 half stars, score [0-9]+, [0-9]+ shells paid, praise (Amazing|Excellent|Awesome)\n"
         REJECT "\\.png\n")

# A trip to the background stands the level still: no tick, step or second of play while
# away, and the rockets of level 36 then launch one by one and the recorded solution still
# wins.
tool_run(levelplay_a_level_stands_still_while_the_game_is_away 0
         COMMAND $<TARGET_FILE:levelplay> --layout tablet --level 36 --events --away 200 15
                 --script ${PROJECT_SOURCE_DIR}/bundle/levels/tablet/level-036.json
         EXPECT "tick 200 background seconds=15\ntick 200 foreground ticks=0 steps=0 clock=0\n.*rocket-launch element 18 .*rocket-launch element 19 .*level 36 tablet: won")
tool_run(levelplay_a_reward_countdown_waits_while_the_game_is_away 1
         COMMAND $<TARGET_FILE:levelplay> --layout tablet --level 97 --events --away 400 30
         EXPECT "tick 400 foreground ticks=0 steps=0 clock=0 countdown=0\ntick 1368 level-complete")
tool_run(levelplay_sends_the_game_away_only_headless 2
         COMMAND $<TARGET_FILE:levelplay> --level 36 --window --away 200 15
         STDERR "levelplay: --away plays headless; in a window the B key sends the game away")

# The help says what every option does.
tool_run(levelcheck_help_explains_every_option 0 COMMAND $<TARGET_FILE:levelcheck> --help
         EXPECT "--require-physical final\\|all\\|none\n +whose.*--bullets on\\|off +build.*--summaries FILE +the summaries.*--levels DIR +read.*--failures-only +print only.*--single-actions +also play every single action.*--jobs N +processes")
tool_run(levelview_help_gives_the_default_seconds_and_says_there_is_no_scenery 0
         COMMAND $<TARGET_FILE:levelview> --help
         EXPECT "without the pack's scenery.*--seconds S +let the level settle S seconds \\(0 to 600; 0, the default")

# The draft maker: levels out of range, and damaged files, are one line each, never a traceback.
set(leveldraft ${PROJECT_SOURCE_DIR}/tools/leveldraft/leveldraft.py)
set(damaged_levels ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/levels/damaged)
foreach(level -1 0 117)
  tool_run(leveldraft_refuses_level_${level} 2 COMMAND python3 ${leveldraft} --level ${level}
           STDERR "leveldraft: error: argument --level: ${level}: there are levels 1 to 116")
endforeach()
# A final level file asked for by its number is named and left as it is.
tool_run(leveldraft_says_a_final_level_file_is_left_alone 0
         COMMAND python3 ${leveldraft} --levels ${PROJECT_SOURCE_DIR}/tests/fixtures/levels/checks
                 --level 4 --layout phone
         EXPECT "^leveldraft: .*phone/level-004.json is final \\(\"draft\" is not true\\): left as it is\n$")
tool_run(leveldraft_says_a_level_file_is_damaged 1
         COMMAND python3 ${leveldraft} --levels ${damaged_levels} --level 5 --layout tablet
         STDERR "^leveldraft: the level file .*level-005.json is not JSON: [^\n]*\n$")
tool_run(leveldraft_says_the_summaries_are_damaged 2
         COMMAND python3 ${leveldraft} --summaries ${damaged_levels}/summaries-cut.json
         STDERR "^leveldraft: the summary file .*summaries-cut.json is not JSON: [^\n]*\n$")
tool_run(leveldraft_refuses_summaries_that_are_no_file 2
         COMMAND python3 ${leveldraft} --summaries /dev/zero
         STDERR "leveldraft: cannot read the summary file /dev/zero: not a regular file")

# A picture whose last write a kill cut short left its temporary file beside it: the next run
# asked for the same picture removes it before it writes (levelview's --png, the game's
# --snapshot and --snapshot-at pictures). Such a file carries the program's mark; the user's
# files stay, another picture's temporary file, a backup of the picture and a file named as
# the temporary files of earlier versions were.
set(cut_pictures ${CMAKE_CURRENT_BINARY_DIR}/cut-pictures)
add_test(NAME tools_remove_the_temporary_files_of_cut_pictures
         COMMAND sh -c "rm -rf \"$2\" && mkdir -p \"$2\" && cd \"$2\" && \
                          echo cut >.level.png.tottermere-partial-Ab12Cd && \
                          echo cut >.game.png.tottermere-partial-q9Z0aa && \
                          echo cut >.game-0.5.png.tottermere-partial-Zz0000 && \
                          echo kept >.other.png.tottermere-partial-Ab12Cd && \
                          echo kept >.level.png.backup && echo kept >.game.png.q9Z0aa && \
                          \"$0\" --layout phone --level 1 --png level.png >/dev/null && \
                          \"$1\" --headless --seconds 1 --home home --snapshot game.png \
                                 --snapshot-at 0.5 >/dev/null 2>&1 && \
                          test ! -e .level.png.tottermere-partial-Ab12Cd && \
                          test ! -e .game.png.tottermere-partial-q9Z0aa && \
                          test ! -e .game-0.5.png.tottermere-partial-Zz0000 && \
                          test -e .other.png.tottermere-partial-Ab12Cd && \
                          test -e .level.png.backup && test -e .game.png.q9Z0aa && \
                          test -s level.png && test -s game.png"
                 $<TARGET_FILE:levelview> $<TARGET_FILE:tottermere> ${cut_pictures})
set_tests_properties(tools_remove_the_temporary_files_of_cut_pictures
                     PROPERTIES ENVIRONMENT "ALSOFT_DRIVERS=null;SDL_VIDEODRIVER=dummy")

# The game and levelplay without their bundle say so and stop, rather than run a screen of
# placeholders. (Each run has a home of its own, as every run that may run beside another.)
tool_run(tottermere_says_its_bundle_is_missing 1
         COMMAND $<TARGET_FILE:tottermere> --headless --seconds 0.5
                 --home ${CMAKE_CURRENT_BINARY_DIR}/no-bundle-home
         ENV TOTTERMERE_BUNDLE=/nonexistent/bundle
         STDERR "^tottermere: no bundle at /nonexistent/bundle \\(TOTTERMERE_BUNDLE\\): No such file or directory\n$"
         REJECT "running headless")
tool_run(tottermere_says_a_folder_without_interface_files_is_no_bundle 1
         COMMAND $<TARGET_FILE:tottermere> --headless --seconds 0.5
                 --home ${CMAKE_CURRENT_BINARY_DIR}/no-interface-files-home
         ENV TOTTERMERE_BUNDLE=${CMAKE_CURRENT_SOURCE_DIR}/tools
         STDERR "tottermere: no bundle at .*/tools \\(TOTTERMERE_BUNDLE\\): the folder holds no interface files"
         REJECT "running headless")
tool_run(levelplay_says_its_bundle_is_missing 4
         COMMAND $<TARGET_FILE:levelplay> --layout phone --level 1
         ENV TOTTERMERE_BUNDLE=/nonexistent/bundle
         STDERR "^levelplay: no bundle at /nonexistent/bundle \\(TOTTERMERE_BUNDLE\\): No such file or directory\n$")

# artsheet's arguments: each wrong one is one line before the usage, with status 2, before the
# art is read or anything drawn (so the run without a bundle still names the argument).
foreach(case
        "columns_of_a_billion|--columns|1000000000|--columns takes a whole number from 1 to 100, not \"1000000000\""
        "columns_0|--columns|0|--columns takes a whole number from 1 to 100, not \"0\""
        "columns_-1|--columns|-1|--columns takes a whole number from 1 to 100, not \"-1\""
        "columns_x|--columns|x|--columns takes a whole number from 1 to 100, not \"x\""
        "tile_of_100000|--tile|100000|--tile takes a number from 32 to 1024, not \"100000\""
        "tile_0|--tile|0|--tile takes a number from 32 to 1024, not \"0\""
        "tile_-1|--tile|-1|--tile takes a number from 32 to 1024, not \"-1\""
        "tile_nan|--tile|nan|--tile needs a number, not \"nan\""
        "png_a_device|--png|/dev/full|--png /dev/full: a device, not a regular file"
        "png_a_folder|--png|/|--png /: a folder, not a regular file")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 option)
  list(GET fields 2 value)
  list(GET fields 3 message)
  string(REPLACE "(" "\\(" message "${message}")
  string(REPLACE ")" "\\)" message "${message}")
  tool_run(artsheet_refuses_${name} 2
           COMMAND $<TARGET_FILE:artsheet> --png ${CMAKE_CURRENT_BINARY_DIR}/artsheet-refused.png
                   ${option} ${value}
           ENV TOTTERMERE_BUNDLE=/nonexistent/bundle
           STDERR "^artsheet: ${message}\n\nusage: artsheet")
endforeach()
tool_run(artsheet_refuses_a_sheet_too_wide 2
         COMMAND $<TARGET_FILE:artsheet> --png x.png --columns 100 --tile 1024
         STDERR "^artsheet: --columns 100 and --tile 1024 make a sheet 102400 pixels wide; at most 32768\n")
tool_run(artsheet_refuses_a_sheet_too_tall_before_drawing_it 2
         COMMAND $<TARGET_FILE:artsheet> --png ${CMAKE_CURRENT_BINARY_DIR}/artsheet-tall.png
                 --columns 1 --tile 1024
         STDERR "^artsheet: the sheet would be 1024 x [0-9]+ pixels, more than 32768 a side")
tool_run(artsheet_asks_where_to 2 COMMAND $<TARGET_FILE:artsheet> --only Buckup
         STDERR "^artsheet: where to\\? --png FILE is missing\n")

# ostrana-service's arguments: the same, before certificates are made or anything served.
set(service_home ${CMAKE_CURRENT_BINARY_DIR}/service-arguments)
foreach(case
        "port_x|--port|x|--port takes a whole number from 0 to 65535, not \"x\""
        "port_70000|--port|70000|--port takes a whole number from 0 to 65535, not \"70000\""
        "fail_rate_2|--fail-rate|2|--fail-rate takes a number from 0 to 1, not \"2\""
        "fail_rate_nan|--fail-rate|nan|--fail-rate needs a number, not \"nan\""
        "fail_seed_-1|--fail-seed|-1|--fail-seed takes a whole number from 0 to 4294967295, not \"-1\""
        "fail_seed_after_a_space|--fail-seed| 5|--fail-seed takes a whole number from 0 to 4294967295, not \" 5\""
        "fail_seed_after_a_plus|--fail-seed|+5|--fail-seed takes a whole number from 0 to 4294967295, not \"\\+5\""
        "fail_seed_after_a_tab|--fail-seed|\t5|--fail-seed takes a whole number from 0 to 4294967295, not \"\t5\""
        "seconds_1e308|--seconds|1e308|--seconds takes a number from 0.001 to 86400, not \"1e308\""
        "seconds_0|--seconds|0|--seconds takes a number from 0.001 to 86400, not \"0\""
        "missing_fixtures|--fixtures|/nonexistent|--fixtures /nonexistent: No such file or directory"
        "a_folder_as_record|--record|/|--record /: a folder, not a regular file"
        "a_record_in_no_folder|--record|/nonexistent/requests.jsonl|--record /nonexistent/requests.jsonl: /nonexistent is no folder"
        "a_device_as_certificates|--certificates|/dev/null|--certificates /dev/null: a device, not a folder"
        "a_file_as_certificates|--certificates|${CMAKE_CURRENT_SOURCE_DIR}/tools/runs.cmake|--certificates [^\n]*/runs.cmake: a file, not a folder"
        "dev_zero_as_script|--script|/dev/zero|--script /dev/zero: cannot be read: a device, not a regular file"
        "a_script_that_is_no_array|--script|${CMAKE_CURRENT_SOURCE_DIR}/tools/runs.cmake|--script .*runs.cmake: not a JSON array")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 option)
  list(GET fields 2 value)
  list(GET fields 3 message)
  tool_run(ostrana_service_refuses_${name} 2
           COMMAND $<TARGET_FILE:ostrana-service> --certificates ${service_home}/certificates
                   ${option} ${value}
           STDERR "^ostrana-service: ${message}\n\nusage: ostrana-service" REJECT "listening")
endforeach()
tool_run(ostrana_service_refuses_a_fifo_as_its_script 2
         COMMAND $<TARGET_FILE:ostrana-service> --script ${fifo} FIXTURES tool_runs_fifo
         STDERR "^ostrana-service: --script .*tool-runs.fifo: cannot be read: a FIFO, not a regular file\n")
tool_run(ostrana_service_refuses_a_link_as_its_record 2
         COMMAND $<TARGET_FILE:ostrana-service> --record /dev/stdout
         STDERR "^ostrana-service: --record /dev/stdout: a symbolic link, not a regular file\n")

# leveldraft: an empty --levels or --summaries is refused, not read as the repository's.
tool_run(leveldraft_refuses_levels_without_a_name 2
         COMMAND sh -c "exec python3 \"$0\" --levels '' --level 5" ${leveldraft}
         STDERR "leveldraft: error: argument --levels: needs a folder, not an empty name")
tool_run(leveldraft_refuses_summaries_without_a_name 2
         COMMAND sh -c "exec python3 \"$0\" --summaries '' --level 5" ${leveldraft}
         STDERR "leveldraft: error: argument --summaries: needs a file name, not an empty one")
# A draft whose level file is a link: the draft replaces the link, and the file it pointed at
# keeps its bytes.
set(draft_link ${CMAKE_CURRENT_BINARY_DIR}/leveldraft-link)
add_test(NAME leveldraft_replaces_a_link_rather_than_writing_through_it
         COMMAND sh -c "rm -rf \"$1\" && mkdir -p \"$1/tablet\" && \
                          echo '{\"level\": 5, \"layout\": \"tablet\", \"draft\": true, \"elements\": []}' >\"$1/elsewhere.json\" && \
                          cp \"$1/elsewhere.json\" \"$1/before.json\" && \
                          ln -s ../elsewhere.json \"$1/tablet/level-005.json\" && \
                          python3 \"$0\" --levels \"$1\" --level 5 --layout tablet && \
                          test ! -L \"$1/tablet/level-005.json\" && \
                          grep -q '\"level\": 5' \"$1/tablet/level-005.json\" && \
                          cmp \"$1/elsewhere.json\" \"$1/before.json\""
                 ${leveldraft} ${draft_link})

# Arguments and paths the tools refuse before any work: status 2, one line naming the
# argument, then the usage; nothing is written, and what stood at a path stays as it was (a
# FIFO, a folder, a device). The device is /dev/null, which nothing here may replace: the
# movie maker's runs name an ffmpeg that is not there, so even a maker that took the device
# for its movie would stop before it wrote one.
set(refused_paths ${CMAKE_CURRENT_BINARY_DIR}/tool-runs-paths)
add_test(NAME tool_runs_make_paths
         COMMAND sh -c "rm -rf \"$0\" && mkdir -p \"$0/folder\" \"$0/sounds\" && \
                          mkfifo \"$0/fifo\" \"$0/sounds/Click.caf\" && \
                          mkdir -p \"$0/movie-out/folder\" && mkfifo \"$0/movie-out/fifo\" && \
                          echo a file >\"$0/afile\" && ln -s nowhere \"$0/gone\" && \
                          ln -s /nonexistent/tottermere-sounds \"$0/nowhere\" && \
                          mkfifo \"$0/shot-1.png\" && mkdir \"$0/shot-2.png\" && \
                          mkdir \"$0/documents-a-file\" \"$0/preferences-a-file\" && \
                          echo a file >\"$0/documents-a-file/Documents\" && \
                          echo a file >\"$0/preferences-a-file/Preferences\" && \
                          mkdir -p \"$0/ro-home\" \"$0/ro-documents/Documents\" && \
                          (test \"$(id -u)\" != 0 || chown 65534:65534 \"$0/ro-documents\") && \
                          chmod 555 \"$0/ro-home\" \"$0/ro-documents/Documents\" && \
                          mkdir \"$0/cut\" && \
                          echo cut >\"$0/cut/.o.png.tottermere-partial-Ab12Cd\" && \
                          echo cut >\"$0/cut/.o.mp4.tottermere-partial-Ab12Cd\" && \
                          echo kept >\"$0/cut/.o.png.backup\" && \
                          echo kept >\"$0/cut/.o.mp4.backup\" && \
                          cp -a \"$0/cut\" \"$0/cut-levelplay\" && \
                          cp -a \"$0/cut\" \"$0/cut-levelview\" && \
                          cp -a \"$0/cut\" \"$0/cut-artsheet\" && \
                          cp -a \"$0/cut\" \"$0/cut-moviemaker\" && \
                          cp -a \"$0/cut\" \"$0/cut-moviemaker-taken\" && \
                          cp -a \"$0/cut\" \"$0/cut-tottermere\" && \
                          mkdir \"$0/open-home\" \"$0/open-without-home\" && \
                          chmod 1777 \"$0/open-home\" \"$0/open-without-home\" && \
                          mkdir -p \"$0/unreadable-progress/Documents\" \
                                   \"$0/fifo-defaults/Preferences\" \
                                   \"$0/damaged-game-center/Preferences\" \
                                   \"$0/cut-save/Documents\" && \
                          echo not a property list \
                               >\"$0/unreadable-progress/Documents/Tottermere.plist\" && \
                          mkfifo \"$0/fifo-defaults/Preferences/tottermere.plist\" && \
                          echo '<plist><dict><key>x</key></plist' \
                               >\"$0/damaged-game-center/Preferences/GameCenter.plist\" && \
                          echo cut >\"$0/cut-save/Documents/.JarRoom0.plist.tottermere-partial-Ab12Cd\" && \
                          mkdir \"$0/levelplay-homes\" \"$0/solve-unread\" \"$0/solve-no-tmp\" && \
                          cp -a \"$0/afile\" \"$0/gone\" \"$0/documents-a-file\" \
                                \"$0/preferences-a-file\" \"$0/ro-home\" \"$0/ro-documents\" \
                                \"$0/levelplay-homes/\" && \
                          cp -a \"$0/preferences-a-file\" \"$0/left-preferences-home\""
                 ${refused_paths})
set_tests_properties(tool_runs_make_paths PROPERTIES FIXTURES_SETUP tool_runs_paths)
set(no_ffmpeg --ffmpeg /nonexistent/ffmpeg)
set(a_recipe ${PROJECT_SOURCE_DIR}/art/sounds/Click.json)
# Folders a user may not write in: "ro" and the phone folder of a copy of the solver's levels
# (mode 555), beside "open" and "ca-is-a-folder" (where the authority's certificate would go
# stands a folder), where anyone may, and a record file no one may append to; a file and a
# link that leads nowhere; a second recipe named as the first, and a recipe that is no JSON.
# They are made afresh for each ctest run (a folder of mode 555 is opened for writing first,
# so that a user who is not root can remove it).
set(read_only_paths ${CMAKE_CURRENT_BINARY_DIR}/tool-runs-read-only)
add_test(NAME tool_runs_make_read_only_paths
         COMMAND sh -c "(chmod -R u+w \"$0\" 2>/dev/null || true) && rm -rf \"$0\" && \
                          mkdir -p \"$0/ro\" \"$0/open\" \"$0/other\" \"$0/ca-is-a-folder/ca.pem\" && \
                          echo a file >\"$0/afile\" && ln -s nowhere \"$0/gone\" && \
                          cp \"$1\" \"$0/other/\" && \
                          mkdir \"$0/wrong\" && echo not JSON >\"$0/wrong/Wrong.json\" && \
                          cp -R \"$2\" \"$0/ro-levels\" && echo >\"$0/read-only.jsonl\" && \
                          chmod 555 \"$0/ro\" \"$0/ro-levels/phone\" && chmod 444 \"$0/read-only.jsonl\" && \
                          chmod 1777 \"$0/open\" \"$0/ca-is-a-folder\""
                 ${read_only_paths} ${a_recipe} ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/levels/solver)
set_tests_properties(tool_runs_make_read_only_paths PROPERTIES FIXTURES_SETUP tool_runs_read_only)
# Runs a command as a user without rights here (tools/without-rights.sh).
set(without_rights sh ${CMAKE_CURRENT_SOURCE_DIR}/tools/without-rights.sh)

# tool_refuses(TOOL NAME LINE ARGS args... [KEEPS path...] [ABSENT path...] [WITHOUT_RIGHTS]):
# LINE is the regular expression of the one line the tool says before its usage;
# WITHOUT_RIGHTS runs the tool as a user without rights here.
function(tool_refuses tool name line)
  cmake_parse_arguments(REFUSED "WITHOUT_RIGHTS" "" "ARGS;KEEPS;ABSENT" ${ARGN})
  string(REPLACE "-" "_" program "${tool}")
  set(extra)
  if(REFUSED_KEEPS)
    list(APPEND extra KEEPS ${REFUSED_KEEPS})
  endif()
  if(REFUSED_ABSENT)
    list(APPEND extra ABSENT ${REFUSED_ABSENT})
  endif()
  set(command $<TARGET_FILE:${tool}>)
  if(REFUSED_WITHOUT_RIGHTS)
    set(command ${without_rights} ${command})
  endif()
  tool_run(${program}_refuses_${name} 2 COMMAND ${command} ${REFUSED_ARGS}
           STDERR "^${tool}: ${line}\n\nusage: ${tool}" ${extra}
           FIXTURES tool_runs_paths tool_runs_read_only)
endfunction()

set(p ${refused_paths})
# The movie's folder is one of their own, which no other run writes in while they run: nothing
# may stand beside the out afterwards that was not there before.
set(movie_out ${p}/movie-out)
tool_refuses(moviemaker an_out_that_is_a_fifo "--out [^\n]*/fifo: a FIFO, not a regular file"
             ARGS ${no_ffmpeg} --layout tablet --out ${movie_out}/fifo
             KEEPS ${movie_out}/fifo ${movie_out})
tool_refuses(moviemaker an_out_that_is_a_folder "--out [^\n]*/folder: a folder, not a regular file"
             ARGS ${no_ffmpeg} --layout tablet --out ${movie_out}/folder
             KEEPS ${movie_out}/folder ${movie_out})
tool_refuses(moviemaker an_out_that_is_a_device "--out /dev/null: a device, not a regular file"
             ARGS ${no_ffmpeg} --layout tablet --out /dev/null KEEPS /dev/null)
tool_refuses(moviemaker fps_7 "--fps 7: the picture rate must divide 60 \\(30, 20, 15, ...\\)"
             ARGS ${no_ffmpeg} --layout tablet --out ${p}/m.mp4 --fps 7 ABSENT ${p}/m.mp4)
tool_refuses(moviemaker fps_0 "--fps takes a whole number from 1 to 60, not \"0\""
             ARGS ${no_ffmpeg} --layout tablet --out ${p}/m.mp4 --fps 0 ABSENT ${p}/m.mp4)
tool_refuses(moviemaker fps_nan "--fps takes a whole number from 1 to 60, not \"nan\""
             ARGS ${no_ffmpeg} --layout tablet --out ${p}/m.mp4 --fps nan ABSENT ${p}/m.mp4)
tool_refuses(moviemaker the_tall_phone "--layout tallphone: the movie is made for the tablet and the phone[^\n]*"
             ARGS ${no_ffmpeg} --layout tallphone --out ${p}/m.mp4 ABSENT ${p}/m.mp4)
tool_refuses(moviemaker quality_nan "--quality takes a whole number from 1 to 51, not \"nan\""
             ARGS ${no_ffmpeg} --layout tablet --out ${p}/m.mp4 --quality nan ABSENT ${p}/m.mp4)
tool_refuses(moviemaker quality_0 "--quality takes a whole number from 1 to 51, not \"0\""
             ARGS ${no_ffmpeg} --layout tablet --out ${p}/m.mp4 --quality 0 ABSENT ${p}/m.mp4)
tool_refuses(moviemaker longest_nan "--longest needs a number, not \"nan\""
             ARGS ${no_ffmpeg} --layout tablet --out ${p}/m.mp4 --longest nan ABSENT ${p}/m.mp4)
tool_refuses(moviemaker longest_-1 "--longest takes a number from 0.1 to 600, not \"-1\""
             ARGS ${no_ffmpeg} --layout tablet --out ${p}/m.mp4 --longest -1 ABSENT ${p}/m.mp4)
tool_refuses(moviemaker level_97 "--level 97: there are levels 1 to 96"
             ARGS ${no_ffmpeg} --layout tablet --out ${p}/m.mp4 --level 97 ABSENT ${p}/m.mp4)
tool_refuses(moviemaker an_unknown_option "unknown option \"--big\""
             ARGS ${no_ffmpeg} --layout tablet --out ${p}/m.mp4 --big ABSENT ${p}/m.mp4)
tool_refuses(moviemaker an_out_without_a_name "--out needs a value"
             ARGS ${no_ffmpeg} --layout tablet --out)
tool_refuses(moviemaker a_run_without_an_out "where to\\? --out FILE is missing"
             ARGS ${no_ffmpeg} --layout phone)
tool_refuses(soundsynth a_recipe_that_is_a_folder "[^\n]*/folder: cannot be read: a folder, not a regular file"
             ARGS --out ${p}/sounds ${p}/folder KEEPS ${p}/folder ${p}/sounds)
tool_refuses(soundsynth a_recipe_that_is_a_fifo "[^\n]*/fifo: cannot be read: a FIFO, not a regular file"
             ARGS --out ${p}/sounds ${p}/fifo KEEPS ${p}/fifo ${p}/sounds)
tool_refuses(soundsynth a_missing_recipe "/nonexistent/Click.json: cannot be read: No such file or directory"
             ARGS --out ${p}/sounds /nonexistent/Click.json KEEPS ${p}/sounds)
tool_refuses(soundsynth an_out_that_is_a_device "--out /dev/null: a device, not a folder"
             ARGS --out /dev/null ${a_recipe} KEEPS /dev/null)
tool_refuses(soundsynth a_sound_over_a_fifo "[^\n]*/sounds/Click.caf: a FIFO, not a regular file"
             ARGS --out ${p}/sounds ${a_recipe} KEEPS ${p}/sounds/Click.caf ${p}/sounds)
tool_refuses(soundsynth an_unknown_option "unknown option \"--big\""
             ARGS --out ${p}/sounds --big ${a_recipe} KEEPS ${p}/sounds)
tool_refuses(soundsynth an_out_without_a_name "--out needs a value" ARGS ${a_recipe} --out)
# An --out folder that cannot be made is refused with its arguments, naming it and what stands
# in its way, and nothing is rendered (status 2, as every tool refuses such a folder): here a
# link that leads nowhere, as the folder or above it.
foreach(case "nowhere|[^\n]*/nowhere: a link that leads nowhere"
             "nowhere/sounds|[^\n]*/nowhere/sounds: [^\n]*/nowhere is a link that leads nowhere")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 out)
  list(GET fields 1 message)
  string(REPLACE "/" "_" name "${out}")
  tool_refuses(soundsynth an_out_folder_it_cannot_make_${name} "--out ${message}"
               ARGS --out ${p}/${out} ${a_recipe} KEEPS ${p}/nowhere)
endforeach()
tool_refuses(levelview a_picture_named_jpg "--png [^\n]*/o.jpg: the picture is written as PNG; name the file .png"
             ARGS --level 1 --png ${p}/o.jpg ABSENT ${p}/o.jpg)
tool_refuses(levelplay a_picture_named_jpg "--png [^\n]*/o.jpg: the picture is written as PNG; name the file .png"
             ARGS --level 1 --png ${p}/o.jpg ABSENT ${p}/o.jpg)
tool_refuses(artsheet a_picture_named_jpg "--png [^\n]*/o.jpg: the picture is written as PNG; name the file .png"
             ARGS --png ${p}/o.jpg ABSENT ${p}/o.jpg)
# On the solver, --jobs 100000 would fork processes without end; a later wrong argument keeps
# a solver that took it from playing.
tool_refuses(levelsolve jobs_beyond_the_cap "--jobs takes a whole number from 1 to 64, not \"100000\""
             ARGS --layout tablet --level 1 --jobs 100000 --budget many)
tool_refuses(levelview seconds_in_hexadecimal "--seconds needs a number, not \"0x10\""
             ARGS --level 1 --png ${p}/v.png --seconds 0x10 ABSENT ${p}/v.png)
# A command line refused for another argument makes none of the folders it names: each tool
# tries (and makes) the places it writes in only once every other argument is taken.
foreach(case
        "levelview|--seconds needs a number, not \"0x10\"|--level 1 --png ${p}/unmade-view/v.png --seconds 0x10|unmade-view"
        "artsheet|--columns takes a whole number from 1 to 100, not \"0\"|--png ${p}/unmade-sheet/s.png --columns 0|unmade-sheet"
        "ostrana-service|--port takes a whole number from 0 to 65535, not \"70000\"|--certificates ${p}/unmade-certificates --port 70000|unmade-certificates")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 tool)
  list(GET fields 1 line)
  list(GET fields 2 arguments)
  list(GET fields 3 folder)
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  string(REPLACE "-" "_" name "${folder}")
  tool_refuses(${tool} before_making_its_folder_${name} "${line}" ARGS ${arguments}
               ABSENT ${p}/${folder})
endforeach()
# A command line refused after its first place was tried, by the check of a later place or by
# anything after them (a script that is no JSON, wrong recipes, a level file levelsolve cannot
# read, a TMPDIR that is not there), leaves none of the folders the tries made; so does one
# refused under a low limit of open files, whose tries make a folder 200 deep. Fields: name,
# status, tool, arguments, environment, what it says, and the folder the first try made where
# it is not the left-<what> folder the arguments name (levelsolve --write tries the layout's
# folder in its --levels).
set(deep_png ${p}/left-deep)
foreach(level RANGE 1 200)
  string(APPEND deep_png /d)
endforeach()
foreach(case
        "tottermere_a_home_in_proc|2|tottermere|--headless --seconds 1 --snapshot ${p}/left-home-in-proc/new/x.png --home /proc/h||^tottermere: --home /proc/h: no folder can be made in /proc: "
        "tottermere_a_home_whose_preferences_is_a_file|2|tottermere|--headless --seconds 1 --snapshot ${p}/left-preferences/new/x.png --home ${p}/left-preferences-home||^tottermere: --home [^\n]*/left-preferences-home: [^\n]*/Preferences: not a folder\n"
        "tottermere_a_default_home_in_proc|2|tottermere|--headless --seconds 1 --snapshot ${p}/left-default-home/new/x.png|XDG_DATA_HOME=/proc|^tottermere: cannot keep the game's files: /proc/tottermere/Documents: no folder can be made in /proc: "
        "levelplay_a_home_in_proc|2|levelplay|--level 1 --png ${p}/left-levelplay/deep/x.png --home /proc/x||^levelplay: --home /proc/x: no folder can be made in /proc: "
        "levelplay_a_script_that_is_no_json|2|levelplay|--level 1 --png ${p}/left-script/deep/x.png --home ${p}/left-script-home --script ${p}/afile||^levelplay: [^\n]*afile"
        "ostrana_service_a_record_in_proc|2|ostrana-service|--certificates ${p}/left-certificates/d --record /proc/x/r.jsonl||^ostrana-service: --record /proc/x/r.jsonl: /proc/x is no folder\n"
        "soundsynth_a_wrong_recipe|1|soundsynth|--out ${p}/left-sounds/new ${read_only_paths}/wrong/Wrong.json||1 of 1 recipes are wrong. no sound was written\n"
        "levelplay_200_folders_deep_with_128_files_open|2|few-files levelplay|--level 1 --png ${deep_png}/x.png --home /proc/x||^levelplay: --home /proc/x: no folder can be made in /proc: "
        "levelsolve_a_level_file_it_cannot_read|2|levelsolve|--layout tablet --level 1 --levels ${p}/solve-unread --write||^levelsolve: Cannot read the level file [^\n]*/solve-unread/tablet/level-001.json: No such file or directory\n$|${p}/solve-unread/tablet"
        "levelsolve_a_temporary_folder_that_is_not_there|2|levelsolve|--layout tablet --level 1 --levels ${p}/solve-no-tmp --write|TMPDIR=${p}/nowhere-tmp|^levelsolve: cannot make a temporary home for the game's files: [^\n]*/nowhere-tmp: No such file or directory\n$|${p}/solve-no-tmp/tablet")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 status)
  list(GET fields 2 tool)
  list(GET fields 3 arguments)
  list(GET fields 4 environment)
  list(GET fields 5 said)
  list(LENGTH fields count)
  set(made)
  if(count GREATER 6)
    list(GET fields 6 made)
  endif()
  separate_arguments(arguments UNIX_COMMAND "${arguments}")
  # "few-files TOOL" runs TOOL with at most 128 files open.
  set(program)
  if(tool MATCHES "^few-files ")
    string(REPLACE "few-files " "" tool "${tool}")
    set(program sh -c "ulimit -n 128 && exec \"$0\" \"$@\"")
  endif()
  list(APPEND program $<TARGET_FILE:${tool}>)
  # Else the folder the first try made is named after the case: left-<what>.
  if(NOT made)
    string(REGEX MATCH "${p}/left-[a-z-]+" made "${arguments}")
  endif()
  tool_run(${name}_refused_leaves_no_folder ${status} COMMAND ${program} ${arguments}
           ENV ${environment} STDERR "${said}" ABSENT ${made}
           FIXTURES tool_runs_paths tool_runs_read_only)
endforeach()
# A command line that is taken keeps the folders its checks made, however the work then ends:
# levelview's picture folder stays when the level cannot be built (status 1), as the other
# tools keep theirs once their command line is taken, where it was taken back.
tool_run(levelview_keeps_the_folder_it_made_when_the_level_cannot_be_built 0
         COMMAND sh -c "rm -rf \"$0\" && \
                          ! \"$1\" --levels \"$2\" --level 3 --png \"$0/new/x.png\" && \
                          test -d \"$0/new\""
                 ${p}/kept-view $<TARGET_FILE:levelview> ${hostile_levels}
         STDERR "levelview: [^\n]*/level-003.json: element 2 \\(block\\)"
         ABSENT ${p}/kept-view/new/x.png FIXTURES tool_runs_paths)
# A lock on a folder that another process holds, shared or exclusive, holds up nothing: the
# game's saves and checks in its home, and a tool's temporary home in TMPDIR, go on as
# without it (with-a-locked-folder.sh gives the run 120 s; it needs a second or two).
foreach(mode shared exclusive)
  set(locked sh ${CMAKE_CURRENT_SOURCE_DIR}/tools/with-a-locked-folder.sh ${mode})
  tool_run(tottermere_with_its_documents_locked_${mode} 0
           COMMAND ${locked} ${p}/locked-${mode}-home/Documents
                   $<TARGET_FILE:tottermere> --headless --seconds 1
                   --home ${p}/locked-${mode}-home
           EXPECT "tottermere: running headless for 1 s" FIXTURES tool_runs_paths)
  tool_run(tottermere_with_its_picture_folder_locked_${mode} 0
           COMMAND ${locked} ${p}/locked-${mode}-pictures
                   $<TARGET_FILE:tottermere> --headless --seconds 1
                   --home ${p}/locked-${mode}-pictures-home
                   --snapshot ${p}/locked-${mode}-pictures/x.png
           EXPECT "tottermere: wrote [^\n]*/x.png" FIXTURES tool_runs_paths)
  tool_run(levelplay_with_tmpdir_locked_${mode} 0
           COMMAND ${locked} ${p}/locked-${mode}-tmp $<TARGET_FILE:levelplay> --level 1
                   --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/level1-flicks.json
           ENV TMPDIR=${p}/locked-${mode}-tmp
           EXPECT "level 1 tablet: won" FIXTURES tool_runs_paths)
endforeach()
# Where the kernel makes no file without a name (NFS, vfat, an older FUSE), and where no lock
# can be had either (--no-locks: a network home whose lock service is gone), the game's saves
# and checks in its home, and a tool's in its home or in TMPDIR, go on and leave no temporary
# file behind.
set(no_unnamed sh ${CMAKE_CURRENT_SOURCE_DIR}/tools/leaves-no-temporary-files.sh)
foreach(locks "" --no-locks)
  set(refused $<TARGET_FILE:without-unnamed-files> ${locks})
  string(REPLACE "--no-locks" "_or_locks" name "${locks}")
  set(home ${p}/no-unnamed-files${name}-home)
  tool_run(tottermere_without_unnamed_files${name} 0
           COMMAND ${no_unnamed} ${home} ${refused} $<TARGET_FILE:tottermere> --headless
                   --seconds 1 --home ${home}
           EXPECT "tottermere: running headless for 1 s" REJECT "Cannot write"
           FIXTURES tool_runs_paths)
  set(home ${p}/no-unnamed-files${name}-levelplay-home)
  tool_run(levelplay_without_unnamed_files${name} 0
           COMMAND ${no_unnamed} ${home} ${refused} $<TARGET_FILE:levelplay> --level 1
                   --home ${home}
                   --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/level1-flicks.json
           EXPECT "level 1 tablet: won" FIXTURES tool_runs_paths)
endforeach()
# A tool's temporary home in TMPDIR needs a lock of its own (its mark as a living run's), so
# there the kernel only makes no file without a name.
tool_run(levelplay_with_tmpdir_without_unnamed_files 0
         COMMAND sh -c "mkdir -p \"$0\" && exec \"$@\"" ${p}/no-unnamed-files-tmp
                 ${no_unnamed} ${p}/no-unnamed-files-tmp $<TARGET_FILE:without-unnamed-files>
                 $<TARGET_FILE:levelplay> --level 1
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/level1-flicks.json
         ENV TMPDIR=${p}/no-unnamed-files-tmp
         EXPECT "level 1 tablet: won" FIXTURES tool_runs_paths)
# An artsheet whose --only matches nothing says so, and writes no empty sheet.
tool_run(artsheet_refuses_only_that_matches_nothing 2
         COMMAND $<TARGET_FILE:artsheet> --png ${p}/only.png --only zzzz
         STDERR "^artsheet: --only \"zzzz\": no picture's name contains it\n$"
         ABSENT ${p}/only.png FIXTURES tool_runs_paths)
# The game's seconds are decimal: 0x10 is no 16.
tool_run(tottermere_refuses_seconds_in_hexadecimal 2
         COMMAND $<TARGET_FILE:tottermere> --headless --seconds 0x10
                 --home ${p}/hexadecimal-home
         STDERR "^tottermere: --seconds needs a number of seconds from 0 to 86400, not \"0x10\"\n$"
         ABSENT ${p}/hexadecimal-home FIXTURES tool_runs_paths)
# A picture asked for at a time the run never came to (here a script that ends the run at
# 1 s with a tap on an outlet that is not there) is said, and the run's status is 1.
tool_run(tottermere_says_a_picture_it_did_not_take 1
         COMMAND $<TARGET_FILE:tottermere> --headless --seconds 3 --home ${p}/untaken-home
                 --input ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/touches/missing-outlet-at-1s.json
                 --snapshot ${p}/untaken.png --snapshot-at 2
         STDERR "tottermere: --snapshot-at 2: [^\n]*/untaken-2.png was not written: the run ended before the game's clock, which stands still while the game is in the background, came to 2 s\n"
         ABSENT ${p}/untaken-2.png FIXTURES tool_runs_paths)
# A shop asked for with --open, or a social container with --ostrana-container, that was not
# shown fails the run (status 1) as that picture does: a shop whose interface file the bundle
# lacks (a copy of the bundle without the shop's files) and a container without a service to
# open it against, each said once it could not be opened, and either when the run ended
# before. (A ";" would split a case: the message's own is matched by ".".)
set(shopless_bundle ${CMAKE_CURRENT_BINARY_DIR}/tool-runs-shopless-bundle)
add_test(NAME tool_runs_make_a_bundle_without_its_shop
         COMMAND sh -c "rm -rf \"$0\" && cp -R \"$1\" \"$0\" && \
                          rm \"$0\"/interface/storeViewController*.json"
                 ${shopless_bundle} ${PROJECT_SOURCE_DIR}/bundle)
set_tests_properties(tool_runs_make_a_bundle_without_its_shop
                     PROPERTIES FIXTURES_SETUP tool_runs_shopless_bundle)
foreach(case
        "a_shop_without_its_file|--open shop --layout phone|${shopless_bundle}|--open shop: the shop could not be opened \\(see the log\\)"
        "a_shop_ended_before|--open shop --layout phone --seconds 1|${PROJECT_SOURCE_DIR}/bundle|--open shop: the run ended before the home screen showed. the shop was not opened"
        "a_container_without_a_service|--ostrana-container tablet|${PROJECT_SOURCE_DIR}/bundle|--ostrana-container tablet: the container could not be opened \\(see the log\\)"
        "a_container_ended_before|--ostrana-container tablet --seconds 1|${PROJECT_SOURCE_DIR}/bundle|--ostrana-container tablet: the run ended before the home screen showed. the container was not opened")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 arguments)
  list(GET fields 2 bundle)
  list(GET fields 3 message)
  string(REPLACE " " ";" arguments "${arguments}")
  tool_run(tottermere_fails_a_run_with_${name} 1
           COMMAND $<TARGET_FILE:tottermere> --headless ${arguments}
                   --home ${p}/${name}-home
           ENV TOTTERMERE_BUNDLE=${bundle}
           STDERR "\ntottermere: ${message}\n" REJECT "opened the"
           FIXTURES tool_runs_paths tool_runs_shopless_bundle)
endforeach()

# A bundle without a screen file of the launch: without the movie screen's the intro goes on to
# the home screen as a movie that cannot be played does, and the run ends as it would; without
# the home screen's a headless run that waits for it ends at once with status 1. Each missing
# file is said once.
set(screenless_bundles ${CMAKE_CURRENT_BINARY_DIR}/tool-runs-screenless-bundles)
add_test(NAME tool_runs_make_bundles_without_a_launch_screen
         COMMAND sh -c "rm -rf \"$0\" && mkdir -p \"$0\" && \
                          cp -R \"$1\" \"$0/movie\" && rm \"$0/movie/interface/$2\" && \
                          cp -R \"$1\" \"$0/home\" && rm \"$0/home/interface/$3\""
                 ${screenless_bundles} ${PROJECT_SOURCE_DIR}/bundle MoviePlayerView_ipad.json
                 HomeViewController_ipad.json)
set_tests_properties(tool_runs_make_bundles_without_a_launch_screen
                     PROPERTIES FIXTURES_SETUP tool_runs_screenless_bundles)
# A timed run that the home screen could not be shown in fails too (status 1), as one that
# cannot open the shop does: it plays on to its end, and says it then.
foreach(case
        "movie|0|MoviePlayerView_ipad.json|The intro movie screen cannot be shown: MoviePlayerView_ipad.json: [^\n]*. the home screen follows\n(.*\n)?tottermere: the run ended after [0-9.]+ s\n|"
        "home|1|HomeViewController_ipad.json|The home screen cannot be shown: HomeViewController_ipad.json: [^\n]*\n(.*\n)?tottermere: the home screen could not be shown \\(see the log\\). the run ends here\n|"
        "home|1|HomeViewController_ipad.json|The home screen cannot be shown: HomeViewController_ipad.json: [^\n]*\n(.*\n)?tottermere: the home screen could not be shown \\(see the log\\)\n|--seconds 17")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 screen)
  list(GET fields 1 status)
  list(GET fields 2 file)
  list(GET fields 3 said)
  list(GET fields 4 timed)
  set(name ${screen})
  if(timed)
    set(name ${screen}_in_a_timed_run)
  endif()
  separate_arguments(timed UNIX_COMMAND "${timed}")
  tool_run(tottermere_runs_without_its_${name}_screen_file ${status}
           COMMAND sh -c "exec \"$0\" \"$@\" 2>&1" $<TARGET_FILE:tottermere> --headless ${timed}
                   --home ${p}/without-${name}-screen-home
           ENV TOTTERMERE_BUNDLE=${screenless_bundles}/${screen}
           EXPECT "${said}"
           REJECT "${file}.*${file}|Interface load failed|did not show within"
           FIXTURES tool_runs_paths tool_runs_screenless_bundles)
endforeach()

# The movie maker checks every path it writes before it renders: a movie in no folder, and a
# manifest in no folder or over the movie, would otherwise be found at the end (a manifest
# after the movie was already in place).
tool_refuses(moviemaker an_out_in_no_folder "--out [^\n]*/none/m.mp4: [^\n]*/none is no folder"
             ARGS ${no_ffmpeg} --layout tablet --out ${p}/none/m.mp4 ABSENT ${p}/none)
tool_refuses(moviemaker a_manifest_in_no_folder
             "--manifest [^\n]*/none/m.manifest: [^\n]*/none is no folder"
             ARGS ${no_ffmpeg} --layout tablet --out ${p}/m.mp4 --manifest ${p}/none/m.manifest
             ABSENT ${p}/m.mp4 ${p}/none)
tool_refuses(moviemaker a_manifest_that_is_the_movie
             "--manifest [^\n]*/folder/../m.mp4: the movie's own file \\(--out\\)"
             ARGS ${no_ffmpeg} --layout tablet --out ${p}/m.mp4 --manifest ${p}/folder/../m.mp4
             ABSENT ${p}/m.mp4)

# A --home where no folder can be made (a file or a link that leads nowhere in its place or
# on its way), or one whose saves' folder is a file, is refused before the launch by the game
# and by levelplay alike, where a run would have every save refused and still end as a
# success (levelplay's, after the whole play, with status 6). What the check made on its way
# (the saves' folder of a home whose defaults' folder is a file) is gone again. levelplay
# tries copies of the homes, so that the two checks, which may run at once, never meet.
foreach(case
        "a_file_on_the_way|afile/h|[^\n]*/afile/h: [^\n]*/afile is not a folder"
        "a_broken_link_on_the_way|gone/h|[^\n]*/gone/h: [^\n]*/gone is a link that leads nowhere"
        "a_broken_link|gone|[^\n]*/gone: a link that leads nowhere"
        "documents_a_file|documents-a-file|[^\n]*/documents-a-file: [^\n]*/documents-a-file/Documents: not a folder"
        "preferences_a_file|preferences-a-file|[^\n]*/preferences-a-file: [^\n]*/preferences-a-file/Preferences: not a folder")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 home)
  list(GET fields 2 message)
  tool_run(tottermere_refuses_a_home_with_${name} 2
           COMMAND $<TARGET_FILE:tottermere> --headless --seconds 0.5 --home ${p}/${home}
           STDERR "^tottermere: --home ${message}\n$" KEEPS ${p}/${home}
           FIXTURES tool_runs_paths)
  tool_refuses(levelplay a_home_with_${name} "--home ${message}"
               ARGS --layout phone --level 1 --home ${p}/levelplay-homes/${home}
               KEEPS ${p}/levelplay-homes/${home})
endforeach()

# A place the permissions call writable for the superuser, but where nothing can be written
# (/proc), is tried by writing there and refused before the launch, as a home or as a
# picture's folder, by the game and levelplay alike: the game played on keeping nothing,
# levelplay played the whole level before it failed (status 6), and the picture failed at the
# end (status 1). (Run by anyone else, the permissions refuse /proc already.)
foreach(case
        "a_home_that_is_proc|--home|--home|/proc|/proc: no file can be written in it: [^\n]*"
        "a_home_in_proc|--home|--home|/proc/x|/proc/x: no folder can be made in /proc: [^\n]*"
        "a_picture_in_proc|--snapshot|--png|/proc/x.png|/proc/x.png: /proc: no file can be written in it: [^\n]*")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 game_option)
  list(GET fields 2 tool_option)
  list(GET fields 3 value)
  list(GET fields 4 message)
  tool_run(tottermere_refuses_${name} 2
           COMMAND $<TARGET_FILE:tottermere> --headless --seconds 1 --home ${p}/${name}-home
                   ${game_option} ${value}
           STDERR "^tottermere: ${game_option} ${message}\n$" REJECT "running headless"
           ABSENT ${p}/${name}-home FIXTURES tool_runs_paths)
  tool_refuses(levelplay ${name} "${tool_option} ${message}"
               ARGS --layout phone --level 1 ${tool_option} ${value})
endforeach()

# Without --home the game keeps its files in the user's folders (XDG_DATA_HOME and the rest),
# and levelplay in a folder it makes in TMPDIR: where no file can be written there, the run is
# refused before the launch with one line that says --home can name another folder, where the
# game played on keeping nothing (and ended as a success), and levelplay stopped with status 4
# or, for a TMPDIR that is not there, ended by an uncaught exception. levelsolve, whose plays
# keep their files there too, is refused alike, with the same cause, where it said only "the
# level could not be played". So is levelcheck's sweep of single actions, where each play
# failed and the level was reported as failing it (status 1); a check that plays nothing
# needs no temporary folder. Nothing is left in the folders the check tried. The user runs
# without rights here (tools/without-rights.sh).
tool_run(tottermere_refuses_a_default_home_it_may_not_write_in 2
         COMMAND ${without_rights} $<TARGET_FILE:tottermere> --headless --seconds 18
         STDERR "^tottermere: cannot keep the game's files: [^\n]*/ro-home/tottermere/Documents: no folder can be made in [^\n]*/ro-home: Permission denied \\(--home DIR names another folder to keep them in\\)\n$"
         REJECT "running headless" KEEPS ${p}/ro-home ${p}/open-home
         ENV XDG_DATA_HOME=${p}/ro-home XDG_CACHE_HOME=${p}/open-home/cache
             XDG_PICTURES_DIR=${p}/open-home/pictures
         FIXTURES tool_runs_paths)
# Only the shop's save to the album writes in the pictures folder, and a save that fails there
# shows "Not saved" as any failed save does: one where nothing can be written (/proc, for the
# superuser too) no longer stops the game before its launch (status 2).
tool_run(tottermere_starts_with_a_pictures_folder_it_cannot_write_in 0
         COMMAND $<TARGET_FILE:tottermere> --headless --seconds 0.5
         EXPECT "^tottermere: running headless for 0.5 s\n" REJECT "cannot keep"
         ENV XDG_DATA_HOME=${p}/pictures-in-proc/data XDG_CACHE_HOME=${p}/pictures-in-proc/cache
             XDG_PICTURES_DIR=/proc
         FIXTURES tool_runs_paths)
# Without HOME the home is the account's in the password database, as for the shell: the game
# kept the player's progress, and the service its certificates, in /tmp/.local/share and
# /tmp/.cache (or under TMPDIR), without a word, lost at the next restart in a folder other
# users share. Where the database names no home, the run is refused with one line (status 2);
# where it names one no folder can be made in (nobody's /nonexistent), that is said. The runs
# are as "nobody" and as a user id without an entry (tools/without-a-home.sh, which only the
# superuser can run: run by anyone else, they are skipped).
set(without_a_home sh ${CMAKE_CURRENT_SOURCE_DIR}/tools/without-a-home.sh)
foreach(case
        "tottermere|none|no home folder: HOME is not set, and the password database names none for user [0-9]+"
        "tottermere|nobody|/nonexistent/.local/share/tottermere/Documents: no folder can be made in /: Permission denied"
        "ostrana-service|none|no home folder: HOME is not set, and the password database names none for user [0-9]+"
        "ostrana-service|nobody|/nonexistent/.cache/tottermere/ostrana-service: no folder can be made in /: Permission denied")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 program)
  list(GET fields 1 user)
  list(GET fields 2 message)
  if(program STREQUAL "tottermere")
    set(arguments --headless --seconds 0.5)
    set(line "cannot keep the game's files: ${message} \\(--home DIR names another folder to keep them in\\)")
  else()
    set(arguments --seconds 1)
    set(line "cannot keep its certificates: ${message} \\(--certificates DIR names another folder to keep them in\\)")
  endif()
  string(REPLACE "-" "_" name "${program}")
  tool_run(${name}_without_home_as_${user}_refuses_to_keep_its_files 2
           COMMAND ${without_a_home} ${user} env -u XDG_DATA_HOME -u XDG_CACHE_HOME
                   $<TARGET_FILE:${program}> ${arguments}
           STDERR "^${program}: ${line}\n$" REJECT "running headless|listening")
  set_tests_properties(${name}_without_home_as_${user}_refuses_to_keep_its_files
                       PROPERTIES SKIP_REGULAR_EXPRESSION "exit status 77, expected")
endforeach()
# The XDG folders, where they are set, need no home. They are in a folder of their own: the
# refused run above holds open-home to stay as it was, and may run at the same time.
tool_run(tottermere_without_home_keeps_its_files_in_the_xdg_folders 0
         COMMAND ${without_a_home} none $<TARGET_FILE:tottermere> --headless --seconds 0.5
         EXPECT "^tottermere: running headless for 0.5 s\n" REJECT "cannot keep"
         ENV XDG_DATA_HOME=${p}/open-without-home/data
             XDG_CACHE_HOME=${p}/open-without-home/cache
         FIXTURES tool_runs_paths)
set_tests_properties(tottermere_without_home_keeps_its_files_in_the_xdg_folders
                     PROPERTIES SKIP_REGULAR_EXPRESSION "exit status 77, expected")
foreach(case
        "a_temporary_folder_it_may_not_write_in|ro-home|no file can be written in it: Permission denied"
        "a_temporary_folder_that_is_not_there|nowhere-tmp|No such file or directory")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 folder)
  list(GET fields 2 message)
  tool_run(levelplay_refuses_${name} 2
           COMMAND ${without_rights} $<TARGET_FILE:levelplay> --layout phone --level 1
                   --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/level1-flicks.json
           STDERR "^levelplay: cannot make a temporary home for the game's files: [^\n]*/${folder}: ${message} \\(--home DIR names a folder to keep them in\\)\n$"
           REJECT "level 1 phone" KEEPS ${p}/ro-home ENV TMPDIR=${p}/${folder}
           FIXTURES tool_runs_paths)
  tool_run(levelsolve_refuses_${name} 2
           COMMAND ${without_rights} $<TARGET_FILE:levelsolve> --layout phone --level 1
           STDERR "^levelsolve: cannot make a temporary home for the game's files: [^\n]*/${folder}: ${message}\n$"
           REJECT "level 1 phone" KEEPS ${p}/ro-home ENV TMPDIR=${p}/${folder}
           FIXTURES tool_runs_paths)
  tool_run(levelcheck_refuses_to_sweep_with_${name} 2
           COMMAND ${without_rights} $<TARGET_FILE:levelcheck> --single-actions --layout tablet
                   --level 97 --at-tick 170
           STDERR "^levelcheck: cannot make a temporary home for the game's files: [^\n]*/${folder}: ${message}\n$"
           REJECT "tablet" KEEPS ${p}/ro-home ENV TMPDIR=${p}/${folder}
           FIXTURES tool_runs_paths)
  tool_run(levelcheck_checks_without_playing_with_${name} 0
           COMMAND ${without_rights} $<TARGET_FILE:levelcheck> --layout tablet --level 97
           EXPECT "\n97 +tablet [^\n]*\| pass\n" KEEPS ${p}/ro-home
           ENV TMPDIR=${p}/${folder} FIXTURES tool_runs_paths)
endforeach()

# levelplay keeps the game's log to itself, but for what the game says of the player's files
# in its --home: each one moved aside or removed is said as the game says it, where levelplay
# moved them without a word.
foreach(case
        "an_unreadable_progress_file|unreadable-progress|Progress file [^\n]*/unreadable-progress/Documents/Tottermere.plist is unreadable. moved aside to [^\n]*/Tottermere.plist.unreadable-[0-9]+"
        "a_fifo_for_its_defaults|fifo-defaults|User defaults [^\n]*/fifo-defaults/Preferences/tottermere.plist unreadable. moved aside to [^\n]*/tottermere.plist.unreadable-[0-9]+"
        "a_damaged_game_center_store|damaged-game-center|Game Center store [^\n]*/damaged-game-center/Preferences/GameCenter.plist unreadable. moved aside to [^\n]*/GameCenter.plist.unreadable-[0-9]+"
        "a_cut_write|cut-save|Removed [^\n]*/cut-save/Documents/\\.JarRoom0\\.plist\\.tottermere-partial-Ab12Cd, the temporary file of a write that never finished")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 home)
  list(GET fields 2 message)
  tool_run(levelplay_says_what_it_did_with_${name} 0
           COMMAND $<TARGET_FILE:levelplay> --layout phone --level 1
                   --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/level1-flicks.json
                   --home ${p}/${home}
           EXPECT "level 1 phone: won" STDERR "[0-9] levelplay: ${message}\n"
           FIXTURES tool_runs_paths)
endforeach()

# A save the game could not write fails levelplay's run (status 6), each file named, however
# the play ended: here on a full disk, where the user defaults outgrow the few KB a file may
# take (the home itself was one the game can write in).
tool_run(levelplay_says_the_saves_it_could_not_write 6
         COMMAND ${full_disk} $<TARGET_FILE:levelplay> --layout phone --level 1
                 --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/level1-flicks.json
                 --home ${p}/full-disk-home
         EXPECT "level 1 phone: won"
         STDERR "levelplay: not saved: [^\n]*/full-disk-home/Preferences/tottermere.plist \\(write\\): File too large\n"
         FIXTURES tool_runs_paths)

# A home this user may not write in (mode 555), or whose saves' folder is there but closed to
# it, is refused before the launch by the game and by levelplay, with one line: the game
# would play on in it with nothing kept (its holiday gift too), levelplay the whole level
# before it failed. Run as a user whom the permissions hold back (tools/without-rights.sh).
foreach(case
        "a_home_it_may_not_write_in|ro-home|[^\n]*/ro-home: no file can be written in it: Permission denied"
        "a_saves_folder_it_may_not_write_in|ro-documents|[^\n]*/ro-documents: [^\n]*/ro-documents/Documents: no file can be written in it: Permission denied")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 home)
  list(GET fields 2 message)
  tool_run(tottermere_refuses_${name} 2
           COMMAND ${without_rights} $<TARGET_FILE:tottermere> --headless --seconds 18
                   --home ${p}/${home}
           STDERR "^tottermere: --home ${message}\n$" KEEPS ${p}/${home}
           FIXTURES tool_runs_paths)
  tool_run(levelplay_refuses_${name} 2
           COMMAND ${without_rights} $<TARGET_FILE:levelplay> --layout phone --level 1
                   --script ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/solutions/level1-flicks.json
                   --home ${p}/levelplay-homes/${home}
           STDERR "^levelplay: --home ${message}\n\nusage: levelplay"
           KEEPS ${p}/levelplay-homes/${home} REJECT "level 1 phone" FIXTURES tool_runs_paths)
endforeach()

# An option where the home was due ("--home -h") is refused as the other options refuse a
# value they cannot take, where it would have been taken as a folder named "-h".
tool_run(tottermere_refuses_an_option_for_its_home 2
         COMMAND $<TARGET_FILE:tottermere> --headless --seconds 0.5 --home -h
         STDERR "^tottermere: --home needs a folder, not \"-h\" \\(a folder of that name is ./-h\\)\n$"
         ABSENT ${CMAKE_CURRENT_BINARY_DIR}/-h)
tool_refuses(levelplay an_option_for_its_home
             "--home needs a folder, not \"-h\" \\(a folder of that name is ./-h\\)"
             ARGS --layout phone --level 1 --home -h ABSENT ${CMAKE_CURRENT_BINARY_DIR}/-h)
# The same holds for every option that names a path, read or written: "-h" was written as a
# file named "-h", and a movie named "-h" or "-y:a.mp4" reached ffmpeg as its own option.
# Fields: the test's name, the tool, the option, its value, the kind of path, other arguments
# (a movie maker's run names an ffmpeg that is not there, as above).
foreach(case
        "png|levelview|--png|-h|file|--layout phone --level 1"
        "levels|levelview|--levels|-h|folder|--level 1 --png ${p}/dash.png"
        "png|levelplay|--png|-h|file|--layout phone --level 1"
        "script|levelplay|--script|-h|file|--layout phone --level 1"
        "png|artsheet|--png|-h|file|--only Buckup"
        "summaries|levelcheck|--summaries|-h|file|--layout phone --level 1"
        "levels|levelsolve|--levels|-h|folder|--layout phone --level 1"
        "out|moviemaker|--out|-h|file|--ffmpeg /nonexistent/ffmpeg --layout phone"
        "out_with_a_colon|moviemaker|--out|-y:a.mp4|file|--ffmpeg /nonexistent/ffmpeg --layout phone"
        "manifest|moviemaker|--manifest|-h|file|--ffmpeg /nonexistent/ffmpeg --layout phone --out ${p}/dash.mp4"
        "ffmpeg|moviemaker|--ffmpeg|-h|program|--layout phone --out ${p}/dash.mp4"
        "out|soundsynth|--out|-h|folder|${a_recipe}"
        "record|ostrana-service|--record|-h|file|--seconds 1"
        "certificates|ostrana-service|--certificates|-h|folder|--seconds 1"
        "script|ostrana-service|--script|-h|file|--seconds 1"
        "fixtures|ostrana-service|--fixtures|-h|folder|--seconds 1")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 tool)
  list(GET fields 2 option)
  list(GET fields 3 value)
  list(GET fields 4 kind)
  list(GET fields 5 arguments)
  string(REPLACE " " ";" arguments "${arguments}")
  tool_refuses(${tool} an_option_for_its_${name}
               "${option} needs a ${kind}, not \"${value}\" \\(a ${kind} of that name is ./${value}\\)"
               ARGS ${arguments} ${option} ${value}
               ABSENT ${CMAKE_CURRENT_BINARY_DIR}/${value} ${p}/dash.png ${p}/dash.mp4)
endforeach()
foreach(option --snapshot --input)
  string(REPLACE "-" "" name "${option}")
  tool_run(tottermere_refuses_an_option_for_its_${name} 2
           COMMAND $<TARGET_FILE:tottermere> --headless --seconds 0.5 ${option} -h
           STDERR "^tottermere: ${option} needs a file, not \"-h\" \\(a file of that name is ./-h\\)\n$"
           REJECT "running headless" ABSENT ${CMAKE_CURRENT_BINARY_DIR}/-h)
endforeach()

# A picture in a folder the user may not write in, or cannot make, is refused before the
# launch by the game and the picture tools, not found when it is due at the run's end.
foreach(case
        "a_folder_it_may_not_write_in|ro-home/shot.png|[^\n]*/ro-home: no file can be written in it: Permission denied"
        "a_folder_it_cannot_make|ro-home/new/shot.png|[^\n]*/ro-home/new: no folder can be made in [^\n]*/ro-home: Permission denied")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 picture)
  list(GET fields 2 message)
  tool_run(tottermere_refuses_a_picture_in_${name} 2
           COMMAND ${without_rights} $<TARGET_FILE:tottermere> --headless --seconds 0.5
                   --snapshot ${p}/${picture}
           STDERR "^tottermere: --snapshot [^\n]*/${picture}: ${message}\n$" KEEPS ${p}/ro-home
           REJECT "running headless" FIXTURES tool_runs_paths)
  tool_refuses(levelplay a_picture_in_${name} "--png [^\n]*/${picture}: ${message}"
               ARGS --layout phone --level 1 --png ${p}/${picture} KEEPS ${p}/ro-home
               WITHOUT_RIGHTS)
  tool_refuses(levelview a_picture_in_${name} "--png [^\n]*/${picture}: ${message}"
               ARGS --layout phone --level 1 --png ${p}/${picture} KEEPS ${p}/ro-home
               WITHOUT_RIGHTS)
endforeach()

# A picture where the home is, where it is to be made, or among the game's files in it is
# refused before any work by the game (--snapshot) and levelplay (--png): the two would meet
# at the end. Neither the home nor the picture is made: the places to write in are tried
# (and made) only once every other argument is taken.
foreach(case
        "the_home|clash-g|clash-g|it is the home itself \\(--home [^\n]*/clash-g\\)"
        "the_homes_saves_folder|clash-h/Documents|clash-h|the game keeps its files in [^\n]*/clash-h/Documents \\(--home [^\n]*/clash-h\\)"
        "the_folder_the_home_is_made_in|clash-a.png|clash-a.png/h|the home \\(--home [^\n]*/clash-a.png/h\\) is made inside it")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 picture)
  list(GET fields 2 home)
  list(GET fields 3 message)
  tool_run(tottermere_refuses_a_picture_at_${name} 2
           COMMAND $<TARGET_FILE:tottermere> --headless --seconds 0.5
                   --snapshot ${p}/${picture} --home ${p}/${home}
           STDERR "^tottermere: --snapshot [^\n]*/${picture}: ${message}\n$"
           ABSENT ${p}/${picture} ${p}/${home} FIXTURES tool_runs_paths)
  tool_refuses(levelplay a_picture_at_${name} "--png [^\n]*/${picture}: ${message}"
               ARGS --layout phone --level 1 --png ${p}/levelplay-homes/${picture}
                    --home ${p}/levelplay-homes/${home}
               ABSENT ${p}/levelplay-homes/${picture} ${p}/levelplay-homes/${home})
endforeach()

# A tool that refuses its command line removes nothing: neither what a killed write of its
# picture left (which goes only once every argument is taken, right before the picture is
# written) nor a file of the user's named like it. The movie maker writes its movie through
# no such file, so it takes none for its --out, even when every argument is taken.
foreach(case
        "levelplay|levelplay|2|--layout phone --png ${p}/cut-levelplay/o.png --level 0"
        "levelview|levelview|2|--png ${p}/cut-levelview/o.png --level 0"
        "artsheet|artsheet|2|--png ${p}/cut-artsheet/o.png --only zzzz"
        "tottermere|tottermere|2|--headless --snapshot ${p}/cut-tottermere/o.png --seconds 0x10"
        "moviemaker|moviemaker|2|--layout tablet --out ${p}/cut-moviemaker/o.mp4 --level 0 --ffmpeg /nonexistent/ffmpeg"
        "moviemaker-taken|moviemaker|1|--layout tablet --out ${p}/cut-moviemaker-taken/o.mp4 --ffmpeg /nonexistent/ffmpeg")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 tool)
  list(GET fields 2 status)
  list(GET fields 3 arguments)
  string(REPLACE " " ";" arguments "${arguments}")
  string(REPLACE "-" "_" test "${name}")
  tool_run(${test}_keeps_the_files_beside_what_it_would_write ${status}
           COMMAND $<TARGET_FILE:${tool}> ${arguments}
           KEEPS ${p}/cut-${name} FIXTURES tool_runs_paths)
endforeach()

# The solver's --strengths are read as every number argument is: decimal, without a sign or
# white space, and no item empty. A later wrong argument keeps a solver that took one from
# playing.
foreach(case "hexadecimal|0x50|0x50" "a_leading_space| 80| 80" "a_plus_sign|+80|\\+80"
             "an_empty_last_item|80,|80," "no_distance|0|0")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 value)
  list(GET fields 2 pattern)
  tool_refuses(levelsolve strengths_with_${name}
               "--strengths takes distances above 0 and up to 2000 points, such as 80,160, not \"${pattern}\""
               ARGS --layout tablet --level 1 --strengths ${value} --budget many)
endforeach()

# Every --snapshot-at picture's name is checked before the launch, as --snapshot's is, not
# when the picture is due (a FIFO or a folder there would be found at the run's end, a day
# in with --seconds 86400); and two times whose names print alike are refused, where the
# second picture would replace the first. Each case has a home of its own: the home is tried
# by writing in it before the pictures are checked, and another case's check would find it.
foreach(case
        "a_fifo|shot|1|1: [^\n]*/shot-1.png: a FIFO, not a regular file"
        "a_folder|shot|2|2: [^\n]*/shot-2.png: a folder, not a regular file"
        "times_named_alike|alike|1.0000001 --snapshot-at 1.0000002|1.0000001 and --snapshot-at 1.0000002 both name [^\n]*/alike-1.png: give times that differ in their first six digits")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 picture)
  list(GET fields 2 times)
  list(GET fields 3 message)
  string(REPLACE " " ";" times "${times}")
  tool_run(tottermere_refuses_a_timed_picture_with_${name} 2
           COMMAND $<TARGET_FILE:tottermere> --headless --seconds 3 --home ${p}/shot-${name}-home
                   --snapshot ${p}/${picture}.png --snapshot-at ${times}
           STDERR "^tottermere: --snapshot-at ${message}\n$"
           KEEPS ${p}/shot-1.png ${p}/shot-2.png
           ABSENT ${p}/shot-${name}-home ${p}/${picture}.png
           FIXTURES tool_runs_paths)
endforeach()

# Checks made before any work, where the work would have found the fault at its end: each is
# one line before the usage, with status 2. A folder the tool may not write in (its user runs
# without rights here): the service's record, said otherwise at its first request while it
# ran on and ended as a success; the movie maker's manifest, found after the whole movie was
# rendered and put in place; the solver's level file, found after its search. Two recipes of
# one sound, of which one file would have been written and "2 sounds" said.
set(r ${read_only_paths})
tool_refuses(ostrana-service a_record_in_a_folder_it_may_not_write_in
             "--record [^\n]*/ro/requests.jsonl: [^\n]*/ro: no file can be written in it: Permission denied"
             ARGS --certificates ${r}/open/certificates --record ${r}/ro/requests.jsonl --seconds 1
             WITHOUT_RIGHTS)
tool_refuses(ostrana-service a_record_it_may_not_append_to
             "--record [^\n]*/read-only.jsonl: cannot be appended to: Permission denied"
             ARGS --certificates ${r}/open/certificates --record ${r}/read-only.jsonl --seconds 1
             WITHOUT_RIGHTS)
tool_refuses(moviemaker a_manifest_in_a_folder_it_may_not_write_in
             "--manifest [^\n]*/ro/m.manifest: [^\n]*/ro: no file can be written in it: Permission denied"
             ARGS ${no_ffmpeg} --layout phone --out ${r}/open/m.mp4 --manifest ${r}/ro/m.manifest
             ABSENT ${r}/open/m.mp4 WITHOUT_RIGHTS)
tool_refuses(levelsolve to_write_in_a_folder_it_may_not_write_in
             "--write: [^\n]*/ro-levels/phone/level-001.json: [^\n]*/ro-levels/phone: no file can be written in it: Permission denied"
             ARGS --levels ${r}/ro-levels --layout phone --level 1 --strengths 80 --max-actions 1
                  --budget 4 --write
             WITHOUT_RIGHTS)
# A tool's --out folder that its user may not write in is refused with its arguments, as the
# other tools refuse it (status 2): soundsynth's own, and one it would make there.
foreach(case "ro|[^\n]*/ro: no file can be written in it: Permission denied"
             "ro/sounds|[^\n]*/ro/sounds: no folder can be made in [^\n]*/ro: Permission denied")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 out)
  list(GET fields 1 message)
  string(REPLACE "/" "_" name "${out}")
  tool_refuses(soundsynth an_out_folder_it_may_not_write_in_${name} "--out ${message}"
               ARGS --out ${r}/${out} ${a_recipe} KEEPS ${r}/ro WITHOUT_RIGHTS)
endforeach()
tool_refuses(soundsynth two_recipes_of_one_sound
             "[^\n]*/art/sounds/Click.json and [^\n]*/other/Click.json are both recipes of the sound Click \\(Click.caf\\); give each sound one recipe"
             ARGS --out ${r}/two-recipes ${a_recipe} ${r}/other/Click.json ABSENT ${r}/two-recipes)

# Every recipe is read before any sound is written: a good one given with a wrong one writes
# nothing and says no sound, where its sound was written and "1 sounds" said (status 1, a
# wrong recipe). The --out folder that the check of the arguments made stays, empty.
tool_run(soundsynth_writes_no_sound_when_a_recipe_is_wrong 1
         COMMAND $<TARGET_FILE:soundsynth> --out ${r}/open/wrong-recipe ${a_recipe}
                 ${r}/wrong/Wrong.json
         STDERR "^soundsynth: [^\n]*/wrong/Wrong.json: [^\n]*\nsoundsynth: 1 of 2 recipes are wrong; no sound was written\n$"
         REJECT "sounds \\(" ABSENT ${r}/open/wrong-recipe/Click.caf FIXTURES tool_runs_read_only)

# Options that only mean something with another are refused without it, where they were taken
# and then did nothing: status 2 and one line that names both.
tool_refuses(levelplay a_vary_without_a_script
             "--vary needs --script FILE: it varies the script's ticks and flicks"
             ARGS --layout phone --level 1 --vary 0 1)
tool_refuses(levelcheck an_at_tick_without_single_actions
             "--at-tick needs --single-actions: it is the tick the single actions are played at"
             ARGS --layout phone --level 1 --at-tick 170)
tool_refuses(levelcheck jobs_without_single_actions
             "--jobs needs --single-actions: it is the processes the single actions are played in"
             ARGS --layout phone --level 1 --jobs 2)
foreach(case "a_fail_seed_without_a_fail_rate|--fail-seed 7"
             "a_fail_seed_with_a_fail_rate_of_0|--fail-rate 0 --fail-seed 7")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 arguments)
  string(REPLACE " " ";" arguments "${arguments}")
  tool_refuses(ostrana-service ${name}
               "--fail-seed needs a --fail-rate above 0: it seeds the pick of the requests that fail"
               ARGS --certificates ${service_home}/certificates ${arguments} --seconds 1)
endforeach()
# Options that say the same thing two ways are refused together, where one of them was
# dropped: one level and a range to check, whichever comes first; a layout and a social
# container of another device (the container's layout was taken).
foreach(case "--level 5 --from 1 --to 2|--level 5 and --from 1 --to 2"
             "--to 2 --level 5|--level 5 and --to 2" "--from 3 --level 5|--level 5 and --from 3")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 arguments)
  list(GET fields 1 message)
  string(REPLACE " " "_" name "${arguments}")
  string(REPLACE "-" "" name "${name}")
  string(REPLACE " " ";" arguments "${arguments}")
  tool_refuses(levelcheck a_level_with_a_range_${name}
               "${message} both say which levels to check: give one or the other"
               ARGS --layout phone ${arguments})
endforeach()
foreach(case "phone|tablet" "tallphone|tablet" "tablet|phone")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 layout)
  list(GET fields 1 container)
  tool_run(tottermere_refuses_the_${container}_container_in_the_${layout}_layout 2
           COMMAND $<TARGET_FILE:tottermere> --headless --seconds 0.5 --layout ${layout}
                   --ostrana-container ${container} --home ${p}/container-${layout}-home
           STDERR "^tottermere: --ostrana-container ${container} is the ${container}'s container; it is not shown in the ${layout} layout \\(--layout ${layout}\\)\n$"
           REJECT "running headless" FIXTURES tool_runs_paths)
endforeach()

# A certificates folder the service has to make its certificates in, but cannot write in or
# make, is refused with its arguments, naming the folder and why, as every tool refuses such
# a folder (status 2), before it serves anything (its user runs without rights here): a
# folder it may not write in, one it may not make, and one that a file or a link that leads
# nowhere stands in the place or in the way of.
foreach(case
        "a_read_only_folder|ro|[^\n]*/ro: no file can be written in it: Permission denied"
        "in_a_read_only_folder|ro/certificates|[^\n]*/ro/certificates: no folder can be made in [^\n]*/ro: Permission denied"
        "past_a_file|afile/certificates|[^\n]*/afile/certificates: [^\n]*/afile is not a folder"
        "a_link_that_leads_nowhere|gone|[^\n]*/gone: a link that leads nowhere"
        "past_a_link_that_leads_nowhere|gone/certificates|[^\n]*/gone/certificates: [^\n]*/gone is a link that leads nowhere")
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 name)
  list(GET fields 1 folder)
  list(GET fields 2 message)
  tool_refuses(ostrana-service certificates_${name} "--certificates ${message}"
               ARGS --certificates ${r}/${folder} --seconds 1 KEEPS ${r}/ro ${r}/gone
               WITHOUT_RIGHTS)
endforeach()
# Without --certificates the service keeps them in the game's caches folder: one where they
# cannot be made is refused as the game refuses its own folders, with one line and status 2,
# before it serves anything, where it said two lines ("Cannot create folder …" and "cannot
# make the folder …") and ended with status 1. Its user runs without rights here.
tool_run(ostrana_service_refuses_a_default_certificates_folder_it_may_not_make 2
         COMMAND ${without_rights} $<TARGET_FILE:ostrana-service> --seconds 1
         STDERR "^ostrana-service: cannot keep its certificates: [^\n]*/ro/tottermere/ostrana-service: no folder can be made in [^\n]*/ro: Permission denied \\(--certificates DIR names another folder to keep them in\\)\n$"
         REJECT "listening" KEEPS ${r}/ro ENV XDG_CACHE_HOME=${r}/ro
         FIXTURES tool_runs_read_only)
# Certificates it cannot write in a folder it may write in are said with the file and why,
# with status 1: here where one of the files is a folder.
tool_run(ostrana_service_says_why_it_cannot_write_certificates_over_a_folder 1
         COMMAND ${without_rights} $<TARGET_FILE:ostrana-service>
                 --certificates ${r}/ca-is-a-folder --seconds 1
         STDERR "ostrana-service: cannot write [^\n]*/ca-is-a-folder/ca.pem: a folder, not a regular file\n"
         REJECT "listening" FIXTURES tool_runs_read_only)
