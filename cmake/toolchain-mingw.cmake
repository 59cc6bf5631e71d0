# The mingw-w64 cross compilers (posix thread model), for the target triple TN_TRIPLE set by the includer.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${TN_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TN_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${TN_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${TN_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
