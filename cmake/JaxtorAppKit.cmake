# The macOS driver (drivers/appkit) in the builds that are not the Mac's own.
#
# No Apple SDK exists here, so the driver is checked three ways:
# - jx_appkit_macho: every file of drivers/appkit compiles with clang to
#   Mach-O objects for arm64 and x86_64 (-c only, nothing is linked). AppKit,
#   Foundation and the other frameworks come from our own declarations
#   (drivers/appkit/JXAppKitSDK.h); the C and C++ runtime headers are the
#   host's (glibc, libc++), which is enough to compile.
# - the driver's C++ against a recording stand-in of the bridge's C interface;
# - the Objective-C bridge itself against a model of the AppKit subset it
#   uses (tests/support/appkit/model), on the GNU Objective-C runtime.
# None of this is part of libJaxtor on Linux.
set(JX_AK_DIR ${PROJECT_SOURCE_DIR}/drivers/appkit)
file(GLOB JX_AK_CXX CONFIGURE_DEPENDS ${JX_AK_DIR}/*.cpp)
file(GLOB JX_AK_C CONFIGURE_DEPENDS ${JX_AK_DIR}/*.c)
file(GLOB JX_AK_OBJC CONFIGURE_DEPENDS ${JX_AK_DIR}/*.m)
# The file operations are the POSIX helpers the GTK bridge library uses too.
list(APPEND JX_AK_C ${PROJECT_SOURCE_DIR}/drivers/posix/jx_posix.c)

if(APPLE)
  # The Mac build: the bridge's C and Objective-C join the library.
  target_sources(Jaxtor PRIVATE ${JX_AK_C} ${JX_AK_OBJC})
  set_source_files_properties(${JX_AK_OBJC} PROPERTIES COMPILE_OPTIONS "-fblocks;-fno-objc-arc")
  target_link_libraries(Jaxtor PRIVATE "-framework Cocoa" "-framework OpenGL" "-framework QuartzCore" objc)
  return()
endif()
if(WIN32)
  return()
endif()

# ---- Mach-O compile check ---------------------------------------------------------------
find_program(JX_CLANG NAMES clang clang-14)
find_program(JX_CLANGXX NAMES clang++ clang++-14)
# libc++'s headers (scripts/deps/test-macos.txt) serve the Darwin target.
find_path(JX_LIBCXX_DIR __config PATHS /usr/include/c++/v1 /usr/lib/llvm-14/include/c++/v1 NO_DEFAULT_PATH)
if(NOT JX_BUILD_TESTS)
  # The checks belong to the test builds.
elseif(NOT (JX_CLANG AND JX_CLANGXX AND JX_LIBCXX_DIR AND CMAKE_LIBRARY_ARCHITECTURE STREQUAL "x86_64-linux-gnu"))
  message(STATUS "macOS driver: no Mach-O compile check (needs clang and libc++ headers on x86-64)")
else()
  set(JX_AK_MACHO_DIR ${CMAKE_BINARY_DIR}/appkit-macho)
  # Host runtime headers under a Darwin target: drop the Darwin-only
  # nullability macros glibc uses as attributes, ask for the GNU extensions
  # libc++ expects, and give glibc the 64-bit word size it keys on.
  set(JX_AK_HOST_HDRS -U__nonnull -U__nullable -D_GNU_SOURCE -isystem /usr/include/${CMAKE_LIBRARY_ARCHITECTURE})
  set(JX_AK_MACHO_OBJS)
  foreach(arch arm64 x86_64)
    # -Wunguarded-availability: a call newer than macOS 11 needs its @available guard.
    set(flags -target ${arch}-apple-macos11 -I${PROJECT_SOURCE_DIR} ${JX_AK_HOST_HDRS} -Wall -Werror
              -Wunguarded-availability -Wno-unused-parameter)
    if(arch STREQUAL "arm64")
      list(APPEND flags -D__x86_64__)
    endif()
    foreach(src ${JX_AK_CXX} ${JX_AK_C} ${JX_AK_OBJC})
      get_filename_component(name ${src} NAME)
      set(obj ${JX_AK_MACHO_DIR}/${arch}/${name}.o)
      if(src MATCHES "\\.cpp$")
        set(cmd ${JX_CLANGXX} -std=c++20 -stdlib=libc++ ${flags})
      elseif(src MATCHES "\\.m$")
        set(cmd ${JX_CLANG} -x objective-c -std=gnu11 -fobjc-runtime=macosx-11 -fblocks -fno-objc-arc ${flags})
      else()
        set(cmd ${JX_CLANG} -std=c11 ${flags})
      endif()
      add_custom_command(OUTPUT ${obj}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${JX_AK_MACHO_DIR}/${arch}
        COMMAND ${cmd} -MD -MF ${obj}.d -c ${src} -o ${obj}
        DEPENDS ${src}
        DEPFILE ${obj}.d
        COMMENT "Mach-O ${arch}: ${name}" VERBATIM)
      list(APPEND JX_AK_MACHO_OBJS ${obj})
    endforeach()
    # Checks run with each architecture's own flags, as its objects compile.
    set(objc ${JX_CLANG} -x objective-c -std=gnu11 -fobjc-runtime=macosx-11 -fblocks -fno-objc-arc ${flags}
             -fsyntax-only)
    # The compile above stops an unguarded call newer than macOS 11: a probe
    # with such a call must fail for that reason, and compile once guarded.
    set(probe ${PROJECT_SOURCE_DIR}/tests/drivers/appkit/availability_probe.m)
    add_test(NAME macos.availability.${arch}.unguarded_call_fails COMMAND ${objc} ${probe})
    set_tests_properties(macos.availability.${arch}.unguarded_call_fails PROPERTIES LABELS macos
      PASS_REGULAR_EXPRESSION "'maximumFramesPerSecond' is only available on macOS 12\\.0 or newer \\[-Werror,-Wunguarded-availability(-new)?\\]")
    add_test(NAME macos.availability.${arch}.guarded_call_compiles COMMAND ${objc} -DJX_PROBE_GUARDED ${probe})
    set_tests_properties(macos.availability.${arch}.guarded_call_compiles PROPERTIES LABELS macos)
    # Values AppKit gives differently per architecture: NSTextAlignment's
    # right and centre are 1 and 2 on x86_64, 2 and 1 on arm64
    # (https://developer.apple.com/documentation/appkit/nstextalignment/right).
    if(arch STREQUAL "x86_64")
      set(values -DJX_PROBE_ALIGN_RIGHT=1 -DJX_PROBE_ALIGN_CENTER=2)
    else()
      set(values -DJX_PROBE_ALIGN_RIGHT=2 -DJX_PROBE_ALIGN_CENTER=1)
    endif()
    add_test(NAME macos.architecture.${arch}.appkit_values COMMAND ${objc} ${values}
             ${PROJECT_SOURCE_DIR}/tests/drivers/appkit/architecture_probe.m)
    set_tests_properties(macos.architecture.${arch}.appkit_values PROPERTIES LABELS macos)
  endforeach()
  add_custom_target(jx_appkit_macho ALL DEPENDS ${JX_AK_MACHO_OBJS})
endif()

# ---- the driver for the Linux tests -----------------------------------------------------
if(NOT JX_BUILD_TESTS OR NOT TARGET jx_test_support)
  return()
endif()
set(JX_AK_TESTS ${PROJECT_SOURCE_DIR}/tests/support/appkit)
add_library(jx_appkit_core STATIC ${JX_AK_C})
target_include_directories(jx_appkit_core PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(jx_appkit_core PUBLIC m)
add_library(jx_appkit_driver STATIC ${JX_AK_CXX})
target_link_libraries(jx_appkit_driver PUBLIC Jaxtor jx_appkit_core)
# Objects, not an archive: every stand-in function is there whatever a test names.
add_library(jx_appkit_recording OBJECT ${JX_AK_TESTS}/AKRecordingBridge.cpp ${JX_AK_TESTS}/AKRecordingServices.cpp)
target_link_libraries(jx_appkit_recording PUBLIC jx_test_support jx_appkit_driver)

# tests/drivers/appkit: core_test (plain logic), driver_test (recording
# stand-in), the others against the real bridge and the model.
if(TARGET test_drivers_appkit_core)
  target_link_libraries(test_drivers_appkit_core PRIVATE jx_appkit_core)
endif()
if(TARGET test_drivers_appkit_driver)
  target_link_libraries(test_drivers_appkit_driver PRIVATE jx_appkit_recording)
endif()
if(TARGET test_drivers_appkit_controls_driver)
  target_link_libraries(test_drivers_appkit_controls_driver PRIVATE jx_appkit_recording)
endif()
# Services, panels, GL and dumps: their plain logic, the driver against the
# recording stand-in, the bridge against the model.
if(TARGET test_drivers_appkit_services)
  target_link_libraries(test_drivers_appkit_services PRIVATE jx_appkit_core)
endif()
if(TARGET test_drivers_appkit_driver_services)
  target_link_libraries(test_drivers_appkit_driver_services PRIVATE jx_appkit_recording)
endif()

# The Objective-C bridge and the model, built with clang on the GNU runtime
# (no sanitizer: the project's compiler may be GCC, whose runtime ASan is).
if(JX_CLANG)
  # The model's IOSurface framework is a library of its own, which the bridge
  # opens by path as it opens the real framework on the Mac.
  set(JX_AK_IOSURFACE_LIB ${CMAKE_BINARY_DIR}/appkit-model/libAKIOSurface.so)
  add_custom_command(OUTPUT ${JX_AK_IOSURFACE_LIB}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/appkit-model
    COMMAND ${JX_CLANG} -x objective-c -std=gnu11 -fobjc-runtime=gcc -fblocks -fno-objc-arc -DJX_AK_MODEL
            -fPIC -shared -g -I${PROJECT_SOURCE_DIR} -Wall -Werror -Wno-unused-parameter
            ${JX_AK_TESTS}/model/AKIOSurface.m -o ${JX_AK_IOSURFACE_LIB} -lobjc
    DEPENDS ${JX_AK_TESTS}/model/AKIOSurface.m ${JX_AK_TESTS}/model/AKIOSurface.h ${JX_AK_DIR}/JXAppKitSDK.h
    COMMENT "Objective-C (model build): libAKIOSurface.so" VERBATIM)
  add_custom_target(jx_appkit_iosurface_model DEPENDS ${JX_AK_IOSURFACE_LIB})
  set(JX_AK_MODEL_OBJS)
  foreach(src ${JX_AK_OBJC} ${JX_AK_TESTS}/model/AKModel.m ${JX_AK_TESTS}/model/AKModelServices.m
              ${JX_AK_TESTS}/model/AKModelViews.m ${JX_AK_TESTS}/model/AKModelText.m)
    get_filename_component(name ${src} NAME)
    set(obj ${CMAKE_BINARY_DIR}/appkit-model/${name}.o)
    add_custom_command(OUTPUT ${obj}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/appkit-model
      # -fexceptions: an exception from the program's work (posted work, an
      # action) passes through the model's run loop as through AppKit's,
      # which releases what it ran on the way (cleanup attributes).
      COMMAND ${JX_CLANG} -x objective-c -std=gnu11 -fobjc-runtime=gcc -fblocks -fno-objc-arc -fexceptions -DJX_AK_MODEL
              -DJX_AK_IOSURFACE_PATH=\"${JX_AK_IOSURFACE_LIB}\"
              -fPIC -g -I${PROJECT_SOURCE_DIR} -Wall -Werror -Wno-unused-parameter -MD -MF ${obj}.d -c ${src} -o ${obj}
      DEPENDS ${src}
      DEPFILE ${obj}.d
      COMMENT "Objective-C (model build): ${name}" VERBATIM)
    list(APPEND JX_AK_MODEL_OBJS ${obj})
  endforeach()
  add_library(jx_appkit_bridge_model STATIC ${JX_AK_MODEL_OBJS})
  add_dependencies(jx_appkit_bridge_model jx_appkit_iosurface_model)
  set_target_properties(jx_appkit_bridge_model PROPERTIES LINKER_LANGUAGE C)
  target_link_libraries(jx_appkit_bridge_model PUBLIC jx_appkit_driver objc BlocksRuntime Threads::Threads)
  # The bridge's state is process-wide: tests/CMakeLists.txt runs this one
  # case by case (scripts/run-each-case.sh).
  # Whole: the driver, linked after it, calls into every bridge file. The
  # controls' tests run native controls, fields, menus and the toolbar on the
  # model too, the key contract's, pointer contract's and clip tests type
  # and click into them, and the drawing tests draw into its bitmaps.
  foreach(t test_drivers_appkit_bridge test_drivers_appkit_bridge_services test_drivers_appkit_clip
            test_drivers_appkit_controls test_drivers_appkit_drawing test_drivers_appkit_key_contract
            test_drivers_appkit_pointer_contract)
    if(TARGET ${t})
      target_link_libraries(${t} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,jx_appkit_bridge_model>")
    endif()
  endforeach()
endif()
