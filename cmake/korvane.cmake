# Helpers shared by every room's CMakeLists.txt.

# korvane_room(NAME [USES room...] [LIBS lib...] [EXCLUDE file...]): a static
# library korvane_NAME from NAME/*.cpp that links the rooms it USES (every room
# whose headers it includes) and the external libraries it needs. The arrows
# between rooms are these declarations; scripts/check-rooms checks them
# against the includes, and docs/architecture.md draws them.
function(korvane_room name)
  cmake_parse_arguments(R "" "" "USES;LIBS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${R_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(korvane_${name} STATIC ${srcs})
  target_compile_definitions(korvane_${name} PRIVATE KORVANE_RUN_DIR="${KORVANE_RUN_DIR}")
  set(uses)
  foreach(r ${R_USES})
    list(APPEND uses korvane_${r})
  endforeach()
  target_link_libraries(korvane_${name} PUBLIC ${uses} ${R_LIBS} Threads::Threads ${CMAKE_DL_LIBS})
  set_property(GLOBAL APPEND PROPERTY KORVANE_ROOMS ${name})
  set_property(GLOBAL PROPERTY KORVANE_USES_${name} ${R_USES})
endfunction()

# Sets OUT to TRUE when one of ROOMS is TARGET_ROOM or uses it, directly or
# through the rooms it uses.
function(korvane_rooms_reach out target_room)
  set(open ${ARGN})
  set(seen)
  while(open)
    list(POP_FRONT open r)
    if(r STREQUAL target_room)
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT r IN_LIST seen)
      list(APPEND seen ${r})
      get_property(uses GLOBAL PROPERTY KORVANE_USES_${r})
      list(APPEND open ${uses})
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# An in-process test or benchmark that links the network sends the
# simulation's messages as the game does: the network's senders are put into
# the simulation's table before main (tests/support/sim_messages_connected.cpp).
function(korvane_connect_sim_messages target)
  set(rooms ${ARGN})
  if(NOT rooms)
    set(rooms front)
  endif()
  korvane_rooms_reach(reaches net ${rooms})
  if(reaches)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/sim_messages_connected.cpp)
  endif()
endfunction()

# Links TARGET with the rooms named, and through them with every room they
# use; without names, with front, the room on top, and so with the whole game.
function(korvane_link_game target)
  set(rooms ${ARGN})
  if(NOT rooms)
    set(rooms front)
  endif()
  set(libs)
  foreach(r ${rooms})
    list(APPEND libs korvane_${r})
  endforeach()
  target_link_libraries(${target} PRIVATE ${libs} Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

# korvane_test(NAME SOURCES src... [LABELS l...] [ROOMS room...]): a GoogleTest
# executable linked with the rooms named (and the rooms they use), by default
# with the room its directory is named after, else with the whole game;
# registered with CTest.
function(korvane_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LABELS;ROOMS" ${ARGN})
  # A test file not written yet is left out rather than breaking the configure step.
  set(present)
  foreach(src ${T_SOURCES})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${src} OR IS_ABSOLUTE ${src})
      list(APPEND present ${src})
    else()
      message(WARNING "${name}: ${src} does not exist yet")
    endif()
  endforeach()
  set(register ON)
  if(NOT present)
    # Keep the target so that the directory's other commands still apply.
    set(present ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
    set(register OFF)
  endif()
  add_executable(${name} ${present})
  # Without ROOMS, a test in tests/ROOM/ links that room (and what it uses).
  set(rooms ${T_ROOMS})
  get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  get_property(all_rooms GLOBAL PROPERTY KORVANE_ROOMS)
  if(NOT rooms AND dir IN_LIST all_rooms)
    set(rooms ${dir})
  endif()
  korvane_link_game(${name} ${rooms})
  korvane_connect_sim_messages(${name} ${rooms})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KORVANE_RUN_DIR="${KORVANE_RUN_DIR}"
    KORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT register)
    return()
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}" DISCOVERY_TIMEOUT 60)
  # The rooms whose threads meet (network, session, lobby, replay) also run
  # under the thread sanitizer: their tests get the label "threads" too,
  # those that draw on a display excepted. The label is added once the tests
  # are discovered, after the discovery's own file.
  if(KORVANE_THREAD_TESTS AND NOT "x11" IN_LIST T_LABELS AND NOT "display" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY KORVANE_THREAD_TEST_TARGETS ${name})
    set(label_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_thread_label.cmake)
    set(labels ${T_LABELS} threads)
    file(WRITE ${label_file}
      "foreach(t IN LISTS ${name}_TESTS)\n  set_tests_properties(\"\${t}\" PROPERTIES LABELS \"${labels}\")\nendforeach()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${label_file})
  endif()
endfunction()
