# cmake --install: the plug-ins where hosts look for them. Into a home
# folder (--prefix ~) they go to ~/.vst and ~/.lv2, the folders every Linux
# host searches by default; into any other prefix to PREFIX/lib/vst and
# PREFIX/lib/lv2 (/usr/local/lib/vst ...). The folders are chosen when the
# install runs, since that is when --prefix is known. script/install does the
# same from an unpacked archive, and also reads VST_PATH and LV2_PATH.
install(CODE [[
  file(REAL_PATH "${CMAKE_INSTALL_PREFIX}" varnoxel_prefix)
  set(varnoxel_home "$ENV{HOME}")
  if(varnoxel_home)
    file(REAL_PATH "${varnoxel_home}" varnoxel_home)
  endif()
  if(varnoxel_home AND varnoxel_prefix STREQUAL varnoxel_home)
    set(VARNOXEL_VST_FOLDER .vst)
    set(VARNOXEL_LV2_FOLDER .lv2)
  else()
    set(VARNOXEL_VST_FOLDER lib/vst)
    set(VARNOXEL_LV2_FOLDER lib/lv2)
  endif()
]])

# A VST 2 plug-in: its one library into the VST folder.
function(varnoxel_install_vst target)
  if(NOT WIN32)
    install(TARGETS ${target} LIBRARY DESTINATION "\${VARNOXEL_VST_FOLDER}")
  endif()
endfunction()

# An LV2 bundle: its libraries (targets) and data files into BUNDLE inside
# the LV2 folder.
function(varnoxel_install_lv2 bundle)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TARGETS;FILES")
  if(NOT WIN32)
    if(arg_TARGETS)
      install(TARGETS ${arg_TARGETS} LIBRARY DESTINATION "\${VARNOXEL_LV2_FOLDER}/${bundle}")
    endif()
    if(arg_FILES)
      install(FILES ${arg_FILES} DESTINATION "\${VARNOXEL_LV2_FOLDER}/${bundle}")
    endif()
  endif()
endfunction()

varnoxel_install_vst(Varnoxel)
