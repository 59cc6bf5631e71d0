# Libraries and settings shared by the 32-bit build and the 64-bit build of the package's programs.
get_filename_component(TN_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

add_compile_options(-Wall -Wextra)
# Unreferenced functions and data are left out of every executable.
add_compile_options(-ffunction-sections -fdata-sections)
add_link_options(-Wl,--gc-sections)
# Processor exceptions are thrown at the faulting instruction; destructors must still run.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fnon-call-exceptions>)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
include(${CMAKE_CURRENT_LIST_DIR}/Release.cmake)
include(${CMAKE_CURRENT_LIST_DIR}/VersionResource.cmake)

# Fully static executables: they run with nothing beside them.
function(tn_static target)
  target_link_options(${target} PRIVATE -static -static-libgcc -static-libstdc++)
endfunction()
function(tn_console_exe target)
  tn_static(${target})
  target_link_options(${target} PRIVATE -municode)
endfunction()
function(tn_gui_exe target)
  tn_static(${target})
  target_link_options(${target} PRIVATE -municode -mwindows)
endfunction()

# The LZMA SDK decoder from Debian's lzma-dev.
set(TN_LZMA_SDK /usr/include/lzma)
if(NOT EXISTS ${TN_LZMA_SDK}/LzmaDec.c)
  message(FATAL_ERROR "LzmaDec.c not found in ${TN_LZMA_SDK}: install lzma-dev")
endif()
add_library(lzmadec STATIC ${TN_LZMA_SDK}/LzmaDec.c)
target_include_directories(lzmadec SYSTEM PUBLIC ${TN_LZMA_SDK})
target_compile_options(lzmadec PRIVATE -w)

# The product's layers, one static library each, from the bottom: tn_foundation, tn_winsys, tn_core (what the
# installer and the package's programs share: failure policy, exit codes, run state, site identity, the shared
# authentication package and the protocols of the programs), then, in the installer's build only,
# tn_installlib, tn_upgrade, tn_ui and tn_installer (cmake/InstallerLayers.cmake). A library links only the
# layers below it, so a call into a layer above fails to link; cmake/CheckLayers.py catches the includes.
function(tn_layer target dir)
  file(GLOB sources CONFIGURE_DEPENDS ${TN_ROOT}/${dir}/*.cpp)
  add_library(${target} STATIC ${sources} ${TN_ROOT}/cmake/empty.cpp)
  target_include_directories(${target} PUBLIC ${TN_ROOT})
  target_link_libraries(${target} PUBLIC ${ARGN})
endfunction()

# Only known DLLs are imported: a library that is not one is searched for in the program's own folder first
# (a download folder, for the installer), so version.dll, Secur32.dll and crypt32.dll are loaded from the
# system folder at run time (winsys/SystemDlls.h).
tn_layer(tn_foundation foundation user32)
tn_layer(tn_winsys winsys tn_foundation ole32 oleaut32 uuid shell32 shlwapi advapi32 ntdll)
tn_layer(tn_core core tn_winsys)

find_package(Python3 REQUIRED COMPONENTS Interpreter)
