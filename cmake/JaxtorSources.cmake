# Sources of libJaxtor: every .cpp below the subsystem folders, filtered by the
# platform suffixes _posix, _win32, _linux and _darwin, plus this build's driver.
file(GLOB_RECURSE JX_LIBRARY_SOURCES CONFIGURE_DEPENDS
  ${PROJECT_SOURCE_DIR}/foundation/*.cpp
  ${PROJECT_SOURCE_DIR}/toolkit/*.cpp
  ${PROJECT_SOURCE_DIR}/drivers/${JX_PLATFORM}/*.cpp)

if(WIN32)
  list(FILTER JX_LIBRARY_SOURCES EXCLUDE REGEX "_(posix|linux|darwin)\\.cpp$")
elseif(APPLE)
  list(FILTER JX_LIBRARY_SOURCES EXCLUDE REGEX "_(win32|linux)\\.cpp$")
else()
  list(FILTER JX_LIBRARY_SOURCES EXCLUDE REGEX "_(win32|darwin)\\.cpp$")
endif()
