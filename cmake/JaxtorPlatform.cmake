# What each build of libJaxtor links against and defines.
find_package(Threads REQUIRED)
target_link_libraries(Jaxtor PUBLIC Threads::Threads)
if(WIN32)
  target_compile_definitions(Jaxtor PUBLIC JX_DRIVER_WIN32 WIN32_LEAN_AND_MEAN NOMINMAX UNICODE _UNICODE)
  target_link_libraries(Jaxtor PRIVATE ws2_32 comctl32 gdi32 user32 shell32)
  target_link_options(Jaxtor PRIVATE -static-libgcc -static-libstdc++)
  # The library's own common-controls 6 manifest, which boot activates.
  enable_language(RC)
  target_sources(Jaxtor PRIVATE ${PROJECT_SOURCE_DIR}/drivers/win32/JXWin32.rc)
  # Windows finds a DLL beside the executable: keep libJaxtor.dll with the
  # test and demo programs.
  set_target_properties(Jaxtor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
elseif(APPLE)
  target_compile_definitions(Jaxtor PUBLIC JX_DRIVER_APPKIT)
else()
  target_compile_definitions(Jaxtor PUBLIC JX_DRIVER_GTK)
  target_link_libraries(Jaxtor PRIVATE ${CMAKE_DL_LIBS})
  # The GTK bridge lies beside libJaxtor ($ORIGIN) and is bound at load time:
  # a bridge that lacks a function the driver calls fails the load, not a call.
  if(TARGET JaxtorGtk)
    target_link_libraries(Jaxtor PRIVATE JaxtorGtk)
    target_link_options(Jaxtor PRIVATE -Wl,-z,now)
    set_target_properties(Jaxtor PROPERTIES BUILD_RPATH "\$ORIGIN" INSTALL_RPATH "\$ORIGIN")
  endif()
endif()
