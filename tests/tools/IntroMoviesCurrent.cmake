# Films both intro movies as scripts/render-movie does and compares them, byte for byte, with
# the two committed in the bundle: the same code, art, level and sounds give the same bytes,
# so any difference means the committed movies no longer show what the game makes.
#   cmake -DMOVIEMAKER=path -DBUNDLE=dir -DWORK=dir -P IntroMoviesCurrent.cmake
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(stale "")
foreach(cut "tablet|Video.mp4" "phone|Video~iphone.mp4")
  string(REPLACE "|" ";" cut "${cut}")
  list(GET cut 0 layout)
  list(GET cut 1 name)
  execute_process(COMMAND "${MOVIEMAKER}" --layout ${layout} --out "${WORK}/${name}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "moviemaker could not film the ${layout}'s movie (${status}):\n${out}${err}")
  endif()
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/${name}" "${BUNDLE}/${name}"
                  RESULT_VARIABLE differs OUTPUT_QUIET ERROR_QUIET)
  if(NOT differs EQUAL 0)
    list(APPEND stale "bundle/${name}")
  endif()
endforeach()
if(stale)
  string(REPLACE ";" " and " stale "${stale}")
  message(FATAL_ERROR
          "${stale} differ from what the code makes now (the new ones are in ${WORK}): run "
          "scripts/render-movie and commit both movies. (After an update of ffmpeg or x264 alone "
          "the bytes change too; film and commit them the same way.)")
endif()
file(REMOVE_RECURSE "${WORK}")
