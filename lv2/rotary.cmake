# The cabinet as an LV2 effect: its adapter, the loadable library in its
# bundle folder and the description beside it. Linux only, as the LV2 build.
add_library(varnoxel_rotary_lv2 STATIC ${CMAKE_CURRENT_LIST_DIR}/rotary_lv2.cpp)
varnoxel_view(varnoxel_rotary_lv2 lv2)
target_link_libraries(varnoxel_rotary_lv2 PUBLIC varnoxel_rotary)

set(VARNOXEL_ROTARY_BUNDLE ${CMAKE_BINARY_DIR}/bundles/VarnoxelRotary.lv2)
add_library(VarnoxelRotaryLv2 MODULE ${CMAKE_CURRENT_LIST_DIR}/rotary_entry.cpp)
set_target_properties(VarnoxelRotaryLv2 PROPERTIES PREFIX "" OUTPUT_NAME VarnoxelRotary
                      LIBRARY_OUTPUT_DIRECTORY ${VARNOXEL_ROTARY_BUNDLE})
target_link_libraries(VarnoxelRotaryLv2 PRIVATE varnoxel_rotary_lv2)
target_link_options(VarnoxelRotaryLv2 PRIVATE -Wl,--no-undefined -Wl,-z,defs
                    -Wl,--version-script=${CMAKE_CURRENT_LIST_DIR}/VarnoxelRotary.map)
set_target_properties(VarnoxelRotaryLv2 PROPERTIES LINK_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/VarnoxelRotary.map)

# The description, made from the control table by a program of the build
# host.
add_executable(varnoxel-rotary-lv2-ttl ${CMAKE_CURRENT_LIST_DIR}/rotary_ttl.cpp)
target_link_libraries(varnoxel-rotary-lv2-ttl PRIVATE varnoxel_rotary_lv2 varnoxel_version)
add_custom_command(OUTPUT ${VARNOXEL_ROTARY_BUNDLE}/manifest.ttl ${VARNOXEL_ROTARY_BUNDLE}/VarnoxelRotary.ttl
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${VARNOXEL_ROTARY_BUNDLE}
                   COMMAND varnoxel-rotary-lv2-ttl ${VARNOXEL_ROTARY_BUNDLE}
                   DEPENDS varnoxel-rotary-lv2-ttl
                   COMMENT "Describing the cabinet's LV2 bundle")
add_custom_target(varnoxel_rotary_lv2_ttl ALL
                  DEPENDS ${VARNOXEL_ROTARY_BUNDLE}/manifest.ttl ${VARNOXEL_ROTARY_BUNDLE}/VarnoxelRotary.ttl)
add_dependencies(VarnoxelRotaryLv2 varnoxel_rotary_lv2_ttl)
