# The Windows build puts its programs into <build>/bin together with what they need at run time: the Qt
# libraries, the platform, style and image-format plugins in their folders, and the mingw runtime
# libraries. The programs start from there as they will from the deployed folder.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin")
set(runtime_dir "${CMAKE_BINARY_DIR}/bin")

foreach(module Core Gui Widgets Test)
  file(COPY "${QT6_INSTALL_PREFIX}/bin/Qt6${module}.dll" DESTINATION "${runtime_dir}")
endforeach()
foreach(plugin platforms/qwindows.dll platforms/qoffscreen.dll platforms/qminimal.dll
               styles/qwindowsvistastyle.dll imageformats/qico.dll imageformats/qgif.dll imageformats/qjpeg.dll)
  get_filename_component(folder "${plugin}" DIRECTORY)
  if(EXISTS "${QT6_INSTALL_PREFIX}/plugins/${plugin}")
    file(COPY "${QT6_INSTALL_PREFIX}/plugins/${plugin}" DESTINATION "${runtime_dir}/${folder}")
  endif()
endforeach()
foreach(library libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=${library}
                  OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${found}" OR NOT EXISTS "${found}")
    message(FATAL_ERROR "The mingw runtime library ${library} was not found")
  endif()
  file(COPY "${found}" DESTINATION "${runtime_dir}")
endforeach()
