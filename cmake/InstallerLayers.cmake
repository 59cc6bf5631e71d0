# The installer's own layers above tn_core (see cmake/Common.cmake), and the include check of every layer.
tn_layer(tn_installlib InstallLib tn_core lzmadec)
tn_layer(tn_upgrade upgrade tn_installlib)
tn_layer(tn_ui ui tn_upgrade comctl32 comdlg32 gdi32)
tn_layer(tn_installer installer tn_ui)
get_target_property(tn_installer_sources tn_installer SOURCES)
list(FILTER tn_installer_sources EXCLUDE REGEX "/installer/main\\.cpp$")
set_target_properties(tn_installer PROPERTIES SOURCES "${tn_installer_sources}")

# A header included from a layer above compiles without linking anything of it: the build checks the include
# lines of every layer and of the programs, and the libraries each layer and the programs link.
file(GLOB_RECURSE tn_layered_sources CONFIGURE_DEPENDS
  ${TN_ROOT}/foundation/* ${TN_ROOT}/winsys/* ${TN_ROOT}/core/* ${TN_ROOT}/InstallLib/* ${TN_ROOT}/upgrade/*
  ${TN_ROOT}/ui/* ${TN_ROOT}/installer/* ${TN_ROOT}/programs/*.cpp ${TN_ROOT}/programs/*.h ${TN_ROOT}/packager/*.cpp
  ${TN_ROOT}/packager/*.h)
# The order of the include lines is checked in every folder of sources, the tests' too.
file(GLOB_RECURSE tn_other_sources CONFIGURE_DEPENDS ${TN_ROOT}/testsupport/*.cpp ${TN_ROOT}/testsupport/*.h
  ${TN_ROOT}/tests/*.cpp ${TN_ROOT}/tests/*.h ${TN_ROOT}/benchmarks/*.cpp ${TN_ROOT}/benchmarks/*.h)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/layers.checked
  COMMAND ${Python3_EXECUTABLE} ${TN_ROOT}/cmake/CheckLayers.py ${TN_ROOT}
  COMMAND ${Python3_EXECUTABLE} ${TN_ROOT}/cmake/IncludeOrder.py ${TN_ROOT}
  COMMAND ${CMAKE_COMMAND} -E touch ${CMAKE_BINARY_DIR}/layers.checked
  DEPENDS ${TN_ROOT}/cmake/CheckLayers.py ${TN_ROOT}/cmake/IncludeOrder.py ${tn_layered_sources}
          ${tn_other_sources} ${TN_ROOT}/CMakeLists.txt ${TN_ROOT}/cmake/Common.cmake
          ${TN_ROOT}/cmake/InstallerLayers.cmake ${TN_ROOT}/programs/CMakeLists.txt ${TN_ROOT}/packager/CMakeLists.txt
  COMMENT "Checking the layers' includes and links, and the order of the includes")
add_custom_target(layer_check ALL DEPENDS ${CMAKE_BINARY_DIR}/layers.checked)
foreach(layer tn_foundation tn_winsys tn_core tn_installlib tn_upgrade tn_ui tn_installer)
  add_dependencies(${layer} layer_check)
endforeach()
