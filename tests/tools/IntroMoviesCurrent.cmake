# Whether the intro movies committed in the bundle show what the code makes now. The encoded
# bytes cannot tell: x264 writes other bytes on a CPU with other instructions (AVX2 or
# AVX-512, say) and after any update of x264 or ffmpeg, from the same pictures. So it
# compares what moviemaker hands ffmpeg, which is the same on every x86-64 machine:
#   1. it films both movies as scripts/render-movie does, with their manifests (the digest of
#      every picture and of the mixed sound, tools/moviemaker/MovieManifest.h), and compares
#      each manifest with the one committed beside the movie, all but its last line;
#   2. the committed movie is the one that manifest was written with (its last line, the
#      digest of the encoded file);
#   3. the committed movie decodes to as many pictures as the manifest lists, of its size,
#      and has its sound.
#   cmake -DMOVIEMAKER=path -DBUNDLE=dir -DWORK=dir [-DFFPROBE=path] -P IntroMoviesCurrent.cmake
if(NOT FFPROBE)
  find_program(FFPROBE ffprobe)
  if(NOT FFPROBE)
    message(FATAL_ERROR "ffprobe (Debian's ffmpeg) is needed to decode the committed movies")
  endif()
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(renew "run scripts/render-movie and commit both movies with their manifests")
set(stale "")
foreach(cut "tablet|Video.mp4" "phone|Video~iphone.mp4")
  string(REPLACE "|" ";" cut "${cut}")
  list(GET cut 0 layout)
  list(GET cut 1 name)
  set(committed "${BUNDLE}/${name}")
  if(NOT EXISTS "${committed}.manifest")
    list(APPEND stale "bundle/${name}.manifest is missing")
    continue()
  endif()
  execute_process(COMMAND "${MOVIEMAKER}" --layout ${layout} --out "${WORK}/${name}"
                          --manifest "${WORK}/${name}.manifest"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 600)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "moviemaker could not film the ${layout}'s movie (${status}):\n${out}${err}")
  endif()

  # 1. What the code hands ffmpeg now, line by line; the movie lines aside.
  file(STRINGS "${committed}.manifest" was)
  file(STRINGS "${WORK}/${name}.manifest" now)
  set(was_movie "${was}")
  list(FILTER was EXCLUDE REGEX "^movie ")
  list(FILTER now EXCLUDE REGEX "^movie ")
  list(FILTER was_movie INCLUDE REGEX "^movie ")
  if(NOT was STREQUAL now)
    list(LENGTH was was_count)
    list(LENGTH now now_count)
    set(first "")
    foreach(i RANGE 0 ${was_count})
      if(i GREATER_EQUAL was_count OR i GREATER_EQUAL now_count)
        set(first "it has ${was_count} lines where the code makes ${now_count}")
        break()
      endif()
      list(GET was ${i} a)
      list(GET now ${i} b)
      if(NOT a STREQUAL b)
        string(REGEX REPLACE " [0-9a-f]+$" "" what "${b}")
        set(first "from \"${what}\" on")
        break()
      endif()
    endforeach()
    list(APPEND stale "bundle/${name} shows other pictures or sound than the code makes now (its manifest differs ${first})")
    continue()
  endif()

  # 2. The committed movie is the one its manifest was written with.
  file(SHA256 "${committed}" digest)
  if(NOT was_movie STREQUAL "movie ${digest}")
    list(APPEND stale "bundle/${name} is not the movie its manifest was written with (its digest is ${digest}, the manifest's ${was_movie})")
    continue()
  endif()

  # 3. It decodes to the manifest's pictures, and has its sound.
  list(FILTER now INCLUDE REGEX "^pictures ")
  string(REGEX MATCH "^pictures ([0-9]+) of ([0-9]+)x([0-9]+) " ignored "${now}")
  set(expected "${CMAKE_MATCH_2},${CMAKE_MATCH_3},${CMAKE_MATCH_1}")
  execute_process(COMMAND "${FFPROBE}" -v error -count_frames -select_streams v:0
                          -show_entries stream=width,height,nb_read_frames -of csv=p=0
                          "${committed}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE video ERROR_VARIABLE err
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  execute_process(COMMAND "${FFPROBE}" -v error -select_streams a:0
                          -show_entries stream=codec_type -of csv=p=0 "${committed}"
                  OUTPUT_VARIABLE sound OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0 OR NOT video STREQUAL expected OR NOT sound STREQUAL "audio")
    list(APPEND stale "bundle/${name} does not decode as its manifest says: width, height and pictures \"${video}\" where the manifest has \"${expected}\", sound \"${sound}\" ${err}")
  endif()
endforeach()
if(stale)
  list(JOIN stale "\n" stale)
  message(FATAL_ERROR "${stale}\n(What the code makes now is in ${WORK}.) To bring them up to date, ${renew}.")
endif()
file(REMOVE_RECURSE "${WORK}")
