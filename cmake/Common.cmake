# Libraries and settings shared by the 32-bit build and the 64-bit build of the package's programs.
get_filename_component(TN_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

add_compile_options(-Wall -Wextra)
# Processor exceptions are thrown at the faulting instruction; destructors must still run.
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fnon-call-exceptions>)
add_compile_definitions(UNICODE _UNICODE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
include(${CMAKE_CURRENT_LIST_DIR}/Release.cmake)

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

# The product code: every source of the product's folders except the installer's entry point.
set(TN_PRODUCT_DIRS foundation winsys InstallLib installer upgrade ui)
set(TN_PRODUCT_SOURCES "")
foreach(dir ${TN_PRODUCT_DIRS})
  file(GLOB found CONFIGURE_DEPENDS ${TN_ROOT}/${dir}/*.cpp)
  list(APPEND TN_PRODUCT_SOURCES ${found})
endforeach()
list(REMOVE_ITEM TN_PRODUCT_SOURCES ${TN_ROOT}/installer/main.cpp)
add_library(tnproduct STATIC ${TN_PRODUCT_SOURCES} ${TN_ROOT}/cmake/empty.cpp)
target_include_directories(tnproduct PUBLIC ${TN_ROOT})
# Only known DLLs are imported: a library that is not one is searched for in the program's own folder first
# (a download folder, for the installer), so version.dll, Secur32.dll and crypt32.dll are loaded from the
# system folder at run time (winsys/SystemDlls.h).
target_link_libraries(tnproduct PUBLIC lzmadec
  ole32 oleaut32 uuid shell32 shlwapi advapi32 user32 gdi32 comctl32 comdlg32 ntdll)
