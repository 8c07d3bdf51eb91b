# What `cmake --install` puts in the prefix: the libraries (the GTK bridge
# beside libJaxtor, which finds it through $ORIGIN), the public headers under
# include/jaxtor with their relative paths, a CMake package with the imported
# target Jaxtor::Jaxtor, and jaxtor.pc for pkg-config. Driver internals, the
# bridge's header and test entries stay out.
include(CMakePackageConfigHelpers)

set(JX_INSTALL_TARGETS Jaxtor)
if(TARGET JaxtorGtk)
  # In the export set only because libJaxtor links it; applications never do.
  list(APPEND JX_INSTALL_TARGETS JaxtorGtk)
endif()
install(TARGETS ${JX_INSTALL_TARGETS} EXPORT JaxtorTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/Jaxtor.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/jaxtor)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/foundation ${PROJECT_SOURCE_DIR}/toolkit
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/jaxtor
  FILES_MATCHING PATTERN "*.h"
  # Code tables shared by the deflate decoder and the PNG encoder.
  PATTERN "JXDeflateTables.h" EXCLUDE
  # The codecs' inner operations and state, for the library and its tests.
  PATTERN "JXJpegInner.h" EXCLUDE
  PATTERN "JXPngInner.h" EXCLUDE
  PATTERN "JXInflateInner.h" EXCLUDE
  PATTERN "JXVp8Inner.h" EXCLUDE
  # What the text view's source files share.
  PATTERN "JXTextViewInner.h" EXCLUDE
  # The drawing backends' common base: the drivers' business, not an application's.
  PATTERN "JXBridgeGraphics.h" EXCLUDE)

install(EXPORT JaxtorTargets NAMESPACE Jaxtor:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Jaxtor)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/JaxtorConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/JaxtorConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Jaxtor)
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/JaxtorConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/JaxtorConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/JaxtorConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/Jaxtor)

# pkg-config: the same include folder, C++20 and the driver's definition.
if(WIN32)
  set(JX_PC_DRIVER JX_DRIVER_WIN32)
elseif(APPLE)
  set(JX_PC_DRIVER JX_DRIVER_APPKIT)
else()
  set(JX_PC_DRIVER JX_DRIVER_GTK)
endif()
# Paths relative to the .pc file itself, so `cmake --install --prefix` anywhere works.
file(RELATIVE_PATH JX_PC_TO_PREFIX "/p/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/p")
configure_file(${CMAKE_CURRENT_LIST_DIR}/jaxtor.pc.in ${CMAKE_CURRENT_BINARY_DIR}/jaxtor.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/jaxtor.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
