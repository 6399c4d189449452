# Linux x86-64 binaries that run on glibc 2.31 and later: this machine's
# compiler against the headers and libraries of a Debian 11 root
# (script/debian-root, passed as VARNOXEL_SYSROOT), the C++ runtime and
# libgcc linked in and hidden. X11 and JACK stay the system's.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)

if(NOT VARNOXEL_SYSROOT)
  set(VARNOXEL_SYSROOT "$ENV{VARNOXEL_SYSROOT}")
endif()
if(NOT IS_DIRECTORY "${VARNOXEL_SYSROOT}/usr/include")
  message(FATAL_ERROR "VARNOXEL_SYSROOT must name the Debian 11 root (script/debian-root): '${VARNOXEL_SYSROOT}'")
endif()
set(ENV{VARNOXEL_SYSROOT} "${VARNOXEL_SYSROOT}")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES VARNOXEL_SYSROOT)
set(CMAKE_SYSROOT "${VARNOXEL_SYSROOT}")
set(VARNOXEL_PORTABLE ON)

# Debian's compiler looks for the start files and libraries in this
# machine's multiarch folder even with a sysroot: the root's come first.
set(multiarch "${VARNOXEL_SYSROOT}/usr/lib/x86_64-linux-gnu")
set(link_flags "-B${multiarch}/ -L${multiarch} -static-libstdc++ -static-libgcc -pthread -Wl,--exclude-libs,ALL")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${link_flags}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${link_flags}")

# Not a cross build as far as the tests go (they need this machine's
# libraries), but its programs run here: build steps that run one (the LV2
# description) start it directly.
set(CMAKE_CROSSCOMPILING_EMULATOR env)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "${VARNOXEL_SYSROOT}")
set(ENV{PKG_CONFIG_LIBDIR} "${multiarch}/pkgconfig:${VARNOXEL_SYSROOT}/usr/share/pkgconfig")
