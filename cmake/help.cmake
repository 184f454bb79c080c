# Help files and the help-line file: every module's help source goes into
# one build of vxr_dlgc once all folders are read, because pages of one
# topic letter share a file and every menu shares vxr_help.pd0.
#
# vxr_add_help(SOURCES help/viewer.hlp ...)   (paths relative to the folder)
# Tests that read the files depend on the target vxr_help_files.
function(vxr_add_help)
  cmake_parse_arguments(H "" "" "SOURCES" ${ARGN})
  foreach(s IN LISTS H_SOURCES)
    get_filename_component(abs ${s} ABSOLUTE)
    set_property(GLOBAL APPEND PROPERTY VXR_HELP_SOURCES ${abs})
  endforeach()
endfunction()

function(_vxr_build_help_files)
  get_property(sources GLOBAL PROPERTY VXR_HELP_SOURCES)
  if(NOT sources OR NOT TARGET vxr_dlgc)
    return()
  endif()
  set(stamp ${CMAKE_BINARY_DIR}/tools/help_files.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin
    COMMAND vxr_dlgc help ${CMAKE_BINARY_DIR}/bin ${sources}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS vxr_dlgc ${sources}
    COMMENT "Help files and vxr_help.pd0")
  add_custom_target(vxr_help_files ALL DEPENDS ${stamp})
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL _vxr_build_help_files)
