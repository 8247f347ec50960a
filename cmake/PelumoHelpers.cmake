# Small functions every folder uses to declare its targets the same way.

# pelumo_engine_module(NAME name SOURCES ... [DEPS ...])
# One engine facility. Its sources compile once (object library `pelumo_engine_<name>_obj`);
# tests link the static `pelumo_engine_<name>`, the app links the shared `pelumo-engine` made of
# every module's objects. DEPS names other modules as `pelumo_engine_<other>` and outside
# libraries by their imported targets.
function(pelumo_engine_module)
  cmake_parse_arguments(M "" "NAME" "SOURCES;DEPS" ${ARGN})
  set(target pelumo_engine_${M_NAME})
  set(obj_deps "")
  foreach(d ${M_DEPS})
    if(d MATCHES "^pelumo_engine_")
      list(APPEND obj_deps ${d}_obj)
    else()
      list(APPEND obj_deps ${d})
    endif()
  endforeach()
  add_library(${target}_obj OBJECT ${M_SOURCES})
  target_include_directories(${target}_obj PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target}_obj PUBLIC ${obj_deps})
  add_library(${target} STATIC $<TARGET_OBJECTS:${target}_obj>)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${M_DEPS})
  set_property(GLOBAL APPEND PROPERTY PELUMO_ENGINE_MODULES ${target}_obj)
endfunction()

# pelumo_test(NAME name SOURCES ... [LIBS ...])
# A GoogleTest executable whose cases are registered with CTest one by one.
function(pelumo_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Tests of the logic get a fresh logic context for every case.
  if("pelumo_logic" IN_LIST T_LIBS OR "pelumo_app" IN_LIST T_LIBS)
    target_sources(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/logic_context_listener.cpp)
  endif()
  target_include_directories(${T_NAME} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${T_NAME} PRIVATE
    PELUMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PELUMO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${T_NAME} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${PROJECT_BINARY_DIR}
    PROPERTIES ENVIRONMENT "SDL_VIDEODRIVER=offscreen;SDL_AUDIODRIVER=dummy")
endfunction()

# pelumo_bench(NAME name SOURCES ... [LIBS ...])
function(pelumo_bench)
  cmake_parse_arguments(B "" "NAME" "SOURCES;LIBS" ${ARGN})
  add_executable(${B_NAME} ${B_SOURCES})
  target_link_libraries(${B_NAME} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  target_include_directories(${B_NAME} PRIVATE ${PROJECT_SOURCE_DIR})
  target_compile_definitions(${B_NAME} PRIVATE PELUMO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endfunction()

# Adds every leaf folder below `root` that has a CMakeLists.txt (leaf files never add folders).
function(pelumo_add_leaf_dirs root)
  file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${root}/*/CMakeLists.txt)
  list(SORT lists)
  foreach(f ${lists})
    get_filename_component(d ${f} DIRECTORY)
    add_subdirectory(${d})
  endforeach()
endfunction()
