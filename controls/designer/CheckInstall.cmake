# Installs the designer component into a staging folder (DESTDIR) and checks that the installed plugin
# loads the installed controls library, not the one in the build tree.
#   cmake -DBUILD_DIR=<build> -DSTAGE=<folder> -DPLUGIN_DIR=<plugin install folder> -P CheckInstall.cmake
file(REMOVE_RECURSE "${STAGE}")
execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${STAGE}" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --component ostrik_designer
  RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Installing the designer component failed: ${status}")
endif()
set(plugin "${STAGE}${PLUGIN_DIR}/libostrik_designer.so")
if(NOT EXISTS "${plugin}")
  message(FATAL_ERROR "No installed plugin at ${plugin}")
endif()
execute_process(COMMAND ldd "${plugin}" OUTPUT_VARIABLE libraries RESULT_VARIABLE status)
if(NOT status EQUAL 0 OR NOT libraries MATCHES "libkardimo_controls\\.so => ([^ \n]+)")
  message(FATAL_ERROR "The installed plugin does not find the controls library:\n${libraries}")
endif()
file(REAL_PATH "${CMAKE_MATCH_1}" library)
file(REAL_PATH "${STAGE}" stage)
string(FIND "${library}" "${stage}/" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "The installed plugin loads ${library}, not the installed library")
endif()
file(REMOVE_RECURSE "${STAGE}")
