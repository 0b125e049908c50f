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

# Qt's own Czech texts (the standard dialogs, the edit menus): qt_cs and the catalogues it names, in the
# translations folder beside the programs, where Qt looks for them in a folder deployed without qt.conf.
# The catalogues are the same on every platform: the Windows Qt's own when it has them, else the host's
# (Debian's qt6-translations-l10n).
set(KARDIMO_QT_CZECH qt_cs.qm qtbase_cs.qm qtmultimedia_cs.qm)
find_path(KARDIMO_QT_TRANSLATIONS qt_cs.qm
  PATHS "${QT6_INSTALL_PREFIX}/translations" "${QT_HOST_PATH}/share/qt6/translations"
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT KARDIMO_QT_TRANSLATIONS)
  message(FATAL_ERROR "Qt's Czech translations (qt_cs.qm) were not found; on Debian: qt6-translations-l10n")
endif()
foreach(catalogue IN LISTS KARDIMO_QT_CZECH)
  file(COPY "${KARDIMO_QT_TRANSLATIONS}/${catalogue}" DESTINATION "${runtime_dir}/translations")
endforeach()
