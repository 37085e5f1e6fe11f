include(CMakeFindDependencyMacro)

find_dependency(Qt5 5.15 COMPONENTS Core Gui Widgets)
find_dependency(PkgConfig)
pkg_check_modules(Opus REQUIRED QUIET IMPORTED_TARGET opus)

include(${CMAKE_CURRENT_LIST_DIR}/ZavCameraTargets.cmake)
