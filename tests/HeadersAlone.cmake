# Every header compiles on its own: one translation unit per header of src/, tools/, tests/
# (and bench/ where the benchmarks are built) that includes that header and nothing else,
# compiled file by file with no precompiled header. The unity batches and precompiled headers
# of the scripts' trees bring each file headers that its batch-mates or the precompiled header
# included first, so a header that leaves out an include of its own (a type it names, a
# function it calls) still builds there and breaks the next file-by-file build: scripts/fuzz,
# the plain CMake build, or a file that comes to include it first. Here it fails at once,
# naming the header. Included by tests/CMakeLists.txt; `cmake --build build/test --target
# headers_alone` builds these alone.
set(header_roots src tools tests)
if(TARGET benchmark::benchmark)
  list(APPEND header_roots bench)
endif()
set(header_globs)
foreach(root ${header_roots})
  list(APPEND header_globs ${PROJECT_SOURCE_DIR}/${root}/*.h)
endforeach()
file(GLOB_RECURSE headers CONFIGURE_DEPENDS ${header_globs})

set(alone_dir ${CMAKE_CURRENT_BINARY_DIR}/headers-alone)
set(alone_sources)
foreach(header ${headers})
  file(RELATIVE_PATH name ${PROJECT_SOURCE_DIR} ${header})
  string(MAKE_C_IDENTIFIER "${name}" stem)
  set(source ${alone_dir}/${stem}.cpp)
  # Written only when it changes, so that a configure rebuilds nothing.
  file(CONFIGURE OUTPUT ${source} CONTENT "#include \"${header}\"\n" @ONLY)
  list(APPEND alone_sources ${source})
endforeach()

add_library(headers_alone OBJECT ${alone_sources})
# One header a translation unit: no batches. Where the libraries are given the standard headers
# precompiled (clang), so is each of these: parsing the standard library again for each
# header would cost the check three times as much; a header that leaves out a standard header
# of that list is caught by a build without precompiled headers (GCC's, scripts/fuzz's).
set_target_properties(headers_alone PROPERTIES UNITY_BUILD OFF)
if(TOTTERMERE_USE_PCH)
  target_precompile_headers(headers_alone PRIVATE ${TOTTERMERE_PCH_HEADERS})
endif()
# The include paths and definitions of everything whose headers are here.
target_link_libraries(headers_alone PRIVATE test_support GTest::gmock gameplay menus shop
                      ostrana_ui levelchecker levelsolver soundrecipes moviemaking levelsession
                      toolarguments ostrana_service)
target_include_directories(headers_alone PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/gameplay
                           ${CMAKE_CURRENT_SOURCE_DIR}/fuzz)
if(TARGET benchmark::benchmark)
  target_link_libraries(headers_alone PRIVATE benchmark::benchmark)
endif()
if(TARGET ostrana_ui_tests)
  target_compile_definitions(headers_alone PRIVATE
                             STATUSBAR_THEME_PACKAGE="${statusbar_theme_package}")
endif()
