# Helpers shared by every room's CMakeLists.txt.

# korvane_room(NAME [LIBS lib...]): a static library korvane_NAME from NAME/*.cpp.
# Rooms do not list each other: executables link the whole game with
# korvane_link_game().
function(korvane_room name)
  cmake_parse_arguments(R "" "" "LIBS;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(ex ${R_EXCLUDE})
    list(REMOVE_ITEM srcs ${CMAKE_CURRENT_SOURCE_DIR}/${ex})
  endforeach()
  if(NOT srcs)
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(korvane_${name} STATIC ${srcs})
  target_compile_definitions(korvane_${name} PRIVATE KORVANE_RUN_DIR="${KORVANE_RUN_DIR}")
  if(R_LIBS)
    target_link_libraries(korvane_${name} PUBLIC ${R_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KORVANE_ROOMS korvane_${name})
endfunction()

# Links every game room (or only the rooms named) into TARGET inside one
# linker group, so that calls between rooms resolve in any direction.
function(korvane_link_game target)
  get_property(rooms GLOBAL PROPERTY KORVANE_ROOMS)
  if(ARGN)
    set(rooms)
    foreach(r ${ARGN})
      list(APPEND rooms korvane_${r})
    endforeach()
  endif()
  set(libs)
  set(extras)
  foreach(r ${rooms})
    list(APPEND libs $<TARGET_FILE:${r}>)
    add_dependencies(${target} ${r})
    get_target_property(extra ${r} INTERFACE_LINK_LIBRARIES)
    if(extra)
      list(APPEND extras ${extra})
    endif()
  endforeach()
  # External libraries come after the group, so that the rooms' references resolve.
  target_link_libraries(${target} PRIVATE -Wl,--start-group ${libs} -Wl,--end-group
                        ${extras} Threads::Threads ${CMAKE_DL_LIBS})
endfunction()

# korvane_test(NAME SOURCES src... [LABELS l...] [ROOMS room...]): a GoogleTest
# executable linked with the whole game (or only the rooms named), registered
# with CTest.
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
  korvane_link_game(${name} ${T_ROOMS})
  target_link_libraries(${name} PRIVATE GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE KORVANE_RUN_DIR="${KORVANE_RUN_DIR}"
    KORVANE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" KORVANE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  if(NOT register)
    return()
  endif()
  include(GoogleTest)
  gtest_discover_tests(${name} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    PROPERTIES LABELS "${T_LABELS}" DISCOVERY_TIMEOUT 60)
endfunction()
