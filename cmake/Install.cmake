include(CMakePackageConfigHelpers)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/ZavCamera)
write_basic_package_version_file(ZavCameraConfigVersion.cmake COMPATIBILITY SameMajorVersion)

install(TARGETS ZavCamera EXPORT ZavCameraTargets)
install(DIRECTORY include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/ZavCamera)
install(EXPORT ZavCameraTargets NAMESPACE ZavCamera:: DESTINATION ${package_dir})
install(FILES cmake/ZavCameraConfig.cmake ${PROJECT_BINARY_DIR}/ZavCameraConfigVersion.cmake
    DESTINATION ${package_dir})
