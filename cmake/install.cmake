# cmake --install: the plug-ins where hosts look for them. Into a home
# folder (--prefix ~) they go to ~/.vst and ~/.lv2, the folders every Linux
# host searches by default; into any other prefix to PREFIX/lib/vst and
# PREFIX/lib/lv2 (/usr/local/lib/vst ...). The folders are chosen when the
# install runs, since that is when --prefix is known. script/install does the
# same from an unpacked archive, and also reads VST_PATH and LV2_PATH.
#
# The install notes what it put in place in the list script/uninstall reads
# (~/.local/share/varnoxel/installed for a home folder, else
# PREFIX/share/varnoxel/installed): its files and the folders it made, so
# that uninstall takes out exactly those. A second install adds to the list.
install(CODE [[
  file(REAL_PATH "${CMAKE_INSTALL_PREFIX}" varnoxel_prefix)
  set(varnoxel_home "$ENV{HOME}")
  if(varnoxel_home)
    file(REAL_PATH "${varnoxel_home}" varnoxel_home)
  endif()
  if(varnoxel_home AND varnoxel_prefix STREQUAL varnoxel_home)
    set(VARNOXEL_VST_FOLDER .vst)
    set(VARNOXEL_LV2_FOLDER .lv2)
    set(varnoxel_data "$ENV{XDG_DATA_HOME}")
    if(NOT varnoxel_data)
      set(varnoxel_data "${varnoxel_home}/.local/share")
    endif()
    set(varnoxel_installed "${varnoxel_data}/varnoxel/installed")
  else()
    set(VARNOXEL_VST_FOLDER lib/vst)
    set(VARNOXEL_LV2_FOLDER lib/lv2)
    set(varnoxel_installed "${CMAKE_INSTALL_PREFIX}/share/varnoxel/installed")
  endif()
  # The folders of FOLDER and above that do not exist yet, outermost first,
  # onto varnoxel_made_folders.
  set(varnoxel_made_folders "")
  function(varnoxel_note_missing folder)
    set(missing "")
    while(NOT IS_DIRECTORY "${folder}")
      list(PREPEND missing "${folder}")
      get_filename_component(folder "${folder}" DIRECTORY)
    endwhile()
    set(varnoxel_made_folders ${varnoxel_made_folders} ${missing} PARENT_SCOPE)
  endfunction()
  get_filename_component(varnoxel_list_folder "${varnoxel_installed}" DIRECTORY)
  varnoxel_note_missing("${varnoxel_list_folder}")
]])

# Notes the folders an install into DESTINATION (below the prefix) will make.
function(varnoxel_install_note_folder destination)
  install(CODE "varnoxel_note_missing(\"\${CMAKE_INSTALL_PREFIX}/${destination}\")")
endfunction()

# A VST 2 plug-in: its one library into the VST folder.
function(varnoxel_install_vst target)
  if(NOT WIN32)
    varnoxel_install_note_folder("\${VARNOXEL_VST_FOLDER}")
    install(TARGETS ${target} LIBRARY DESTINATION "\${VARNOXEL_VST_FOLDER}")
  endif()
endfunction()

# An LV2 bundle: its libraries (targets) and data files into BUNDLE inside
# the LV2 folder.
function(varnoxel_install_lv2 bundle)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TARGETS;FILES")
  if(NOT WIN32)
    varnoxel_install_note_folder("\${VARNOXEL_LV2_FOLDER}/${bundle}")
    if(arg_TARGETS)
      install(TARGETS ${arg_TARGETS} LIBRARY DESTINATION "\${VARNOXEL_LV2_FOLDER}/${bundle}")
    endif()
    if(arg_FILES)
      install(FILES ${arg_FILES} DESTINATION "\${VARNOXEL_LV2_FOLDER}/${bundle}")
    endif()
  endif()
endfunction()

varnoxel_install_vst(Varnoxel)
varnoxel_install_vst(VarnoxelRotary)
if(NOT WIN32)
  varnoxel_install_lv2(Varnoxel.lv2 TARGETS VarnoxelLv2 VarnoxelLv2UI
                       FILES ${CMAKE_BINARY_DIR}/bundles/Varnoxel.lv2/manifest.ttl
                             ${CMAKE_BINARY_DIR}/bundles/Varnoxel.lv2/Varnoxel.ttl
                             ${CMAKE_BINARY_DIR}/bundles/Varnoxel.lv2/presets.ttl)
  varnoxel_install_lv2(VarnoxelRotary.lv2 TARGETS VarnoxelRotaryLv2 VarnoxelRotaryLv2UI
                       FILES ${VARNOXEL_ROTARY_BUNDLE}/manifest.ttl ${VARNOXEL_ROTARY_BUNDLE}/VarnoxelRotary.ttl)
endif()

# The list: what an earlier install listed, then the folders made and the
# files put in place now, in the order uninstall undoes backwards.
install(CODE [[
  set(varnoxel_lines "")
  if(EXISTS "${varnoxel_installed}")
    file(STRINGS "${varnoxel_installed}" varnoxel_lines)
  endif()
  list(REMOVE_DUPLICATES varnoxel_made_folders)
  foreach(varnoxel_folder IN LISTS varnoxel_made_folders)
    list(APPEND varnoxel_lines "folder ${varnoxel_folder}")
  endforeach()
  foreach(varnoxel_file IN LISTS CMAKE_INSTALL_MANIFEST_FILES)
    # The install script runs without the project's policies: no IN_LIST.
    list(FIND varnoxel_lines "file ${varnoxel_file}" varnoxel_at)
    if(varnoxel_at EQUAL -1)
      list(APPEND varnoxel_lines "file ${varnoxel_file}")
    endif()
  endforeach()
  list(JOIN varnoxel_lines "\n" varnoxel_text)
  file(WRITE "${varnoxel_installed}" "${varnoxel_text}\n")
  message(STATUS "Installed: listed in ${varnoxel_installed} for script/uninstall")
]])
