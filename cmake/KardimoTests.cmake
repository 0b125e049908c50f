# Every tst_*.cpp in a test folder is one Qt Test executable and one CTest test.
# Optional support sources (fixtures shared by the folder's tests) are compiled into each of them; ALSO
# names tests of other folders that this folder builds too (the Windows build runs them under wine).
set(KARDIMO_TEST_RUNTIME_DIR "${CMAKE_BINARY_DIR}/test-runtime")
file(MAKE_DIRECTORY "${KARDIMO_TEST_RUNTIME_DIR}")
file(CHMOD "${KARDIMO_TEST_RUNTIME_DIR}" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)

function(kardimo_add_tests area)
  cmake_parse_arguments(ARG "" "TIMEOUT" "LIBS;SUPPORT;ALSO" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  # The support sources are compiled once for the folder and linked into each test.
  set(support "")
  if(ARG_SUPPORT)
    set(support "${area}_test_support")
    add_library(${support} OBJECT ${ARG_SUPPORT})
    target_include_directories(${support} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${support} PUBLIC Qt6::Test ${ARG_LIBS})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp")
  list(APPEND sources ${ARG_ALSO})
  if(WIN32)
    # Under wine (the cross-compiling emulator) Qt sees host variables only when they start with WINEQT_.
    set(environment "WINEQT_QPA_PLATFORM=offscreen;WINEQT_FORCE_STDERR_LOGGING=1;WINEDEBUG=-all")
  else()
    set(environment "QT_QPA_PLATFORM=offscreen;XDG_RUNTIME_DIR=${KARDIMO_TEST_RUNTIME_DIR}")
  endif()
  foreach(source IN LISTS sources)
    get_filename_component(base "${source}" NAME_WE)
    set(target "${area}_${base}")
    add_executable(${target} "${source}")
    target_include_directories(${target} PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} PRIVATE Qt6::Test ${support} ${ARG_LIBS})
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      TIMEOUT ${ARG_TIMEOUT}
      ENVIRONMENT "${environment}")
  endforeach()
endfunction()
